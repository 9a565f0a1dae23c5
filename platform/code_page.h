// The DOS code pages that script texts are written in (437, 850 and 865) as
// tables of Unicode code points, and the UTF-8 form of their bytes. Bytes
// 00h-1Fh and 7Fh carry the glyphs the DOS screen shows for them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The 256 code points of a code page; nullptr for one that is not known.
const char32_t* CodePageTable(int codePage);
// BATRUN_CODEPAGE when it names a known code page, else 865.
int CodePageFromEnvironment();
// The byte of `codePage` that stands for the code point, or -1 when none does.
int CodePageByte(int codePage, char32_t codePoint);

void AppendUtf8(std::string& out, char32_t codePoint);
// Every byte as its screen glyph in UTF-8 (00h as a blank).
std::string CodePageToUtf8(int codePage, std::string_view bytes);

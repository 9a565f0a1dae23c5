// The DOS code pages that script texts are stored in, and UTF-8, the host's
// encoding. Bytes 00h-7Fh are ASCII in every code page; the tables give the
// upper half. Used by the assembler (source is UTF-8, images hold code-page
// bytes) and by the terminal (what it shows and what it reads).
#pragma once

#include <cstddef>
#include <cstdint>

enum class CodePage : uint8_t { Cp865, Cp437, Cp850 };

// The code page named by "865", "437" or "850" (also with a "cp" prefix, in
// either case). False for any other name.
bool CodePageByName(const char* name, CodePage& page);

// The code page BATRUN_CODEPAGE names, else 865.
CodePage CodePageFromEnvironment();

// The Unicode code point of a code-page byte. 00h-7Fh map to themselves,
// control characters included.
uint32_t CodePageToUnicode(CodePage page, uint8_t byte);

// The byte that stands for a code point in the code page; false when the code
// page has no such character.
bool UnicodeToCodePage(CodePage page, uint32_t codePoint, uint8_t& byte);

// What the DOS screen shows for a byte: control bytes 01h-1Fh and 7Fh as their
// code page 437 glyphs (smileys, arrows, the house), byte 00h as a blank,
// every other byte as CodePageToUnicode says.
uint32_t ScreenGlyph(CodePage page, uint8_t byte);

// The code point whose glyph ScreenGlyph shows for a control byte, mapped back
// to that byte (for keys typed as those glyphs); false for other code points.
bool ControlGlyphToByte(uint32_t codePoint, uint8_t& byte);

// Writes the UTF-8 form of a code point (at most 4 bytes) and returns its
// length; a code point above 10FFFFh or a surrogate writes U+FFFD.
size_t EncodeUtf8(uint32_t codePoint, char out[4]);

// Reads one UTF-8 sequence from text[0..length). Returns the number of bytes
// it takes (1 to 4) and the code point, or 0 when the bytes are not a
// complete, well-formed sequence (overlong forms and surrogates included).
size_t DecodeUtf8(const char* text, size_t length, uint32_t& codePoint);

// The charset of text batrun exchanges with files and pipes: the code page's
// bytes as they are (BATRUN_CHARSET=cp, the default), or UTF-8
// (BATRUN_CHARSET=utf-8, or a program packed with `--charset utf-8`). The
// terminal is UTF-8 either way, and file names stay bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/code_page.h"

struct TextCharset {
  bool utf8 = false;  // files and pipes exchange UTF-8
  CodePage page = CodePage::Cp865;
};

extern TextCharset HostCharset;

// BATRUN_CHARSET: `utf-8` (or `utf8`) or `cp`, in any case; unset, empty or
// anything else keeps the default.
bool Utf8CharsetSetting(const char* setting, bool utf8Default);

// Appends the UTF-8 form of code-page bytes to `out`: ASCII as it is, every
// byte from 80h up as the code page's character.
void AppendCodePageAsUtf8(CodePage page, const uint8_t* bytes, size_t count, std::string& out);

// Turns a stream of UTF-8 back into code-page bytes, in pieces as they are
// read: a sequence cut at the end of a piece waits for the next one. A
// character the code page lacks becomes "?"; a byte that is no UTF-8 (a
// code-page byte already) passes as it is, and so does the byte after a
// NUL (the scan code of a key without a character).
struct Utf8Reader {
  std::string pending;  // the start of a sequence, waiting for its rest
  bool afterNul = false;
  void Decode(CodePage page, const char* bytes, size_t count, std::string& out);
  // At the end of the stream: what waits passes as it is.
  void Finish(std::string& out);
};

/*
 * Converts text between code-page bytes and UTF-8. The way to UTF-8 works byte by byte and keeps
 * nothing, while Utf8Reader carries an unfinished sequence and the NUL flag from one Decode to the
 * next. Each stream therefore needs its own reader, its pieces in order, and Finish after the last
 * one.
 */
#include "platform/host/text_charset.h"

#include <strings.h>

#include <string_view>

TextCharset HostCharset;

bool Utf8CharsetSetting(const char* setting, bool utf8Default) {
  if (setting == nullptr) return utf8Default;
  if (strcasecmp(setting, "utf-8") == 0 || strcasecmp(setting, "utf8") == 0) return true;
  if (strcasecmp(setting, "cp") == 0) return false;
  return utf8Default;
}

void AppendCodePageAsUtf8(CodePage page, const uint8_t* bytes, size_t count, std::string& out) {
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i] < 0x80) {
      out += static_cast<char>(bytes[i]);
      continue;
    }
    char utf8[4];
    out.append(utf8, EncodeUtf8(CodePageToUnicode(page, bytes[i]), utf8));
  }
}

namespace {

// The length of the sequence a lead byte starts; 0 for a byte no sequence
// starts with.
size_t SequenceLength(uint8_t lead) {
  // C0h and C1h could only start overlong forms, and F5h and up would lie beyond U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool IsContinuation(uint8_t byte) {
  return (byte & 0xC0) == 0x80;
}

}  // namespace

void Utf8Reader::Decode(CodePage page, const char* bytes, size_t count, std::string& out) {
  // Only a character split between two pieces needs the pieces joined.
  std::string joined;
  std::string_view text(bytes, count);
  if (!pending.empty()) {
    // `text` will view `joined`, which is why that string is declared outside this block and lives
    // until the loop ends.
    joined = std::move(pending);
    joined.append(bytes, count);
    text = joined;
  }
  pending.clear();
  size_t i = 0;
  while (i < text.size()) {
    uint8_t byte = static_cast<uint8_t>(text[i]);
    if (afterNul || byte < 0x80) {
      // The byte after a NUL never arms the flag itself: in 00 00 41 the second NUL counts as the
      // scan code and 41h is ordinary text.
      afterNul = !afterNul && byte == 0;
      out += text[i++];
      continue;
    }
    size_t length = SequenceLength(byte);
    size_t have = 1;
    while (have < length && i + have < text.size() &&
           IsContinuation(static_cast<uint8_t>(text[i + have])))
      ++have;
    // Only a sequence cut by the end of the piece waits: E2 82 at the end does, but E2 followed by
    // 41 does not.
    if (length != 0 && have < length && i + have == text.size()) {
      pending.assign(text.substr(i));  // the rest comes with the next piece
      return;
    }
    uint32_t codePoint = 0;
    size_t used = length == 0 ? 0 : DecodeUtf8(text.data() + i, text.size() - i, codePoint);
    if (used == 0) {
      // Just one byte is passed on, so the byte after it is examined afresh as a possible lead.
      out += text[i++];
      continue;
    }
    uint8_t mapped = '?';
    if (!UnicodeToCodePage(page, codePoint, mapped)) mapped = '?';
    out += static_cast<char>(mapped);
    i += used;
  }
}

void Utf8Reader::Finish(std::string& out) {
  out += pending;
  pending.clear();
}

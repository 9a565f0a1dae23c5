/*
 * Decodes the front of a buffer of terminal bytes into at most one BIOS key per call, and
 * separately searches a text for a cursor reply. The first byte picks the path: ESC leads to the
 * sequence parser, other bytes below 80h stand for themselves but for 7Fh and 0, and the rest go
 * through UTF-8 to the code page. No state is kept between calls, so the caller holds on to
 * unconsumed bytes and passes them again with more, or with `complete` set.
 */
#include "platform/host/keyboard_decoder.h"

#include <string>

#include "platform/code_page.h"

namespace {

constexpr uint8_t kEscape = 0x1B;

// EscapeSequence adds 0 to 4 to kF1, so F1 to F5 must stay consecutive. No entry may be 0, which
// Key takes as "no key".
enum Scan : uint8_t {
  kF1 = 0x3B,
  kF2 = 0x3C,
  kF3 = 0x3D,
  kF4 = 0x3E,
  kF5 = 0x3F,
  kF6 = 0x40,
  kF7 = 0x41,
  kF8 = 0x42,
  kF9 = 0x43,
  kF10 = 0x44,
  kF11 = 0x85,
  kF12 = 0x86,
  kHome = 0x47,
  kUp = 0x48,
  kPageUp = 0x49,
  kLeft = 0x4B,
  kCentre = 0x4C,
  kRight = 0x4D,
  kEnd = 0x4F,
  kDown = 0x50,
  kPageDown = 0x51,
  kInsert = 0x52,
  kDelete = 0x53,
  kBackTab = 0x0F,
};

// CSI n ~ (xterm, VTE, tmux, the Linux console, rxvt's 7 and 8).
uint8_t TildeKey(unsigned n) {
  switch (n) {
    case 1:
    case 7: return kHome;
    case 2: return kInsert;
    case 3: return kDelete;
    case 4:
    case 8: return kEnd;
    case 5: return kPageUp;
    case 6: return kPageDown;
    case 11: return kF1;
    case 12: return kF2;
    case 13: return kF3;
    case 14: return kF4;
    case 15: return kF5;
    case 17: return kF6;
    case 18: return kF7;
    case 19: return kF8;
    case 20: return kF9;
    case 21: return kF10;
    case 23: return kF11;
    case 24: return kF12;
    default: return 0;
  }
}

// CSI or SS3 with a letter: cursor keys, Home/End, F1-F4.
uint8_t LetterKey(uint8_t final) {
  switch (final) {
    case 'A': return kUp;
    case 'B': return kDown;
    case 'C': return kRight;
    case 'D': return kLeft;
    case 'E':
    case 'G': return kCentre;
    case 'H': return kHome;
    case 'F': return kEnd;
    case 'P': return kF1;
    case 'Q': return kF2;
    case 'R': return kF3;
    case 'S': return kF4;
    case 'Z': return kBackTab;
    default: return 0;
  }
}

// A scan code of 0 still consumes the sequence, so an unknown one vanishes whole instead of
// leaving its tail to be read as typed characters.
DecodedKey Key(size_t consumed, uint8_t scan) {
  return DecodedKey{consumed, scan != 0, ScanKey(scan)};
}

DecodedKey Character(size_t consumed, uint8_t c) {
  return DecodedKey{consumed, true, c};
}

// After ESC: "[" or "O" and the rest of the sequence.
DecodedKey EscapeSequence(const uint8_t* b, size_t n, bool complete) {
  // Consumes the ESC alone; the bytes after it are decoded afresh by the next calls.
  DecodedKey lone = Character(1, kEscape);
  if (n < 2) return complete ? lone : DecodedKey{0, false, 0};
  if (b[1] == 'O') {
    if (n < 3) return complete ? lone : DecodedKey{0, false, 0};
    if (b[2] == 'M') return Character(3, '\r');  // keypad Enter
    return Key(3, LetterKey(b[2]));
  }
  if (b[1] != '[') return lone;
  // The Linux console's F1-F5: ESC [ [ A..E.
  if (n >= 3 && b[2] == '[') {
    if (n < 4) return complete ? lone : DecodedKey{0, false, 0};
    uint8_t c = b[3];
    // ESC [ [ C gives 3Bh + 2 = 3Dh, which is F3.
    return Key(4, c >= 'A' && c <= 'E' ? static_cast<uint8_t>(kF1 + (c - 'A')) : 0);
  }
  // Parameters and intermediates, then a final byte in 40h-7Eh.
  unsigned first = 0;
  // Only the first parameter picks the key: ESC [ 3 ; 5 ~ consumes six bytes and gives Delete, the
  // 5 being skipped.
  bool inFirst = true;
  for (size_t i = 2; i < n; ++i) {
    uint8_t c = b[i];
    if (c >= '0' && c <= '9') {
      // The bound stops the number at four digits, so a long run of digits cannot wrap round to a
      // known key number.
      if (inFirst && first < 1000) first = first * 10 + (c - '0');
    } else if (c == ';' || c == ':') {
      inFirst = false;
    } else if (c >= 0x20 && c <= 0x3F) {
      // other parameter and intermediate bytes
    } else if (c >= 0x40 && c <= 0x7E) {
      if (c == '~') return Key(i + 1, TildeKey(first));
      return Key(i + 1, LetterKey(c));
    } else {
      return lone;  // not a sequence after all
    }
    // Without this limit, parameter bytes that never reach a final byte would hold back all later
    // keys while more input keeps coming.
    if (i >= 32) return lone;
  }
  return complete ? lone : DecodedKey{0, false, 0};
}

// Gives 0 for continuation bytes and for C0h, C1h and F5h up, which begin no valid UTF-8
// character.
size_t Utf8Length(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

DecodedKey DecodeTerminalKey(const uint8_t* b, size_t n, bool complete, CodePage codePage) {
  if (n == 0) return DecodedKey{0, false, 0};
  uint8_t c = b[0];
  if (c == kEscape) return EscapeSequence(b, n, complete);
  if (c == 0x7F) return Character(1, 0x08);  // the Backspace key
  // Ctrl-@ has no character; as a plain 0 the BIOS word would read as Ctrl-Break.
  if (c == 0) return Key(1, 0x03);
  if (c < 0x80) return Character(1, c);
  size_t length = Utf8Length(c);
  if (length == 0) return DecodedKey{1, false, 0};
  if (n < length) return complete ? DecodedKey{n, false, 0} : DecodedKey{0, false, 0};
  // Consumes only the bytes before the bad one, so that one is decoded on its own: in E2h 41h 42h
  // the E2h is dropped and "A" comes next.
  for (size_t i = 1; i < length; ++i)
    if ((b[i] & 0xC0) != 0x80) return DecodedKey{i, false, 0};
  // Overlong forms and surrogates are no characters (an overlong NUL would
  // otherwise be the Ctrl-Break word).
  uint32_t codePoint = 0;
  if (DecodeUtf8(reinterpret_cast<const char*>(b), length, codePoint) != length)
    return DecodedKey{length, false, 0};
  uint8_t byte;
  if (!UnicodeToCodePage(codePage, codePoint, byte) && !ControlGlyphToByte(codePoint, byte))
    return DecodedKey{length, false, 0};
  return Character(length, byte);
}

// The outputs are written only on a full match; a failed candidate just moves the search to the
// next ESC [. ESC [ A ESC [ 24;80R gives start 3, length 8, row 24 and column 80.
bool FindCursorReply(const std::string& bytes, size_t* start, size_t* length, int* row,
                     int* column) {
  for (size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
    size_t i = at + 2;
    int numbers[2] = {0, 0};
    for (int n = 0; n < 2; ++n) {
      size_t first = i;
      while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9' && i - first < 5)
        numbers[n] = numbers[n] * 10 + (bytes[i++] - '0');
      // A missing number, the end of the text or a sixth digit ends this candidate.
      if (i == first || i >= bytes.size() || bytes[i] != (n == 0 ? ';' : 'R')) break;
      if (n == 1) {
        *start = at;
        *length = i + 1 - at;
        *row = numbers[0];
        *column = numbers[1];
        return true;
      }
      ++i;
    }
  }
  return false;
}

#include "console/standard_input.h"

#include "platform/dos_platform.h"

namespace {

constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kEndOfFileMark = 0x1A;

struct StandardInputStream {
  uint8_t buffer[128];
  uint8_t used;
  uint8_t position;
  bool ended;         // the end of the input, or an end-of-file mark, was met
  bool skipLineFeed;  // a carriage return ended the last line
};

StandardInputStream In;

// The next byte of standard input, or false at its end. A read error counts
// as the end.
bool NextByte(uint8_t& c) {
  if (In.ended) return false;
  if (In.position == In.used) {
    DosResult read = Dos().ReadFile(kStandardInput, In.buffer, sizeof(In.buffer));
    if (read.error != kDosOk || read.value == 0) {
      In.ended = true;
      return false;
    }
    In.used = static_cast<uint8_t>(read.value);
    In.position = 0;
  }
  c = In.buffer[In.position++];
  if (c == kEndOfFileMark) {
    In.ended = true;
    return false;
  }
  return true;
}

}  // namespace

void AttachStandardInput() {
  ResetStandardInput();
}

// A line ends at a carriage return, a carriage return and a line feed, or a
// line feed alone. The line feed after a carriage return is dropped when the
// next line is read, so a line typed with a bare carriage return does not
// wait for one more byte.
void ReadInputLine(CountedString<127>& line) {
  line.Clear();
  uint8_t c;
  bool more = NextByte(c);
  if (more && In.skipLineFeed && c == kLineFeed) more = NextByte(c);
  In.skipLineFeed = false;
  for (; more; more = NextByte(c)) {
    if (c == kCarriageReturn) {
      In.skipLineFeed = true;
      return;
    }
    if (c == kLineFeed) return;
    line.Append(c);  // past 127 characters the rest of the line is skipped
  }
}

void ResetStandardInput() {
  In = StandardInputStream{};
}

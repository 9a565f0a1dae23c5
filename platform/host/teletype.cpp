// Standard output on the console: the ANSI driver's escape sequences, then
// the BIOS teletype (CR, LF, BS, BEL and tab are controls; every other byte
// is a glyph written in the driver's attribute; the screen scrolls below its
// last row).
#include <string>

#include "platform/host/host_console.h"
#include "platform/host/host_platform.h"

namespace {

// The state lives in Driver between bytes, so an escape sequence may be split over several
// TeletypeWrite calls.
enum class AnsiState { Text, Escape, Sequence };

struct AnsiDriver {
  AnsiState state = AnsiState::Text;
  uint8_t attribute = 0x07;
  uint8_t savedColumn = 0, savedRow = 0;
  // An omitted parameter is stored as -1, which Parameter turns into the caller's fallback;
  // entries from count on are leftovers of earlier sequences.
  int parameters[16];
  int count = 0;          // parameters seen
  bool private_ = false;  // "=" or "?" after the "[": a mode the screen ignores
};

AnsiDriver Driver;

constexpr uint8_t kEscape = 0x1B;

// On the last row the screen scrolls and the row number stays, so the cursor never goes below the
// screen. The column is the caller's: the current one for LF, 0 for a wrap.
void LineFeed(HostPlatform& host, uint8_t column, uint8_t row) {
  if (row + 1 >= host.screen.rows) {
    host.ScrollUp(0, 0, static_cast<uint8_t>(host.screen.columns - 1),
                  static_cast<uint8_t>(host.screen.rows - 1), 1, Driver.attribute);
  } else {
    ++row;
  }
  host.SetCursorPosition(column, row);
}

void TeletypeChar(HostPlatform& host, uint8_t c) {
  uint8_t column, row;
  host.GetCursorPosition(&column, &row);
  switch (c) {
    case '\r': host.SetCursorPosition(0, row); return;
    case '\n': LineFeed(host, column, row); return;
    case '\b':
      if (column > 0) host.SetCursorPosition(static_cast<uint8_t>(column - 1), row);
      return;
    case 0x07:
      if (HostConsole.mode == ConsoleMode::Terminal) HostConsole.renderer.Bell();
      return;
    case '\t':
      // At least one blank is written, so column 5 goes to 8 and column 8 to 16. A wrap at the
      // right edge ends at column 0, which also stops the loop.
      do TeletypeChar(host, ' ');
      while (host.screen.cursorColumn % 8 != 0);
      return;
    default: break;
  }
  host.WriteCells(column, row, c, Driver.attribute, 1);
  // The wrap comes with the character in the last column, not with the next one, so filling the
  // bottom right cell scrolls at once.
  if (column + 1 >= host.screen.columns)
    LineFeed(host, 0, row);
  else
    host.SetCursorPosition(static_cast<uint8_t>(column + 1), row);
}

// An explicit 0 is returned as 0 and not as the fallback: "ESC[0A" moves no rows, while "ESC[A"
// moves one.
int Parameter(int index, int fallback) {
  if (index >= Driver.count || Driver.parameters[index] < 0) return fallback;
  return Driver.parameters[index];
}

void SelectGraphicRendition() {
  static const uint8_t kDosColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // from ANSI's order
  uint8_t& a = Driver.attribute;
  // "ESC[m" without parameters resets, just as a parameter of 0 does.
  if (Driver.count == 0) a = 0x07;
  for (int i = 0; i < Driver.count; ++i) {
    int p = Driver.parameters[i] < 0 ? 0 : Driver.parameters[i];
    // Parameters act in order on the attribute so far. Reverse (7) swaps the two colours and
    // leaves the bright and blink bits in place: 1Eh becomes 69h. Conceal (8) copies the
    // background into the foreground and drops the bright bit. A colour from 30 to 37 keeps the
    // bright bit, so "1;31" gives 0Ch after a reset.
    if (p == 0)
      a = 0x07;
    else if (p == 1)
      a |= 0x08;
    else if (p == 5)
      a |= 0x80;
    else if (p == 7)
      a = static_cast<uint8_t>((a & 0x88) | ((a & 0x07) << 4) | ((a & 0x70) >> 4));
    else if (p == 8)
      a = static_cast<uint8_t>((a & 0xF0) | ((a >> 4) & 0x07));
    else if (p >= 30 && p <= 37)
      a = static_cast<uint8_t>((a & 0xF8) | kDosColour[p - 30]);
    else if (p >= 40 && p <= 47)
      a = static_cast<uint8_t>((a & 0x8F) | (kDosColour[p - 40] << 4));
  }
}

// Takes int so that a caller's sum may leave the range of a byte: row 2 moved up by 5 arrives as
// -3 and becomes 0.
void Clamp(HostPlatform& host, int column, int row) {
  if (column < 0) column = 0;
  if (row < 0) row = 0;
  if (column >= host.screen.columns) column = host.screen.columns - 1;
  if (row >= host.screen.rows) row = host.screen.rows - 1;
  host.SetCursorPosition(static_cast<uint8_t>(column), static_cast<uint8_t>(row));
}

void Perform(HostPlatform& host, uint8_t final) {
  if (Driver.private_) return;
  uint8_t column, row;
  host.GetCursorPosition(&column, &row);
  uint8_t lastColumn = static_cast<uint8_t>(host.screen.columns - 1);
  switch (final) {
    case 'H':
    // The row comes first and both count from 1: "ESC[5;10H" goes to column 9, row 4. An explicit
    // 0 becomes -1 here, and Clamp makes it 0.
    case 'f': Clamp(host, Parameter(1, 1) - 1, Parameter(0, 1) - 1); break;
    case 'A': Clamp(host, column, row - Parameter(0, 1)); break;
    case 'B': Clamp(host, column, row + Parameter(0, 1)); break;
    case 'C': Clamp(host, column + Parameter(0, 1), row); break;
    case 'D': Clamp(host, column - Parameter(0, 1), row); break;
    case 's':
      Driver.savedColumn = column;
      Driver.savedRow = row;
      break;
    // Clamped because the screen may have fewer rows or columns than when the position was saved.
    case 'u': Clamp(host, Driver.savedColumn, Driver.savedRow); break;
    case 'J':
      if (Parameter(0, 0) == 2) {
        // A scroll by 0 lines is the BIOS convention for blanking the whole rectangle.
        host.ScrollUp(0, 0, lastColumn, static_cast<uint8_t>(host.screen.rows - 1), 0,
                      Driver.attribute);
        host.SetCursorPosition(0, 0);
      }
      break;
    case 'K':
      // Blanks from the cursor to the row's end, 10 cells from column 70 of 80, and leaves the
      // cursor where it is.
      host.WriteCells(column, row, ' ', Driver.attribute,
                      static_cast<uint16_t>(host.screen.columns - column));
      break;
    case 'm': SelectGraphicRendition(); break;
    case 'n':
      // The position report goes back as if typed, counted from 1: the top left corner answers
      // "ESC[1;1R".
      if (Parameter(0, 0) == 6)
        QueueKeyBytes("\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'R');
      break;
    default: break;  // a sequence the driver does not know is dropped
  }
}

void DriverByte(HostPlatform& host, uint8_t c) {
  switch (Driver.state) {
    case AnsiState::Text:
      if (c == kEscape)
        Driver.state = AnsiState::Escape;
      else
        TeletypeChar(host, c);
      return;
    case AnsiState::Escape:
      if (c == '[') {
        Driver.state = AnsiState::Sequence;
        Driver.count = 0;
        Driver.private_ = false;
        return;
      }
      // Not a sequence: the escape is shown as its glyph.
      Driver.state = AnsiState::Text;
      // The state is already Text, so the byte is taken afresh: in "ESC ESC [" the first escape is
      // shown and the second starts a sequence.
      TeletypeChar(host, kEscape);
      DriverByte(host, c);
      return;
    case AnsiState::Sequence:
      if (c >= '0' && c <= '9') {
        if (Driver.count == 0) Driver.parameters[Driver.count++] = -1;
        int& p = Driver.parameters[Driver.count - 1];
        if (p < 0) p = 0;
        // Digits after the fifth significant one are ignored, which holds the value to 99999 and
        // keeps it from overflowing.
        if (p < 10000) p = p * 10 + (c - '0');
      } else if (c == ';') {
        // A leading semicolon also stands for the omitted parameter before it: ";5" is stored as
        // -1, 5.
        if (Driver.count == 0) Driver.parameters[Driver.count++] = -1;
        if (Driver.count < 16) Driver.parameters[Driver.count++] = -1;
      } else if (c == '=' || c == '?') {
        Driver.private_ = true;
      } else if (c >= 0x40 && c <= 0x7E) {
        Driver.state = AnsiState::Text;
        Perform(host, c);
      } else if (c < 0x20 || c > 0x7E) {
        Driver.state = AnsiState::Text;  // a broken sequence ends here
        DriverByte(host, c);
      }
      return;
  }
}

}  // namespace

void TeletypeWrite(HostPlatform& host, const uint8_t* bytes, uint16_t count) {
  // Raised for the whole run of bytes and lowered again before the single flush at the end.
  ++HostConsole.batchDepth;
  for (uint16_t i = 0; i < count; ++i) DriverByte(host, bytes[i]);
  --HostConsole.batchDepth;
  FlushConsoleOutput();
}

/*
 * Turns a byte stream into screen operations with a three-state machine: text goes to the
 * teletype, an escape waits for its "[", and a sequence gathers numbers until a final byte runs
 * it. State, parameters, attribute and saved position outlive a Write, so a sequence may be split
 * across calls. The cursor is not cached but read back from the screen. Positions count from 0
 * here and from 1 in the sequences.
 */
#include "platform/ansi_driver.h"

#include <cstdio>

namespace {
constexpr uint8_t kEscape = 0x1B;
}

// The column is kept, so a bare LF moves straight down. On the last row the contents scroll
// instead: of 25 rows, row 23 moves to 24, and 24 stays.
void AnsiDriver::LineFeed(uint8_t column, uint8_t row) {
  uint8_t rows = screen_->ScreenRows();
  if (row + 1 >= rows) {
    screen_->ScrollUp(0, 0, static_cast<uint8_t>(screen_->ScreenColumns() - 1),
                      static_cast<uint8_t>(rows - 1), 1, attribute_);
  } else {
    ++row;
  }
  screen_->SetCursorPosition(column, row);
}

void AnsiDriver::TeletypeChar(uint8_t c) {
  uint8_t column, row;
  screen_->GetCursorPosition(&column, &row);
  switch (c) {
    case '\r': screen_->SetCursorPosition(0, row); return;
    case '\n': LineFeed(column, row); return;
    case '\b':
      if (column > 0) screen_->SetCursorPosition(static_cast<uint8_t>(column - 1), row);
      return;
    case 0x07:
      if (outlet_->bell) outlet_->bell();
      return;
    case '\t':
      // Writes at least one space: column 5 goes to 8, column 8 to 16. A wrap to column 0 also
      // ends the loop.
      do {
        TeletypeChar(' ');
        screen_->GetCursorPosition(&column, &row);
      } while (column % 8 != 0);
      return;
    default: break;
  }
  screen_->WriteCells(column, row, c, attribute_, 1);
  // The wrap comes right after the last column is filled, so a glyph in the bottom right corner
  // scrolls at once.
  if (column + 1 >= screen_->ScreenColumns())
    LineFeed(0, row);
  else
    screen_->SetCursorPosition(static_cast<uint8_t>(column + 1), row);
}

// A negative slot marks an omitted number: ESC[;5H takes row 1 by default and column 5. An
// explicit 0 is returned as 0.
int AnsiDriver::Parameter(int index, int fallback) const {
  if (index >= count_ || parameters_[index] < 0) return fallback;
  return parameters_[index];
}

void AnsiDriver::SelectGraphicRendition() {
  // ANSI has red in bit 0 and blue in bit 2, the attribute the reverse: 31 gives 4, 34 gives 1.
  static const uint8_t kDosColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // from ANSI's order
  uint8_t& a = attribute_;
  if (count_ == 0) a = 0x07;
  // Codes build on each other from left to right: 0;1;31 gives 07h, 0Fh, then 0Ch.
  for (int i = 0; i < count_; ++i) {
    int p = parameters_[i] < 0 ? 0 : parameters_[i];
    // Code 7 swaps the colours but leaves the intensity and blink bits in place: 1Fh becomes 79h.
    // Code 8 copies the background into the foreground: 1Fh becomes 11h.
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

// Takes ints so that a move past an edge, such as row 0 - 1, arrives as -1 and stops at 0 instead
// of wrapping.
void AnsiDriver::Clamp(int column, int row) {
  if (column < 0) column = 0;
  if (row < 0) row = 0;
  if (column >= screen_->ScreenColumns()) column = screen_->ScreenColumns() - 1;
  if (row >= screen_->ScreenRows()) row = screen_->ScreenRows() - 1;
  screen_->SetCursorPosition(static_cast<uint8_t>(column), static_cast<uint8_t>(row));
}

void AnsiDriver::Perform(uint8_t final) {
  if (private_) return;
  uint8_t column, row;
  screen_->GetCursorPosition(&column, &row);
  uint8_t columns = screen_->ScreenColumns();
  uint8_t lastRow = static_cast<uint8_t>(screen_->ScreenRows() - 1);
  switch (final) {
    case 'H':
    case 'f': Clamp(Parameter(1, 1) - 1, Parameter(0, 1) - 1); break;
    case 'A': Clamp(column, row - Parameter(0, 1)); break;
    case 'B': Clamp(column, row + Parameter(0, 1)); break;
    case 'C': Clamp(column + Parameter(0, 1), row); break;
    case 'D': Clamp(column - Parameter(0, 1), row); break;
    case 's':
      savedColumn_ = column;
      savedRow_ = row;
      break;
    case 'u': Clamp(savedColumn_, savedRow_); break;
    case 'J':
      if (Parameter(0, 0) == 2) {
        // Scrolling by 0 lines blanks the whole window, as in the BIOS service.
        screen_->ScrollUp(0, 0, static_cast<uint8_t>(columns - 1), lastRow, 0, attribute_);
        screen_->SetCursorPosition(0, 0);
      }
      break;
    case 'K':
      screen_->WriteCells(column, row, ' ', attribute_, static_cast<uint16_t>(columns - column));
      break;
    case 'm': SelectGraphicRendition(); break;
    case 'n':
      if (Parameter(0, 0) == 6 && outlet_->reply) {
        char text[16];
        int length = std::snprintf(text, sizeof text, "\x1b[%d;%dR", row + 1, column + 1);
        outlet_->reply(text, static_cast<size_t>(length));
      }
      break;
    default: break;  // a sequence the driver does not know is dropped
  }
}

void AnsiDriver::Byte(uint8_t c) {
  switch (state_) {
    case State::Text:
      if (c == kEscape)
        state_ = State::Escape;
      else
        TeletypeChar(c);
      return;
    case State::Escape:
      if (c == '[') {
        state_ = State::Sequence;
        count_ = 0;
        private_ = false;
        return;
      }
      // Not a sequence: the escape is shown as its glyph.
      state_ = State::Text;
      // The state is already Text, so the byte is read afresh: a second escape can still open a
      // sequence.
      TeletypeChar(kEscape);
      Byte(c);
      return;
    case State::Sequence:
      if (c >= '0' && c <= '9') {
        if (count_ == 0) parameters_[count_++] = -1;
        int& p = parameters_[count_ - 1];
        if (p < 0) p = 0;
        // Digits are dropped once the value reaches 10000, which keeps it from overflowing.
        if (p < 10000) p = p * 10 + (c - '0');
      } else if (c == ';') {
        if (count_ == 0) parameters_[count_++] = -1;
        if (count_ < 16) parameters_[count_++] = -1;
      } else if (c == '=' || c == '?') {
        private_ = true;
      } else if (c >= 0x40 && c <= 0x7E) {
        state_ = State::Text;
        Perform(c);
      } else if (c < 0x20 || c > 0x7E) {
        // The breaking byte still counts: a CR returns the cursor, an escape starts anew.
        state_ = State::Text;  // a broken sequence ends here
        Byte(c);
      }
      return;
  }
}

void AnsiDriver::Write(DosPlatform& screen, const AnsiOutlet& outlet, const uint8_t* bytes,
                       uint16_t count) {
  screen_ = &screen;
  outlet_ = &outlet;
  for (uint16_t i = 0; i < count; ++i) Byte(bytes[i]);
}

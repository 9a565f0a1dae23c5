#include "console/console_services.h"

#include "platform/dos_platform.h"
#include "runtime/terminate.h"

// Edges are 1-based screen positions, inclusive; right == 0 marks a size not yet asked for.
ConsoleWindow TheWindow{1, 1, 80, 25};
uint8_t TextAttribute = 0x07;

namespace {

constexpr uint8_t kBlink = 0x80;
constexpr uint8_t kCtrlBreakExitCode = 255;

uint8_t pendingScanCode = 0;
bool scanCodePending = false;

void BreakHandler() {
  ConsoleBreak();
}

// The cursor as a 0-based screen cell.
void ScreenCursor(uint8_t* column, uint8_t* row) {
  Dos().GetCursorPosition(column, row);
}

void LineFeed() {
  uint8_t column, row;
  ScreenCursor(&column, &row);
  const ConsoleWindow& window = Window();
  // row counts from 0 and bottom from 1: with bottom 25, row 24 is the last line, so the window
  // scrolls and the cursor stays on it.
  if (row + 1 >= window.bottom) {
    Dos().ScrollUp(static_cast<uint8_t>(window.left - 1), static_cast<uint8_t>(window.top - 1),
                   static_cast<uint8_t>(window.right - 1), static_cast<uint8_t>(window.bottom - 1),
                   1, TextAttribute);
  } else {
    ++row;
  }
  Dos().SetCursorPosition(column, row);
}

}  // namespace

// The whole screen until a script sets a window; the screen's size is asked
// only when a console operation first needs the window, so a script that
// uses no console never makes the platform open its screen.
ConsoleWindow& Window() {
  if (TheWindow.right == 0)
    TheWindow = ConsoleWindow{1, 1, Dos().ScreenColumns(), Dos().ScreenRows()};
  return TheWindow;
}

namespace {

// A screen that has shrunk (a terminal resized, which the platform takes
// only while it looks for a key) clamps the window to it. Called after
// each look for a key, so writing a character asks nothing more.
void FitWindowToScreen() {
  if (TheWindow.right == 0) return;
  uint8_t columns = Dos().ScreenColumns(), rows = Dos().ScreenRows();
  if (TheWindow.right > columns) TheWindow.right = columns;
  if (TheWindow.bottom > rows) TheWindow.bottom = rows;
  if (TheWindow.left > TheWindow.right) TheWindow.left = TheWindow.right;
  if (TheWindow.top > TheWindow.bottom) TheWindow.top = TheWindow.bottom;
}

}  // namespace

void InitialiseConsole() {
  TheWindow = ConsoleWindow{1, 1, 0, 0};
  uint8_t attribute = 0x07;
  // Takes over the colours found at the cursor without the blink bit, or light grey on black
  // (0x07) when they cannot be read.
  if (Dos().ReadAttributeAtCursor(&attribute))
    attribute &= 0x7F;
  else
    attribute = 0x07;
  TextAttribute = attribute;
  Dos().SetBreakHandler(BreakHandler);
}

void ResetConsole() {
  TheWindow = ConsoleWindow{1, 1, 80, 25};
  TextAttribute = 0x07;
  scanCodePending = false;
  pendingScanCode = 0;
}

void SetConsoleWindow(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom) {
  if (left < 1 || left > right || right > Dos().ScreenColumns()) return;
  if (top < 1 || top > bottom || bottom > Dos().ScreenRows()) return;
  TheWindow = ConsoleWindow{left, top, right, bottom};
  MoveCursorTo(1, 1);
}

void SetWholeScreenWindow() {
  SetConsoleWindow(1, 1, Dos().ScreenColumns(), Dos().ScreenRows());
}

void ClearConsoleWindow() {
  const ConsoleWindow& window = Window();
  Dos().ScrollUp(static_cast<uint8_t>(window.left - 1), static_cast<uint8_t>(window.top - 1),
                 static_cast<uint8_t>(window.right - 1), static_cast<uint8_t>(window.bottom - 1), 0,
                 TextAttribute);
  MoveCursorTo(1, 1);
}

void ClearToWindowEdge() {
  uint8_t column, row;
  ScreenCursor(&column, &row);
  uint8_t right = Window().right;
  if (column + 1 > right) return;
  // Includes the cursor's own cell: column 9 with right 80 gives 71 cells.
  Dos().WriteCells(column, row, ' ', TextAttribute, static_cast<uint16_t>(right - column));
}

void MoveCursorTo(uint8_t column, uint8_t row) {
  if (column < 1 || row < 1) return;
  const ConsoleWindow& window = Window();
  // 16-bit sums keep large arguments from wrapping round into the window; a position outside it is
  // ignored, not clamped.
  uint16_t screenColumn = static_cast<uint16_t>(window.left + column - 1);
  uint16_t screenRow = static_cast<uint16_t>(window.top + row - 1);
  if (screenColumn > window.right || screenRow > window.bottom) return;
  Dos().SetCursorPosition(static_cast<uint8_t>(screenColumn - 1),
                          static_cast<uint8_t>(screenRow - 1));
}

void PaintCell(uint8_t column, uint8_t row, uint8_t character, uint8_t attribute) {
  if (column < 1 || row < 1) return;
  const ConsoleWindow& window = Window();
  uint16_t screenColumn = static_cast<uint16_t>(window.left + column - 1);
  uint16_t screenRow = static_cast<uint16_t>(window.top + row - 1);
  if (screenColumn > window.right || screenRow > window.bottom) return;
  Dos().WriteCells(static_cast<uint8_t>(screenColumn - 1), static_cast<uint8_t>(screenRow - 1),
                   character, attribute, 1);
}

uint8_t CursorColumn() {
  uint8_t column, row;
  ScreenCursor(&column, &row);
  // Undoes the conversion of MoveCursorTo: cell 14 in a window with left 11 gives 14 + 2 - 11 = 5.
  return static_cast<uint8_t>(column + 2 - Window().left);
}

uint8_t CursorRow() {
  uint8_t column, row;
  ScreenCursor(&column, &row);
  return static_cast<uint8_t>(row + 2 - Window().top);
}

void SetForegroundColor(uint8_t color) {
  // Colours from 16 up mean the low four bits plus blink: 20 on attribute 0x17 gives 0x94.
  if (color < 16)
    TextAttribute = static_cast<uint8_t>((TextAttribute & 0x70) | color);
  else
    TextAttribute = static_cast<uint8_t>((TextAttribute & 0x70) | (color & 0x0F) | kBlink);
}

void SetBackgroundColor(uint8_t color) {
  TextAttribute = static_cast<uint8_t>((TextAttribute & 0x8F) | ((color & 7) * 16));
}

void ConsoleWriteChar(uint8_t c) {
  uint8_t column, row;
  ScreenCursor(&column, &row);
  const ConsoleWindow& window = Window();
  switch (c) {
    case '\r': Dos().SetCursorPosition(static_cast<uint8_t>(window.left - 1), row); return;
    case '\n': LineFeed(); return;
    case '\b':
      if (column + 1 > window.left) Dos().SetCursorPosition(static_cast<uint8_t>(column - 1), row);
      return;
    case 0x07: return;  // the bell is the stream's business, not the screen's
    default: break;
  }
  Dos().WriteCells(column, row, c, TextAttribute, 1);
  if (column + 1 >= window.right) {
    // The column goes back first because LineFeed reads the cursor again and keeps its column.
    // Filling the last cell of the window scrolls at once.
    Dos().SetCursorPosition(static_cast<uint8_t>(window.left - 1), row);
    LineFeed();
  } else {
    Dos().SetCursorPosition(static_cast<uint8_t>(column + 1), row);
  }
}

void ConsoleWrite(ByteView text) {
  for (uint16_t i = 0; i < text.length; ++i) ConsoleWriteChar(text.data[i]);
}

bool KeyAvailable() {
  if (scanCodePending) return true;
  bool available = Dos().KeyAvailable();
  FitWindowToScreen();
  return available;
}

uint8_t ReadRawKey() {
  if (scanCodePending) {
    scanCodePending = false;
    return pendingScanCode;
  }
  uint16_t key = Dos().ReadKey();
  FitWindowToScreen();
  if (key == 0) ConsoleBreak();  // what the BIOS gives for Ctrl-Break
  uint8_t character = static_cast<uint8_t>(key & 0xFF);
  if (character == 0) {
    pendingScanCode = static_cast<uint8_t>(key >> 8);
    scanCodePending = true;
    return 0;
  }
  return character;
}

void DelayMilliseconds(uint16_t milliseconds) {
  if (milliseconds != 0) Dos().DelayMilliseconds(milliseconds);
}

void ConsoleBreak() {
  ConsoleWrite(ByteView{reinterpret_cast<const uint8_t*>("^C\r\n"), 4});
  Terminate(kCtrlBreakExitCode);
}

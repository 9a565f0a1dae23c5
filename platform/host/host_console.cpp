// The BIOS video services on the host: every operation changes the screen
// model and, on a terminal, is drawn there at once. Date and time are local.
#include "platform/host/host_console.h"

#include <time.h>

#include "platform/host/host_platform.h"

namespace {

bool OnTerminal() {
  return HostConsole.mode == ConsoleMode::Terminal;
}

// After drawing, the terminal's cursor goes back to the model's.
void EndDrawing(const ScreenBuffer& screen) {
  if (HostConsole.cursorKnown)
    HostConsole.renderer.MoveCursor(screen.cursorColumn, screen.cursorRow);
  else
    HostConsole.renderer.RestoreCursor();
  FlushConsoleOutput();
}

void BeginDrawing() {
  if (!HostConsole.cursorKnown) HostConsole.renderer.SaveCursor();
}

// A full-width scroll moves the lowest drawn row up with the text on it; a
// clear (0 lines, or the whole height) leaves nothing drawn in its rows.
void FollowDrawingUp(uint8_t top, uint8_t bottom, bool fullWidth, uint8_t lines) {
  int lowest = HostConsole.lowestDrawnRow;
  if (!fullWidth || lowest < top || lowest > bottom) return;
  int height = bottom - top + 1;
  int moved = lines == 0 || lines >= height ? height : lines;
  HostConsole.lowestDrawnRow = lowest - moved < top ? top - 1 : lowest - moved;
}

}  // namespace

DosDate HostPlatform::GetDate() {
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  return DosDate{static_cast<uint16_t>(local.tm_year + 1900),
                 static_cast<uint8_t>(local.tm_mon + 1), static_cast<uint8_t>(local.tm_mday),
                 static_cast<uint8_t>(local.tm_wday)};
}

DosTime HostPlatform::GetTime() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local;
  localtime_r(&now.tv_sec, &local);
  return DosTime{static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
                 static_cast<uint8_t>(local.tm_sec), static_cast<uint8_t>(now.tv_nsec / 10000000)};
}

void HostPlatform::SetCursorPosition(uint8_t column, uint8_t row) {
  EnsureConsole();
  if (column >= screen.columns || row >= screen.rows) return;
  screen.cursorColumn = column;
  screen.cursorRow = row;
  HostConsole.cursorKnown = true;
  if (!OnTerminal()) return;
  HostConsole.renderer.MoveCursor(column, row);
  FlushConsoleOutput();
}

void HostPlatform::GetCursorPosition(uint8_t* column, uint8_t* row) {
  EnsureConsole();
  if (!HostConsole.cursorKnown && OnTerminal()) QueryTerminalCursor(*this);
  HostConsole.cursorKnown = true;
  *column = screen.cursorColumn;
  *row = screen.cursorRow;
}

// A terminal cannot be asked for a cell's colours. Before the console has
// started, the screen is a blank one (the model's, or a terminal's whose
// colours give 07h as well).
bool HostPlatform::ReadAttributeAtCursor(uint8_t* attribute) {
  if (!consoleStarted) {
    *attribute = Cell{}.attribute;
    return true;
  }
  if (OnTerminal()) return false;
  *attribute = screen.At(screen.cursorColumn, screen.cursorRow).attribute;
  return true;
}

void HostPlatform::WriteCells(uint8_t column, uint8_t row, uint8_t character, uint8_t attribute,
                              uint16_t count) {
  EnsureConsole();
  screen.WriteCells(column, row, character, attribute, count);
  if (count > 0 && row < screen.rows && row > HostConsole.lowestDrawnRow)
    HostConsole.lowestDrawnRow = row;
  if (!OnTerminal()) return;
  BeginDrawing();
  HostConsole.renderer.DrawCells(screen, column, row, count);
  EndDrawing(screen);
}

void HostPlatform::ScrollUp(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t lines,
                            uint8_t attribute) {
  EnsureConsole();
  screen.ScrollUp(left, top, right, bottom, lines, attribute);
  HostConsole.fillAttribute = attribute;
  FollowDrawingUp(top, bottom, left == 0 && right + 1 >= screen.columns, lines);
  if (!OnTerminal()) return;
  BeginDrawing();
  HostConsole.renderer.ScrollUp(screen, left, top, right, bottom, lines);
  EndDrawing(screen);
}

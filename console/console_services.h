// The console component: a window on the screen, the text attribute, the
// cursor, the console text stream, the keyboard and delays, all over the
// BIOS video and keyboard services of the platform. Positions are 1-based,
// counted from the window's top left.
#pragma once

#include <cstdint>

#include "runtime/counted_string.h"

struct ConsoleWindow {
  uint8_t left, top, right, bottom;  // 1-based screen cells, inclusive
};

extern ConsoleWindow TheWindow;
extern uint8_t TextAttribute;

// The window, the whole screen until one is set (TheWindow holds right = 0
// until the screen's size is first needed).
ConsoleWindow& Window();

// Window = whole screen (its size asked at the first use); TextAttribute = the cell under the
// cursor, bit 7 cleared (07h when it cannot be read); takes the Ctrl-Break vector.
void InitialiseConsole();
void ResetConsole();

void SetConsoleWindow(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom);
// The window back to the whole screen, whatever its size.
void SetWholeScreenWindow();
void ClearConsoleWindow();
void ClearToWindowEdge();
void MoveCursorTo(uint8_t column, uint8_t row);
// One cell of the window with its character and attribute; the cursor stays.
// A cell outside the window is ignored.
void PaintCell(uint8_t column, uint8_t row, uint8_t character, uint8_t attribute);
uint8_t CursorColumn();
uint8_t CursorRow();
void SetForegroundColor(uint8_t color);
void SetBackgroundColor(uint8_t color);

// The console stream: characters at the cursor in TextAttribute, wrapping at
// the window's right edge and scrolling the window below its last row.
void ConsoleWrite(ByteView text);
void ConsoleWriteChar(uint8_t c);

bool KeyAvailable();
// A key's character; for a key without one, 0 and then its scan code.
uint8_t ReadRawKey();
void DelayMilliseconds(uint16_t milliseconds);

// Ctrl-Break: "^C" and a line end at the cursor, then exit code 255.
[[noreturn]] void ConsoleBreak();

// Draws the screen model on a VT/ANSI terminal: cells in their DOS colours,
// code-page bytes as UTF-8, the cursor where the model has it. Output is
// collected and written in one go by Flush.
#pragma once

#include <cstdint>
#include <string>

#include "platform/code_page.h"
#include "platform/screen_buffer.h"

// The SGR sequence for a DOS attribute; 07h is the terminal's own colours.
std::string AttributeSgr(uint8_t attribute);

struct TerminalRenderer {
  int fd = -1;
  CodePage codePage = CodePage::Cp865;

  // Cells [column, column + count) of one row as the model holds them.
  void DrawCells(const ScreenBuffer& screen, uint8_t column, uint8_t row, uint16_t count);
  // Redraws a rectangle; a full-width one moved up by one row is scrolled by
  // the terminal itself, so what the terminal showed before stays in place.
  void ScrollUp(const ScreenBuffer& screen, uint8_t left, uint8_t top, uint8_t right,
                uint8_t bottom, uint8_t lines);
  // The whole screen again, on a blanked terminal, and the cursor where the
  // model has it (after the terminal changed its size).
  void Redraw(const ScreenBuffer& screen);
  // Puts the terminal's cursor on the cell unless it is there already.
  void MoveCursor(uint8_t column, uint8_t row);
  // Drawing while the model does not know where the terminal's cursor is:
  // the terminal saves and restores its cursor around it.
  void SaveCursor();
  void RestoreCursor();
  void Bell() { out += '\a'; }
  void Raw(const std::string& bytes) { out += bytes; }
  // The terminal's cursor and colours are no longer known (after a child
  // program, a cooked read, a restore).
  void Forget();
  void Flush();

  std::string out;
  bool coloured = false;  // colours were sent since the last reset

 private:
  void SetAttribute(uint8_t attribute);
  bool cursorKnown = false;
  bool pendingWrap = false;
  uint8_t cursorColumn = 0, cursorRow = 0;
  int attribute = -1;  // the SGR state the terminal is in; -1 unknown
};

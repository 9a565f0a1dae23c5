// The cells of a text screen, as the BIOS video service keeps them: what the
// virtual console shows, what the terminal back end mirrors, and what the
// test double draws into.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Cell {
  uint8_t character = ' ';
  uint8_t attribute = 0x07;
};

struct ScreenBuffer {
  uint8_t columns = 80;
  uint8_t rows = 25;
  uint8_t cursorColumn = 0;  // 0-based
  uint8_t cursorRow = 0;
  std::vector<Cell> cells = std::vector<Cell>(80 * 25);

  void Resize(uint8_t newColumns, uint8_t newRows);
  // A new size that keeps the cells both sizes have: cells beyond it are
  // cut, new ones are blanks in `attribute`, the cursor is clamped.
  void ResizeKeeping(uint8_t newColumns, uint8_t newRows, uint8_t attribute);
  Cell& At(uint8_t column, uint8_t row) { return cells[row * columns + column]; }
  void WriteCells(uint8_t column, uint8_t row, uint8_t character, uint8_t attribute,
                  uint16_t count);
  void ScrollUp(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t lines,
                uint8_t attribute);
  // One row's characters as code-page bytes, trailing blanks kept.
  std::string RowBytes(uint8_t row) const;
};

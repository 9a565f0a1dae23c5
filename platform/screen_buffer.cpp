/*
 * Keeps the screen as one vector of cells, row after row, with zero-based positions and inclusive
 * rectangles. The size is never set below 1 by 1, so the limits `columns - 1` and `rows - 1` used
 * for clamping stay valid. Writes and scrolls are cut to the screen rather than refused.
 */
#include "platform/screen_buffer.h"

#include <algorithm>

void ScreenBuffer::Resize(uint8_t newColumns, uint8_t newRows) {
  columns = std::max<uint8_t>(newColumns, 1);
  rows = std::max<uint8_t>(newRows, 1);
  cells.assign(static_cast<size_t>(columns) * rows, Cell{});
  cursorColumn = 0;
  cursorRow = 0;
}

void ScreenBuffer::ResizeKeeping(uint8_t newColumns, uint8_t newRows, uint8_t attribute) {
  newColumns = std::max<uint8_t>(newColumns, 1);
  newRows = std::max<uint8_t>(newRows, 1);
  std::vector<Cell> kept(static_cast<size_t>(newColumns) * newRows, Cell{' ', attribute});
  // At still has to index by the old width here, so `columns` changes only after the copy. Going
  // from 80 to 40 columns, the start of row 1 moves from index 80 to 40.
  for (uint8_t r = 0; r < std::min(rows, newRows); ++r)
    for (uint8_t c = 0; c < std::min(columns, newColumns); ++c)
      kept[static_cast<size_t>(r) * newColumns + c] = At(c, r);
  cells = std::move(kept);
  columns = newColumns;
  rows = newRows;
  cursorColumn = std::min<uint8_t>(cursorColumn, static_cast<uint8_t>(columns - 1));
  cursorRow = std::min<uint8_t>(cursorRow, static_cast<uint8_t>(rows - 1));
}

void ScreenBuffer::WriteCells(uint8_t column, uint8_t row, uint8_t character, uint8_t attribute,
                              uint16_t count) {
  if (row >= rows) return;
  // A run stops at the right edge and does not continue on the next row.
  for (uint16_t i = 0; i < count && column + i < columns; ++i)
    At(static_cast<uint8_t>(column + i), row) = Cell{character, attribute};
}

void ScreenBuffer::ScrollUp(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t lines,
                            uint8_t attribute) {
  right = std::min<uint8_t>(right, static_cast<uint8_t>(columns - 1));
  bottom = std::min<uint8_t>(bottom, static_cast<uint8_t>(rows - 1));
  if (left > right || top > bottom) return;
  int height = bottom - top + 1;
  // A full height puts every source row below `bottom`, which blanks the rectangle.
  if (lines == 0 || lines >= height) lines = static_cast<uint8_t>(height);
  // Going downwards reads each source row before it is overwritten. With rows 0 to 24 and 2 lines,
  // row 0 takes row 2, and rows 23 and 24 become blank.
  for (int r = top; r <= bottom; ++r) {
    int from = r + lines;
    for (int c = left; c <= right; ++c) {
      Cell& target = At(static_cast<uint8_t>(c), static_cast<uint8_t>(r));
      target = from <= bottom ? At(static_cast<uint8_t>(c), static_cast<uint8_t>(from))
                              : Cell{' ', attribute};
    }
  }
}

std::string ScreenBuffer::RowBytes(uint8_t row) const {
  std::string line;
  for (uint8_t c = 0; c < columns; ++c)
    line += static_cast<char>(cells[row * columns + c].character);
  return line;
}

/*
 * Turns cells of the screen model into escape sequences that pile up in `out` until Flush writes
 * them to `fd`. DrawCells goes through MoveCursor and SetAttribute, which compare the request with
 * the remembered state of the terminal and send nothing when it already matches. That memory must
 * be dropped whenever something else may have moved the cursor or changed the colours, or needed
 * sequences would be left out.
 */
#include "platform/host/terminal_renderer.h"

#include <unistd.h>

#include <cerrno>

#include "platform/code_page.h"

namespace {

// DOS colour bits (1 blue, 2 green, 4 red) in ANSI's order (1 red, 2 green, 4 blue).
int AnsiColour(int dos) {
  // Bits 0 and 2 trade places and bit 1 stays: DOS 1 gives 4, DOS 6 gives 3.
  return ((dos & 1) << 2) | (dos & 2) | ((dos & 4) >> 2);
}

}  // namespace

std::string AttributeSgr(uint8_t attribute) {
  if (attribute == 0x07) return "\x1b[0m";
  // The leading 0 clears blink and colours left by the previous attribute. For example, 1Eh gives
  // foreground 93 (bright, DOS 6 to ANSI 3) and background 44; bit 7 would add blink.
  std::string sgr = "\x1b[0;";
  int foreground = attribute & 0x0F;
  sgr += std::to_string((foreground & 8 ? 90 : 30) + AnsiColour(foreground & 7));
  sgr += ';';
  sgr += std::to_string(40 + AnsiColour((attribute >> 4) & 7));
  if (attribute & 0x80) sgr += ";5";
  sgr += 'm';
  return sgr;
}

void TerminalRenderer::SetAttribute(uint8_t value) {
  // -1 equals no byte value, so after Forget the next attribute is sent whatever it is.
  if (attribute == value) return;
  out += AttributeSgr(value);
  attribute = value;
  coloured = value != 0x07;
}

void TerminalRenderer::MoveCursor(uint8_t column, uint8_t row) {
  if (cursorKnown && !pendingWrap && cursorColumn == column && cursorRow == row) return;
  out += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
  cursorKnown = true;
  pendingWrap = false;
  cursorColumn = column;
  cursorRow = row;
}

void TerminalRenderer::DrawCells(const ScreenBuffer& screen, uint8_t column, uint8_t row,
                                 uint16_t count) {
  if (row >= screen.rows || column >= screen.columns) return;
  if (column + count > screen.columns) count = static_cast<uint16_t>(screen.columns - column);
  if (count == 0) return;
  MoveCursor(column, row);
  const Cell* cell = &screen.cells[static_cast<size_t>(row) * screen.columns + column];
  for (uint16_t i = 0; i < count; ++i) {
    SetAttribute(cell[i].attribute);
    char utf8[4];
    out.append(utf8, EncodeUtf8(ScreenGlyph(codePage, cell[i].character), utf8));
  }
  uint16_t end = static_cast<uint16_t>(column + count);
  if (end >= screen.columns) {
    // The terminal waits to wrap until the next character; the next move
    // must be explicit.
    pendingWrap = true;
    cursorColumn = static_cast<uint8_t>(screen.columns - 1);
  } else {
    cursorColumn = static_cast<uint8_t>(end);
  }
}

void TerminalRenderer::ScrollUp(const ScreenBuffer& screen, uint8_t left, uint8_t top,
                                uint8_t right, uint8_t bottom, uint8_t lines) {
  if (right >= screen.columns) right = static_cast<uint8_t>(screen.columns - 1);
  if (bottom >= screen.rows) bottom = static_cast<uint8_t>(screen.rows - 1);
  if (left > right || top > bottom) return;
  int height = bottom - top + 1;
  int redrawFrom = top;
  // `screen` must already hold the scrolled contents, since rows are drawn from it. Only a
  // full-width scroll of one to three rows, fewer than the height, is left to the terminal;
  // otherwise, `lines` 0 included, the whole rectangle is redrawn.
  if (left == 0 && right == screen.columns - 1 && lines >= 1 && lines < height && lines <= 3) {
    bool region = top != 0 || bottom != screen.rows - 1;
    if (region) out += "\x1b[" + std::to_string(top + 1) + ';' + std::to_string(bottom + 1) + 'r';
    cursorKnown = false;
    MoveCursor(0, bottom);
    // The blank rows come in the terminal's default colours; they are drawn
    // over below in the model's attribute.
    SetAttribute(0x07);
    // A line feed on the region's bottom row moves the region up. With `bottom` 24 and 2 lines,
    // only rows 23 and 24 are then drawn again.
    for (int i = 0; i < lines; ++i) out += '\n';
    if (region) out += "\x1b[r";
    cursorKnown = false;  // setting the region homes the cursor
    redrawFrom = bottom - lines + 1;
  }
  for (int r = redrawFrom; r <= bottom; ++r)
    DrawCells(screen, left, static_cast<uint8_t>(r), static_cast<uint16_t>(right - left + 1));
}

void TerminalRenderer::Redraw(const ScreenBuffer& screen) {
  Forget();
  out += "\x1b[0m\x1b[H\x1b[2J";
  for (uint8_t r = 0; r < screen.rows; ++r) DrawCells(screen, 0, r, screen.columns);
  MoveCursor(screen.cursorColumn, screen.cursorRow);
}

void TerminalRenderer::SaveCursor() {
  out +=
      "\x1b"
      "7";
}

void TerminalRenderer::RestoreCursor() {
  out +=
      "\x1b"
      "8";
  cursorKnown = false;
  attribute = -1;
  coloured = true;  // the colours saved with the cursor are not known
}

void TerminalRenderer::Forget() {
  cursorKnown = false;
  pendingWrap = false;
  attribute = -1;
}

void TerminalRenderer::Flush() {
  size_t done = 0;
  // A write may take only part of the bytes, so the loop goes on from `done`; an interrupted one
  // is retried, and any other failure drops the rest.
  while (done < out.size()) {
    ssize_t n = write(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  out.clear();
}

// What the terminal is sent for the model's cells.
#include "platform/host/terminal_renderer.h"

#include <gtest/gtest.h>

namespace {

TEST(TerminalRenderer, DosColoursBecomeAnsiWith07hInTheTerminalsOwn) {
  struct Case {
    uint8_t attribute;
    const char* sgr;
  } cases[] = {{0x07, "\x1b[0m"},       {0x1E, "\x1b[0;93;44m"}, {0x9E, "\x1b[0;93;44;5m"},
               {0x70, "\x1b[0;30;47m"}, {0x0F, "\x1b[0;97;40m"}, {0x4F, "\x1b[0;97;41m"},
               {0x21, "\x1b[0;34;42m"}, {0x06, "\x1b[0;33;40m"}, {0x00, "\x1b[0;30;40m"}};
  for (const Case& c : cases) EXPECT_EQ(AttributeSgr(c.attribute), c.sgr) << int(c.attribute);
}

TEST(TerminalRenderer, CellsAsUtf8GlyphsAndTheCursorOnlyWhereItMoved) {
  ScreenBuffer screen;
  screen.Resize(10, 3);
  screen.WriteCells(8, 1, 0x01, 0x07, 1);  // a smiley
  screen.WriteCells(9, 1, 0x9B, 0x1E, 1);  // ø in code page 865
  TerminalRenderer renderer;
  renderer.DrawCells(screen, 8, 1, 2);
  EXPECT_EQ(renderer.out, "\x1b[2;9H\x1b[0m\xe2\x98\xba\x1b[0;93;44m\xc3\xb8");
  renderer.out.clear();
  renderer.MoveCursor(9, 1);  // the terminal waits to wrap: the move must be sent
  EXPECT_EQ(renderer.out, "\x1b[2;10H");
  renderer.out.clear();
  renderer.MoveCursor(9, 1);
  EXPECT_EQ(renderer.out, "");
}

}  // namespace

// The screen model behind the console services, on the test double's screen.
#include "console/console_services.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fake_platform.h"

namespace {

// Gives each test its own platform and a newly initialised console. The platform is installed
// first because initialisation reads the attribute under the cursor from its screen. Helpers take
// and return cells counted from 1, as the console services do, and convert to the double's count
// from 0.
struct ConsoleServices : ::testing::Test {
  FakePlatform dos;
  void SetUp() override {
    SetPlatform(&dos);
    ResetConsole();
    InitialiseConsole();
  }
  // Row `row` (1-based screen row) as text.
  std::string Row(int row) { return dos.screen.RowBytes(static_cast<uint8_t>(row - 1)); }
  uint8_t AttributeAt(int column, int row) {
    return dos.screen.At(static_cast<uint8_t>(column - 1), static_cast<uint8_t>(row - 1)).attribute;
  }
  void Write(const std::string& text) {
    ConsoleWrite(ByteView{reinterpret_cast<const uint8_t*>(text.data()),
                          static_cast<uint16_t>(text.size())});
  }
  // The cursor as a 1-based screen cell.
  std::pair<int, int> ScreenCursor() {
    return {dos.screen.cursorColumn + 1, dos.screen.cursorRow + 1};
  }
};

TEST_F(ConsoleServices, StartsWithTheWholeScreenAndTheAttributeUnderTheCursor) {
  dos.screen.At(0, 0).attribute = 0x9E;
  // SetUp has already read the old attribute, so the console is initialised again to pick up the
  // new one: 9Eh without bit 7 is 1Eh.
  ResetConsole();
  InitialiseConsole();
  EXPECT_EQ(Window().right, 80);
  EXPECT_EQ(Window().bottom, 25);
  EXPECT_EQ(TextAttribute, 0x1E);  // bit 7 cleared
}

TEST_F(ConsoleServices, WindowOutsideTheScreenOrInvertedChangesNothing) {
  MoveCursorTo(7, 7);
  // Each case breaks one rule: left 0, right 81, top 0, bottom 26, left past right, top past
  // bottom. A refused window must leave the cursor alone too, which is why it was parked at 7,7.
  for (auto [l, t, r, b] : {std::array<int, 4>{0, 1, 80, 25},
                            {1, 1, 81, 25},
                            {1, 0, 80, 25},
                            {1, 1, 80, 26},
                            {20, 1, 10, 25},
                            {1, 9, 80, 8}}) {
    SetConsoleWindow(static_cast<uint8_t>(l), static_cast<uint8_t>(t), static_cast<uint8_t>(r),
                     static_cast<uint8_t>(b));
    EXPECT_EQ(Window().left, 1);
    EXPECT_EQ(Window().bottom, 25);
    EXPECT_EQ(ScreenCursor(), std::make_pair(7, 7));
  }
  // An accepted window moves the cursor to its top left cell.
  SetConsoleWindow(10, 5, 20, 8);
  EXPECT_EQ(ScreenCursor(), std::make_pair(10, 5));
  SetConsoleWindow(80, 25, 80, 25);  // one cell is a window
  EXPECT_EQ(ScreenCursor(), std::make_pair(80, 25));
}

TEST_F(ConsoleServices, CursorMovesCountFromTheWindowAndIgnoreOutsidePositions) {
  // This window is 11 columns by 4 rows, so position 3,2 is screen column 10 + 3 - 1 = 12 and row
  // 5 + 2 - 1 = 6.
  SetConsoleWindow(10, 5, 20, 8);
  MoveCursorTo(3, 2);
  EXPECT_EQ(ScreenCursor(), std::make_pair(12, 6));
  EXPECT_EQ(CursorColumn(), 3);
  EXPECT_EQ(CursorRow(), 2);
  // Positions count from 1, so 0 is outside; column 12 and row 5 are each one past the window's
  // edge.
  for (auto [column, row] : {std::pair<int, int>{0, 1}, {1, 0}, {12, 1}, {1, 5}, {255, 255}}) {
    MoveCursorTo(static_cast<uint8_t>(column), static_cast<uint8_t>(row));
    EXPECT_EQ(ScreenCursor(), std::make_pair(12, 6)) << column << "," << row;
  }
  MoveCursorTo(11, 4);
  EXPECT_EQ(ScreenCursor(), std::make_pair(20, 8));
}

TEST_F(ConsoleServices, ClearsFillOnlyTheWindowInTheAttribute) {
  dos.screen.WriteCells(0, 0, 'x', 0x07, 80 * 25);
  for (uint8_t r = 1; r < 25; ++r) dos.screen.WriteCells(0, r, 'x', 0x07, 80);
  SetConsoleWindow(10, 5, 20, 8);
  TextAttribute = 0x1E;
  MoveCursorTo(4, 2);
  ClearConsoleWindow();
  EXPECT_EQ(ScreenCursor(), std::make_pair(10, 5));
  // The 13 characters are columns 9 to 21: the window's 11 blanks with one untouched cell on
  // either side.
  EXPECT_EQ(Row(5).substr(8, 13), "x           x");
  EXPECT_EQ(Row(4), std::string(80, 'x'));
  EXPECT_EQ(Row(9), std::string(80, 'x'));
  EXPECT_EQ(AttributeAt(10, 5), 0x1E);
  EXPECT_EQ(AttributeAt(20, 8), 0x1E);
  EXPECT_EQ(AttributeAt(21, 8), 0x07);

  // Fills the window's third row, screen row 7, with 'y'. Clearing from window column 6, screen
  // column 15, keeps the five in columns 10 to 14 and stops at column 20, so the 'x' in column 21
  // stays.
  dos.screen.WriteCells(9, 6, 'y', 0x07, 11);
  TextAttribute = 0x4F;
  MoveCursorTo(6, 3);
  ClearToWindowEdge();
  EXPECT_EQ(Row(7).substr(8, 13), "xyyyyy      x");
  EXPECT_EQ(AttributeAt(15, 7), 0x4F);
  EXPECT_EQ(AttributeAt(14, 7), 0x07);
  EXPECT_EQ(ScreenCursor(), std::make_pair(15, 7));
}

TEST_F(ConsoleServices, StreamWrapsAtTheWindowEdgeAndScrollsTheWindowOnly) {
  dos.screen.WriteCells(0, 8, 'o', 0x07, 80);  // the row below the window
  SetConsoleWindow(10, 5, 20, 8);
  TextAttribute = 0x1E;
  // Thirteen letters in a window 11 wide: A to K fill the first row, L and M wrap to the second.
  Write("ABCDEFGHIJKLM");
  EXPECT_EQ(Row(5).substr(9, 11), "ABCDEFGHIJK");
  EXPECT_EQ(Row(6).substr(9, 3), "LM ");
  EXPECT_EQ(ScreenCursor(), std::make_pair(12, 6));
  EXPECT_EQ(AttributeAt(10, 5), 0x1E);

  // From the second row, the first two line ends reach rows three and four. The third finds no row
  // left, so "ABCDEFGHIJK" scrolls out, "LM" moves to the top and "3" is written on the bottom
  // row.
  Write("\r\n1\r\n2\r\n3");  // the third line end scrolls the window
  EXPECT_EQ(Row(5).substr(9, 3), "LM ");
  EXPECT_EQ(Row(6).substr(9, 3), "1  ");
  EXPECT_EQ(Row(8).substr(9, 3), "3  ");
  EXPECT_EQ(Row(9), std::string(80, 'o'));
  // A blank cell of the row scrolled in: it takes the current text attribute.
  EXPECT_EQ(AttributeAt(12, 8), 0x1E);
  EXPECT_EQ(ScreenCursor(), std::make_pair(11, 8));
}

TEST_F(ConsoleServices, ColourSettersFollowTheirBitRules) {
  struct Case {
    uint8_t before, foreground, background, after;
  } cases[] = {
      {0x00, 14, 1, 0x1E}, {0xFF, 14, 1, 0x1E},  // the attribute held before has no part
      {0x00, 30, 9, 0x9E}, {0x07, 30, 9, 0x9E},  // 16 and above: low nibble plus blink
      {0x70, 15, 0, 0x0F}, {0x80, 7, 15, 0x77},
  };
  for (const Case& c : cases) {
    TextAttribute = c.before;
    SetForegroundColor(c.foreground);
    SetBackgroundColor(c.background);
    EXPECT_EQ(TextAttribute, c.after) << int(c.foreground) << "/" << int(c.background);
  }
  TextAttribute = 0x70;
  SetForegroundColor(2);
  EXPECT_EQ(TextAttribute, 0x72);  // the background stays
  TextAttribute = 0x8F;
  // Background 9 again counts as 1: 80h for blink, 10h and the foreground Fh make 9Fh.
  SetBackgroundColor(9);
  EXPECT_EQ(TextAttribute, 0x9F);  // foreground and blink stay
}

TEST_F(ConsoleServices, KeysWithoutACharacterComeAsZeroThenTheScanCode) {
  dos.keys = {0x3B00, 'a'};
  EXPECT_TRUE(KeyAvailable());
  EXPECT_EQ(ReadRawKey(), 0);
  // One press of such a key takes two reads, so a key must still be reported while its scan code
  // is waiting.
  EXPECT_TRUE(KeyAvailable());
  EXPECT_EQ(ReadRawKey(), 0x3B);
  EXPECT_EQ(ReadRawKey(), 'a');
  EXPECT_FALSE(KeyAvailable());
}

}  // namespace

// A new size that keeps the screen: what both sizes have stays, the rest is
// cut or comes in blank in the given attribute, and the cursor is clamped.
#include "platform/screen_buffer.h"

#include <gtest/gtest.h>

namespace {

TEST(ScreenBuffer, ResizeKeepsWhatBothSizesHave) {
  ScreenBuffer screen;
  screen.Resize(4, 3);
  screen.WriteCells(0, 0, 'a', 0x1E, 4);
  screen.WriteCells(0, 2, 'c', 0x1E, 4);
  screen.cursorColumn = 3;
  screen.cursorRow = 2;

  screen.ResizeKeeping(2, 2, 0x4F);  // smaller: the last column and row are cut
  EXPECT_EQ(screen.RowBytes(0), "aa");
  EXPECT_EQ(screen.RowBytes(1), "  ");
  EXPECT_EQ(screen.cursorColumn, 1);
  EXPECT_EQ(screen.cursorRow, 1);

  screen.ResizeKeeping(3, 3, 0x4F);  // larger: new cells blank in 4Fh
  EXPECT_EQ(screen.RowBytes(0), "aa ");
  EXPECT_EQ(screen.At(0, 0).attribute, 0x1E);
  EXPECT_EQ(screen.At(2, 0).attribute, 0x4F);
  EXPECT_EQ(screen.At(1, 2).attribute, 0x4F);
  EXPECT_EQ(screen.At(0, 1).attribute, 0x07);  // kept from before
}

}  // namespace

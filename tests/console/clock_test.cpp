// The on-screen clock and the key wait, on the test double.
#include "console/clock.h"

#include <gtest/gtest.h>

#include <string>

#include "console/console_services.h"
#include "platform/fake_platform.h"
#include "tests/support/image_bytes.h"

namespace {

// Starts an image with the instruction that turns the clock on; the caller appends the rest and
// the End. Column and row count from 1.
ImageBytes ClockOn(uint8_t column, uint8_t row, uint8_t foreground, uint8_t background) {
  ImageBytes image;
  image.Bytes({0x02, 1, column, row, foreground, background});
  return image;
}

// Takes a row counted from 1, while the screen double counts from 0.
std::string Row(FakePlatform& dos, int row) {
  return dos.screen.RowBytes(static_cast<uint8_t>(row - 1));
}

TEST(Clock, IsDrawnBeforeTheNextInstructionInItsOwnAttribute) {
  FakePlatform dos;
  dos.time = DosTime{9, 7, 0, 0};
  // Five characters from column 76 end exactly in column 80. Attribute 1Fh is background 1 in the
  // high nibble and foreground 15 in the low one.
  dos.RunImage(ClockOn(76, 1, 15, 1).Bytes({0x10, 3, 4}).End().bytes);  // then Locate 3 4
  EXPECT_EQ(Row(dos, 1).substr(75), "09:07");
  EXPECT_EQ(dos.screen.At(75, 0).attribute, 0x1F);
  EXPECT_EQ(dos.screen.cursorColumn, 2);  // the cursor went back, then Locate moved it
  EXPECT_EQ(dos.screen.cursorRow, 3);
}

TEST(Clock, AtMidnightShowsNothingUntilTheMinuteChanges) {
  FakePlatform dos;
  dos.time = DosTime{0, 0, 30, 0};
  dos.RunImage(ClockOn(1, 1, 7, 0).End().bytes);
  EXPECT_EQ(Row(dos, 1), std::string(80, ' '));
  dos.time = DosTime{0, 1, 0, 0};
  // The clock state outlives RunImage, so the drawing can be called directly with a new time.
  ShowClock();
  EXPECT_EQ(Row(dos, 1).substr(0, 5), "00:01");
}

TEST(Clock, AttributeIsThePlainByte) {
  FakePlatform dos;
  dos.RunImage(ClockOn(1, 1, 18, 9).End().bytes);  // 12h | 90h: the foreground reaches bit 4
  EXPECT_EQ(TheClock.attribute, 0x92);
  EXPECT_EQ(dos.screen.At(0, 0).attribute, 0x92);
}

TEST(Clock, OffLeavesTheLastTimeAndReadsNoMoreOperands) {
  FakePlatform dos;
  // Clock 0 is one byte; the byte after it is the next instruction (Locate 5 6).
  dos.RunImage(ClockOn(1, 1, 7, 0).Bytes({0x02, 0, 0x10, 5, 6}).End().bytes);
  // No time is set in this test, so 12:30 is the double's own starting time.
  EXPECT_EQ(Row(dos, 1).substr(0, 5), "12:30");
  EXPECT_EQ(TheClock.enabled, 0);
  EXPECT_EQ(dos.screen.cursorColumn, 4);
  EXPECT_EQ(dos.screen.cursorRow, 5);
}

TEST(Clock, OutsideTheWindowIsWrittenAtTheCursorWhichReturnsToItsStart) {
  FakePlatform dos;
  // Column 90 is off the screen, so the time lands where Locate 5 3 left the cursor: columns 5 to
  // 9 of row 3. The cursor then goes back to column 5, which the double counts as 4.
  dos.RunImage(ImageBytes().Bytes({0x10, 5, 3}).Bytes({0x02, 1, 90, 1, 7, 0}).End().bytes);
  EXPECT_EQ(Row(dos, 3).substr(4, 5), "12:30");
  EXPECT_EQ(dos.screen.cursorColumn, 4);
  EXPECT_EQ(dos.screen.cursorRow, 2);
}

TEST(Clock, InTheLastColumnOfTheBottomRowScrollsEachTimeItIsDrawn) {
  FakePlatform dos;
  dos.RunImage(ClockOn(76, 25, 7, 0).End().bytes);
  // Writing the fifth character into the last cell scrolls the screen, so the time ends up in row
  // 24 and row 25 is blank. The second drawing pushes 12:30 on to row 23.
  EXPECT_EQ(Row(dos, 24).substr(75), "12:30");
  EXPECT_EQ(Row(dos, 25), std::string(80, ' '));
  dos.time = DosTime{12, 31, 0, 0};
  ShowClock();
  EXPECT_EQ(Row(dos, 23).substr(75), "12:30");
  EXPECT_EQ(Row(dos, 24).substr(75), "12:31");
}

TEST(Clock, KeyWaitPassesOverKeysWithoutACharacter) {
  FakePlatform dos;
  dos.RunImage(ClockOn(1, 1, 7, 0).End().bytes);
  // A key word holds the character in its low byte and the scan code in its high byte, so the
  // first two have character 0 and are dropped. 'x' ends the wait and 'y' stays queued.
  dos.keys = {0x3B00, 0x4800, 'x', 'y'};  // F1, Up, then x
  dos.time = DosTime{12, 45, 0, 0};
  EXPECT_EQ(ReadKeyWithClock(), 'x');
  EXPECT_EQ(dos.keys.size(), 1u);
  EXPECT_EQ(Row(dos, 1).substr(0, 5), "12:45");  // drawn during the wait
}

}  // namespace

// ClearEol, ClearScreen, Color, ShowDate, Wait and Locate on the test double.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/fake_platform.h"
#include "runtime/script_image.h"
#include "tests/support/image_bytes.h"

namespace {

// Color's second operand fills the attribute's high four bits and its first the low four: 14 and 1
// give 0x1E.
TEST(ScreenInstructions, ColorThenClearScreenGivesTheWholeWindowTheAttribute) {
  FakePlatform dos;
  dos.RunImage(ImageBytes().Bytes({0x05, 14, 1}).Byte(0x04).End().bytes);
  EXPECT_TRUE(std::all_of(dos.screen.cells.begin(), dos.screen.cells.end(),
                          [](const Cell& c) { return c.attribute == 0x1E && c.character == ' '; }));

  dos.RunImage(ImageBytes().Bytes({0x05, 30, 9}).End().bytes);  // Color alone draws nothing
  EXPECT_EQ(dos.screen.At(0, 0).attribute, 0x1E);
  // Locate's 1, 2 is cell (0, 1), so ClearEol repaints that row through column 79 and leaves row 2
  // at 0x1E. The new attribute 0x9E holds 9 above and 14, the low four bits of 30, below.
  dos.RunImage(ImageBytes().Bytes({0x05, 30, 9}).Bytes({0x10, 1, 2}).Byte(0x03).End().bytes);
  EXPECT_EQ(dos.screen.At(0, 1).attribute, 0x9E);
  EXPECT_EQ(dos.screen.At(79, 1).attribute, 0x9E);
  EXPECT_EQ(dos.screen.At(0, 2).attribute, 0x1E);
}

TEST(ScreenInstructions, ShowDateWritesEightCharactersWithNoLineEnd) {
  struct Case {
    DosDate date;
    const char* text;
  } cases[] = {{{1999, 3, 5, 0}, "05.03.99"},
               {{2024, 12, 31, 0}, "31.12.24"},
               {{2000, 1, 1, 0}, "01.01.00"},
               {{1999, 12, 31, 0}, "31.12.99"},
               {{2007, 10, 7, 0}, "07.10.07"}};
  for (const Case& c : cases) {
    FakePlatform dos;
    dos.date = c.date;
    dos.RunImage(ImageBytes().Bytes({0x06, 10, 5}).Echo("!").End().bytes);
    EXPECT_EQ(dos.standardOutput, std::string(c.text) + "!\r\n");
    // Operands count from 1, so 10, 5 is cell (9, 4). The cursor is still there after the date and
    // the echoed text, which went to standard output.
    EXPECT_EQ(dos.screen.cursorColumn, 9);
    EXPECT_EQ(dos.screen.cursorRow, 4);
  }
}

// Rewrites ShowDate's column operand when the date is taken: the operands
// are read only after it.
struct DateThenOperands : FakePlatform {
  uint16_t operandAt = 0;
  DosDate GetDate() override {
    // Overwrites the column operand while the instruction is running: a column read before the
    // date would still be 20 and leave the cursor at 19, not 6.
    ScriptImage[operandAt] = 7;
    return FakePlatform::GetDate();
  }
};

TEST(ScreenInstructions, ShowDateReadsItsOperandsAfterTheDate) {
  DateThenOperands dos;
  ImageBytes image;
  image.Byte(0x06);
  // Must be taken after the opcode byte and before the operands, so that it names the column
  // operand.
  dos.operandAt = image.Here();
  dos.RunImage(image.Bytes({20, 3}).End().bytes);
  EXPECT_EQ(dos.screen.cursorColumn, 6);
}

TEST(ScreenInstructions, PositionsOutsideTheWindowLeaveTheCursor) {
  // Each pair has one operand out of range: 0, or one past column 80 or row 25.
  for (auto [column, row] : {std::pair<uint8_t, uint8_t>{0, 5}, {5, 0}, {81, 5}, {5, 26}}) {
    FakePlatform dos;
    // The valid Locate to 4, 4 comes first, so a clamped or half-applied position would show as a
    // cursor away from (3, 3).
    dos.RunImage(ImageBytes()
                     .Bytes({0x10, 4, 4})
                     .Bytes({0x10, column, row})
                     .Bytes({0x06, column, row})
                     .End()
                     .bytes);
    EXPECT_EQ(dos.screen.cursorColumn, 3);
    EXPECT_EQ(dos.screen.cursorRow, 3);
  }
}

struct DelayRecorder : FakePlatform {
  std::vector<uint16_t> delays;
  // Does not call the base, so the test only records the delays.
  void DelayMilliseconds(uint16_t ms) override { delays.push_back(ms); }
};

TEST(ScreenInstructions, WaitSplitsLongDelays) {
  DelayRecorder dos;
  dos.RunImage(ImageBytes().Bytes({0x07, 255}).Bytes({0x07, 0}).Bytes({0x07, 2}).End().bytes);
  // 32 bits wide, as the sum exceeds 65,535; for the same reason 255,000 ms needs at least four
  // 16-bit delays.
  uint32_t total = 0;
  for (uint16_t d : dos.delays) total += d;
  EXPECT_EQ(total, 257000u);
  EXPECT_EQ(dos.delays.size(), 5u);  // 255 s in four delays, 2 s in one, 0 s in none
}

}  // namespace

// The menu's choice keys past what a script can lay down (over 21 items),
// its jump and its window; the picture is tests/scripts/console/menu_picture.bsa.
#include "console/menu.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console/console_services.h"
#include "platform/fake_platform.h"
#include "tests/support/image_bytes.h"
#include "tools/assembler.h"

namespace {

// A Menu with the given labels, each item's target an Echo of "chose N",
// then End. The keys come from `keys`.
std::vector<uint8_t> MenuImage(uint8_t column, uint8_t row, uint8_t width, const std::string& title,
                               const std::vector<std::string>& labels) {
  ImageBytes image;
  image.Byte(0x16).Byte(column).Byte(row).Byte(static_cast<uint8_t>(labels.size())).Byte(width);
  image.Text(title);
  std::vector<size_t> targetAt;
  for (const std::string& label : labels) {
    image.Byte(0).Text(label);
    targetAt.push_back(image.bytes.size());
    image.Word(0);
  }
  image.Echo("after").End();
  for (size_t i = 0; i < labels.size(); ++i) {
    uint16_t here = image.Here();
    image.bytes[targetAt[i]] = static_cast<uint8_t>(here & 0xFF);
    image.bytes[targetAt[i] + 1] = static_cast<uint8_t>(here >> 8);
    image.Echo("chose " + std::to_string(i + 1)).End();
  }
  return image.bytes;
}

struct ChoiceCase {
  const char* name;
  int count;
  std::vector<uint16_t> keys;
  std::string chosen;  // what the script says afterwards; "" when it breaks off
  int exitCode;
};

// A case shows as its name in test listings, not as a dump of its bytes.
void PrintTo(const ChoiceCase& c, std::ostream* os) {
  *os << c.name;
}

class MenuChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(MenuChoice, JumpsToItem) {
  const ChoiceCase& c = GetParam();
  std::vector<std::string> labels;
  for (int i = 1; i <= c.count; ++i) labels.push_back("item " + std::string(i % 3 + 1, '*'));
  FakePlatform dos;
  dos.keys.assign(c.keys.begin(), c.keys.end());
  EXPECT_EQ(dos.RunImage(MenuImage(1, 1, 30, "T", labels)), c.exitCode);
  std::string out = dos.standardOutput;
  size_t at = out.find("Select: ");
  ASSERT_NE(at, std::string::npos);
  if (c.chosen.empty())
    EXPECT_EQ(out.find("chose"), std::string::npos);
  else
    EXPECT_NE(out.find(c.chosen + "\r\n"), std::string::npos) << out.substr(at);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MenuChoice,
    testing::Values(ChoiceCase{"FirstOfThree", 3, {'1'}, "chose 1", 0},
                    ChoiceCase{"LastOfNine", 9, {'9'}, "chose 9", 0},
                    ChoiceCase{"PastNineGoesOnToColon", 12, {'=', 'a', ':'}, "chose 10", 0},
                    ChoiceCase{"TwelfthIsLessThanSign", 12, {'<'}, "chose 12", 0},
                    ChoiceCase{"OutOfRangeKeysWaitOn", 3, {'4', '0', 0x1B}, "", 255},
                    // Nothing to choose: the script goes on after the menu.
                    ChoiceCase{"NoItemsGoesOn", 0, {}, "after", 0},
                    // The bound does not wrap: the keys up to 255 still choose.
                    ChoiceCase{"ManyItemsKeepKeys", 210, {0xFF}, "chose 207", 0},
                    ChoiceCase{"ManyItemsFirst", 240, {'1'}, "chose 1", 0}),
    [](const testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

// The jump steps over items by their stored lengths, whatever the labels
// expand to.
// The window is the whole screen again afterwards, and on the console the
// menu's characters reach standard output too.
TEST(Menu, JumpUsesStoredLabelLengths) {
  FakePlatform dos;
  dos.standardOutputIsConsole = true;
  dos.commandTail = "a-much-longer-text-than-two";
  dos.keys = {'3'};
  ASSERT_EQ(dos.RunImage(MenuImage(5, 3, 40, "%1", {"%1", "%1%1", "x"})), 0);
  EXPECT_NE(dos.standardOutput.find("Select: 3"), std::string::npos);
  EXPECT_NE(dos.standardOutput.find("chose 3\r\n"), std::string::npos);
  EXPECT_EQ(Window().left, 1);
  EXPECT_EQ(Window().bottom, 25);
}

// Boxes the screen cannot take still give a working choice and reset the
// window to the whole 80 x 25 screen.
TEST(Menu, BoxesThatDoNotFitStillChoose) {
  struct Shape {
    uint8_t column, row, width;
  };
  for (Shape shape : {Shape{10, 5, 0}, Shape{10, 5, 1}, Shape{70, 5, 20}, Shape{1, 24, 10}}) {
    FakePlatform dos;
    dos.standardOutputIsConsole = true;
    dos.keys = {'2'};
    ASSERT_EQ(dos.RunImage(MenuImage(shape.column, shape.row, shape.width, "Title", {"a", "b"})),
              0);
    EXPECT_NE(dos.standardOutput.find("chose 2\r\n"), std::string::npos);
    EXPECT_EQ(Window().left, 1);
    EXPECT_EQ(Window().top, 1);
    EXPECT_EQ(Window().right, 80);
    EXPECT_EQ(Window().bottom, 25);
  }
}

// With the highlight bar: the keys that move it, Enter, and the digit keys
// that still choose at once; the bar stands on the chosen item's row, edge
// to edge inside the frame, in the reverse of the Menu's attribute (1Eh: 69h).
constexpr uint16_t kUp = 0x4800, kDown = 0x5000, kHome = 0x4700, kEnd = 0x4F00, kEnter = 13;

struct BarCase {
  const char* name;
  std::vector<uint16_t> keys;
  int chosen;
};

class MenuBar : public testing::TestWithParam<BarCase> {};

TEST_P(MenuBar, MovesAndTakesTheMarkedItem) {
  const BarCase& c = GetParam();
  MenuArrowKeys = true;
  FakePlatform dos;
  dos.standardOutputIsConsole = true;
  dos.keys.assign(c.keys.begin(), c.keys.end());
  std::vector<uint8_t> image;
  std::vector<std::string> messages;
  ASSERT_TRUE(
      Assemble("Color 14 1\nMenu 5 3 12 \"T\"\n \"one\" c1\n \"two\" c2\n"
               " \"three\" c3\nEndMenu\nc1: Echo \"chose 1\"\nEnd\n"
               "c2: Echo \"chose 2\"\nEnd\nc3: Echo \"chose 3\"\nEnd\n",
               "bar.bsa", image, messages));
  int code = dos.RunImage(image);
  MenuArrowKeys = false;
  ASSERT_EQ(code, 0);
  EXPECT_NE(dos.standardOutput.find("chose " + std::to_string(c.chosen) + "\r\n"),
            std::string::npos)
      << dos.standardOutput;
  for (uint8_t item = 1; item <= 3; ++item) {
    uint8_t row = static_cast<uint8_t>(2 + item);  // 0-based: the box's row 3 is 2
    for (uint8_t column = 5; column <= 14; ++column) {
      uint8_t want = item == c.chosen ? 0x69 : 0x1E;
      EXPECT_EQ(dos.screen.At(column, row).attribute, want)
          << "item " << int(item) << " column " << int(column);
    }
  }
  std::string row = dos.screen.RowBytes(static_cast<uint8_t>(2 + c.chosen)).substr(4, 12);
  std::string labels[] = {"one", "two", "three"};
  EXPECT_EQ(row, "\xB3 " + labels[c.chosen - 1] +
                     std::string(9 - labels[c.chosen - 1].size(), ' ') + "\xB3");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MenuBar,
    testing::Values(BarCase{"EnterTakesTheFirst", {kEnter}, 1},
                    BarCase{"DownAndEnter", {kDown, kEnter}, 2},
                    BarCase{"DownStopsAtTheLast", {kDown, kDown, kDown, kEnter}, 3},
                    BarCase{"UpStopsAtTheFirst", {kUp, kEnter}, 1},
                    BarCase{"EndThenUp", {kEnd, kUp, kEnter}, 2},
                    BarCase{"HomeAfterEnd", {kEnd, kHome, kEnter}, 1},
                    BarCase{"DigitTakesAtOnce", {kDown, '3'}, 3},
                    BarCase{"OtherKeysDropped", {'x', 0x3B00, '4', kDown, kEnter}, 2}),
    [](const testing::TestParamInfo<BarCase>& info) { return info.param.name; });

// Without the setting, cursor keys and Enter choose nothing and no bar is
// drawn.
TEST(Menu, DigitsAloneByDefault) {
  FakePlatform dos;
  dos.standardOutputIsConsole = true;
  dos.keys = {kDown, kEnter, '2'};
  ASSERT_EQ(dos.RunImage(MenuImage(5, 3, 12, "T", {"one", "two"})), 0);
  EXPECT_NE(dos.standardOutput.find("chose 2\r\n"), std::string::npos);
  for (uint8_t row = 3; row <= 4; ++row) EXPECT_EQ(dos.screen.At(5, row).attribute, 0x07);
}

}  // namespace

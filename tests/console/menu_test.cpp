// The menu's choice keys past what a script can lay down (over 21 items),
// its jump and its window; the picture is tests/scripts/console/menu_picture.bsa.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console/console_services.h"
#include "platform/fake_platform.h"
#include "tests/support/image_bytes.h"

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

}  // namespace

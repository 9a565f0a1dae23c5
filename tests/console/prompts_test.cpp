// GetKey's key handling and the standard input stream behind Input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/standard_input.h"
#include "platform/fake_platform.h"
#include "tests/support/image_bytes.h"

namespace {

struct KeyCase {
  const char* name;
  std::vector<uint16_t> keys;  // character low, scan code high
  uint8_t upperCase;
  std::string shown;  // what follows the prompt
};

class GetKeyCases : public testing::TestWithParam<KeyCase> {};

TEST_P(GetKeyCases, ShowsKeyAndLineEnd) {
  const KeyCase& c = GetParam();
  FakePlatform dos;
  dos.keys.assign(c.keys.begin(), c.keys.end());
  dos.commandTail = "you";
  ImageBytes image;
  image.Byte(0x11).Text("Key for %1? ").Byte('K').Byte(c.upperCase).Echo("next").End();
  ASSERT_EQ(dos.RunImage(image.bytes), 0);
  EXPECT_EQ(dos.standardOutput, "Key for you? " + c.shown + "\r\nnext\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    GetKey, GetKeyCases,
    testing::Values(KeyCase{"UpperCased", {'a'}, 1, "A"}, KeyCase{"AsTyped", {'a'}, 0, "a"},
                    KeyCase{"EnterGivesCarriageReturn", {0x0D}, 1, "\r"},
                    KeyCase{"FunctionAndCursorKeysIgnored", {0x3B00, 0x4800, 'z'}, 0, "z"},
                    KeyCase{"NationalLetterUpperCased", {0x91}, 1, "\x92"},
                    KeyCase{"NationalLetterKept", {0x9B}, 0, "\x9B"}),
    [](const testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

struct LineCase {
  const char* name;
  std::string input;
  std::vector<std::string> lines;  // what successive reads give
};

class InputLines : public testing::TestWithParam<LineCase> {};

TEST_P(InputLines, SplitAsExpected) {
  const LineCase& c = GetParam();
  FakePlatform dos;
  dos.standardInput = c.input;
  SetPlatform(&dos);
  ResetStandardInput();
  for (const std::string& expected : c.lines) {
    CountedString<127> line;
    ReadInputLine(line);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(line.text), line.length), expected);
  }
}

const std::string k127(127, 'a');

INSTANTIATE_TEST_SUITE_P(
    Input, InputLines,
    testing::Values(
        LineCase{"LongLineKeeps127SkipsRest", k127 + "bcd\r\nnext\r\n", {k127, "next", ""}},
        LineCase{"TwoLinesThenEmpty", "one\r\ntwo\r\n", {"one", "two", ""}},
        LineCase{"EveryLineEnd", "a\rb\r\nc\nd", {"a", "b", "c", "d", ""}},
        LineCase{"EmptyLines", "\r\n\n\r", {"", "", "", ""}},
        LineCase{"EndMarkEndsInput", "x\x1ay\r\n", {"x", "", ""}},
        LineCase{"NoInput", "", {"", ""}},
        // The carriage return is the 128th byte; its line feed starts the next block.
        LineCase{"LineFeedInNextBlock", k127 + "\r\nz", {k127, "z"}},
        LineCase{
            "LongLineOverBlocks", std::string(300, 'q') + "\nz\n", {std::string(127, 'q'), "z"}}),
    [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

}  // namespace

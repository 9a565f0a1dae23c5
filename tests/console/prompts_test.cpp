// The standard input stream behind Input; GetKey and Input as a script
// sees them are in tests/scripts/console/.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console/standard_input.h"
#include "platform/fake_platform.h"

namespace {

struct LineCase {
  const char* name;
  std::string input;
  std::vector<std::string> lines;  // what successive reads give
};

// A case shows as its name in test listings, not as a dump of its bytes.
void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.name;
}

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

// ForFiles' path joining, the Count limit conversion, and the state Count
// leaves in the image; the loops' behaviour is in tests/scripts/runtime/.
#include "runtime/loops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake_platform.h"
#include "runtime/script_image.h"
#include "tests/support/image_bytes.h"

namespace {

void PatchWord(ImageBytes& image, uint16_t at, uint16_t value) {
  image.bytes[at] = static_cast<uint8_t>(value & 0xFF);
  image.bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

// Count as the assembler lays it down: BeginCount writes the instruction
// and returns where its words are; EndCount closes the body and points the
// exit address past it.
struct CountAt {
  uint16_t instruction;
  uint16_t counter;  // the counter word; the limit follows, then the exit address
};
CountAt BeginCount(ImageBytes& image, const std::string& countText) {
  CountAt at{image.Here(), 0};
  image.Byte(0x19).Text(countText);
  at.counter = image.Here();
  image.Word(0).Word(0).Word(0);
  return at;
}
void EndCount(ImageBytes& image, CountAt at) {
  image.Byte(0x1A).Word(at.instruction);
  PatchWord(image, static_cast<uint16_t>(at.counter + 4), image.Here());
}

uint16_t ImageWord(uint16_t at) {
  return static_cast<uint16_t>(ScriptImage[at] | (ScriptImage[at + 1] << 8));
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

TEST(JoinFoundPath, KeepsTheMasksDirectoryPartAndCutsTo127) {
  struct Case {
    TargetRules rules;
    std::string mask, name, joined;
  };
  const std::vector<Case> cases = {
      {kHostRules, "C:\\DIR\\*.TXT", "A.TXT", "C:\\DIR\\A.TXT"},
      {kHostRules, "/tmp/x/*.txt", "a.txt", "/tmp/x/a.txt"},
      {kHostRules, "C:\\a/b\\c/*.*", "f", "C:\\a/b\\c/f"},
      {kHostRules, "*.TXT", "A.TXT", "A.TXT"},
      {kHostRules, "/" + std::string(60, 'd') + "/*", "name.txt",
       "/" + std::string(60, 'd') + "/name.txt"},
      {kHostRules, "/" + std::string(120, 'd') + "/*", "name.txt",
       "/" + std::string(120, 'd') + "/name."},
      // On DOS "/" is a switch character, not a separator.
      {kDosRules, "C:\\a/b\\c/*.*", "F", "C:\\a/b\\F"},
      {kDosRules, "A/*.*", "F", "F"},
  };
  FakePlatform dos;
  SetPlatform(&dos);
  for (const Case& c : cases) {
    dos.rules = c.rules;
    CountedString<127> joined;
    JoinFoundPath(ByteView{reinterpret_cast<const uint8_t*>(c.mask.data()),
                           static_cast<uint16_t>(c.mask.size())},
                  ByteView{reinterpret_cast<const uint8_t*>(c.name.data()),
                           static_cast<uint16_t>(c.name.size())},
                  joined);
    EXPECT_EQ(std::string(joined.text, joined.text + joined.length), c.joined) << c.mask;
  }
}

// A full path longer than a mask holds: DOS searches it cut to 67
// characters; the host searches the mask as written.
TEST(ForFiles, AFullPathPastTheMasksCapacity) {
  struct LongPathPlatform : FakePlatform {
    std::string searched;
    bool FullPath(ByteView, CountedString<255>& result) override {
      result.Assign(("C:\\" + std::string(70, 'D') + "\\*.TXT").c_str());
      return true;
    }
    uint16_t FindFirst(ByteView pattern, uint16_t, FindState& state) override {
      searched.assign(reinterpret_cast<const char*>(pattern.data), pattern.length);
      state.handle = 0;
      return kDosNoMoreFiles;
    }
  };
  struct Case {
    TargetRules rules;
    std::string searched;
  };
  const Case cases[] = {
      {kDosRules, ("C:\\" + std::string(70, 'D')).substr(0, 67)},
      {kHostRules, "*.TXT"},
  };
  for (const Case& c : cases) {
    LongPathPlatform dos;
    dos.rules = c.rules;
    ImageBytes image;
    uint16_t exitAt = static_cast<uint16_t>(image.Here() + 1 + 2 + 1 + 6 + 1);
    image.Byte(0x09).Word(exitAt).Byte('F').Text("*.TXT").Byte(0x14).End();
    dos.RunImage(image.bytes);
    EXPECT_EQ(dos.searched, c.searched);
  }
}

TEST(CountLimitOf, ConvertsAsTheCountTextIsRead) {
  const std::vector<std::pair<std::string, uint16_t>> cases = {
      {"3", 3},
      {"  12", 12},
      {"+7", 7},
      {"-1", 65535},
      {"$A", 10},
      {"$a", 10},
      {"$fF", 255},
      {"-$10", 65520},
      {"65536", 0},
      {"65537", 1},
      {"0", 0},
      {"", 0},
      {"   ", 0},
      {"-", 0},
      {"$", 0},
      {"+$", 0},
      {"3 ", 0},
      {"3x", 0},
      {"abc", 0},
      {"1.5", 0},
      {"--1", 0},
      {"$G", 0},
      {"2147483647", 65535},
      {"2147483648", 0},
      {"-2147483648", 0},
      {"-2147483649", 0},
      {"-2147483647", 1},
      {"$7FFFFFFF", 65535},
      {"$80000000", 0},
      {"99999999999", 0},
  };
  for (const auto& [text, value] : cases)
    EXPECT_EQ(CountLimitOf(ByteView{reinterpret_cast<const uint8_t*>(text.data()),
                                    static_cast<uint16_t>(text.size())}),
              value)
        << '"' << text << '"';
}

TEST(Count, RunsTheBodyAsOftenAsTheCountTextSays) {
  const std::vector<std::pair<std::string, size_t>> cases = {
      {"3", 3}, {"$A", 10}, {"0", 0}, {"abc", 0}, {"", 0}, {"%1", 4}, {"-1", 65535},
  };
  for (const auto& [countText, passes] : cases) {
    ImageBytes image;
    CountAt at = BeginCount(image, countText);
    image.Echo("x");
    EndCount(image, at);
    image.Echo("end").End();
    FakePlatform dos;
    dos.commandTail = "4";
    dos.stepBudget = 1000000;
    EXPECT_EQ(dos.RunImage(image.bytes), 0) << countText;
    std::string expected;
    for (size_t i = 0; i < passes; ++i) expected += "x\r\n";
    EXPECT_EQ(dos.standardOutput, expected + "end\r\n") << countText;
    // The loop is over: counter 0, the limit as computed on entry.
    EXPECT_EQ(ImageWord(at.counter), 0) << countText;
    EXPECT_EQ(ImageWord(static_cast<uint16_t>(at.counter + 2)), passes) << countText;
  }
}

// The counter lives in the image: a loop left by a Goto is still running, and
// entering it again continues with the next pass and the old limit.
TEST(Count, LoopLeftByGotoContinuesOnReentry) {
  ImageBytes image;
  CountAt at = BeginCount(image, "%1");
  image.Echo("p").Byte(0x0A).Word(0);
  uint16_t gotoTarget = static_cast<uint16_t>(image.Here() - 2);
  EndCount(image, at);
  image.Echo("done").End();
  PatchWord(image, gotoTarget, image.Here());
  image.Echo("o").Byte(0x0A).Word(at.instruction);
  FakePlatform dos;
  dos.commandTail = "3";
  dos.RunImage(image.bytes);
  EXPECT_EQ(dos.standardOutput, Lines({"p", "o", "p", "o", "p", "o", "done"}));

  // Left for good after the first pass: counter 1 and limit 3 stay behind.
  ImageBytes once;
  at = BeginCount(once, "3");
  once.Byte(0x00);
  EndCount(once, at);
  once.End();
  dos.RunImage(once.bytes);
  EXPECT_EQ(ImageWord(at.counter), 1);
  EXPECT_EQ(ImageWord(static_cast<uint16_t>(at.counter + 2)), 3);
}

}  // namespace

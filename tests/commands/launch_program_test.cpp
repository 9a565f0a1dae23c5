// Run through the test double: which way a line is started, what each way is
// handed, and what the error level becomes.
#include "commands/launch_program.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "environment/master_environment.h"
#include "tests/commands/run_images.h"
#include "tests/commands/search_platform.h"

namespace {

constexpr FarAddress kHook{0x0070, 0x0001};  // a byte that is not IRET

struct WayCase {
  uint8_t option;
  bool hook;
  bool interpreter;
  const char* line;
  std::vector<std::string> executed;
  std::vector<std::string> resident;
  const char* level;  // what the level probe echoes
};

TEST(LaunchProgram, ChoosesTheWayAndHandsOverTheLine) {
  const WayCase cases[] = {
      {0, true, true, "CLS", {}, {"CLS "}, "0"},
      {1, true, true, "DIR /W", {"C:\\COMMAND.COM", "/C DIR /W"}, {}, "7"},
      {0, false, true, "CLS", {"C:\\COMMAND.COM", "/C CLS "}, {}, "7"},
      {1, false, true, "CLS", {"C:\\COMMAND.COM", "/C CLS "}, {}, "7"},
      {0,
       false,
       false,
       "TYPE A.TXT > B.TXT",
       {"C:\\COMMAND.COM", "/C TYPE A.TXT > B.TXT"},
       {},
       "7"},
      {0, true, false, "SORT <IN.TXT", {}, {"SORT <IN.TXT"}, "0"},
      {0, false, false, "PROG.EXE  /X", {"PROG.EXE", " /X"}, {}, "7"},
      {0, false, false, "C:\\TOOLS.V2\\PROG ARG", {"C:\\TOOLS.V2\\PROG", "ARG"}, {}, "7"},
      {0, true, false, "PROG.EXE", {"PROG.EXE", ""}, {}, "7"},
  };
  for (const WayCase& c : cases) {
    FakePlatform dos;
    if (c.hook) dos.vector2E = kHook;
    dos.executeResult = kDosOk;
    dos.childReturnCode = 7;
    ImageBytes image;
    image.bytes[0] = c.option;
    RunLine(image, c.line, c.interpreter);
    EchoIfLevelIs(image, 0, "0");
    EchoIfLevelIs(image, 7, "7");
    dos.RunImage(image.End().bytes);
    EXPECT_EQ(dos.executed, c.executed) << c.line;
    EXPECT_EQ(dos.residentLines, c.resident) << c.line;
    for (uint8_t end : dos.residentLineEnds) EXPECT_EQ(end, '\r');
    EXPECT_EQ(dos.standardOutput, std::string(c.level) + "\r\n") << c.line;
    EXPECT_EQ(dos.vectorExchanges, 2) << c.line;
  }
}

// A 2Eh vector into the ROM BIOS area is no hook, whatever byte it points
// at: the line goes through COMSPEC.
TEST(LaunchProgram, AVectorIntoTheRomIsNoHook) {
  struct RomPlatform : FakePlatform {
    uint8_t rom[1] = {0xFE};
    FarBytes Memory(uint16_t segment, uint16_t offset, uint16_t length) override {
      if (segment >= 0xF000) return FarBytes{rom};
      return FakePlatform::Memory(segment, offset, length);
    }
  };
  RomPlatform dos;
  dos.vector2E = FarAddress{0xF000, 0x1060};
  ImageBytes image;
  RunLine(image, "CLS", true);
  dos.RunImage(image.End().bytes);
  EXPECT_EQ(dos.executed, (std::vector<std::string>{"C:\\COMMAND.COM", "/C CLS "}));
  EXPECT_TRUE(dos.residentLines.empty());
}

TEST(RunCommand, TheLineIsCutTo79CharactersBeforeItIsSplit) {
  FakePlatform dos;
  ImageBytes image;
  RunLine(image, "PROG.EXE " + std::string(100, 'x'));
  dos.RunImage(image.End().bytes);
  ASSERT_EQ(dos.executed.size(), 2u);
  EXPECT_EQ(dos.executed[1], std::string(79 - 9, 'x'));
}

TEST(LaunchProgram, AFailedStartStoresItsDosErrorCode) {
  FakePlatform dos;
  dos.childReturnCode = 0;  // what DOS would report: no child ran
  ImageBytes image;
  RunLine(image, "GONE.EXE");
  EchoIfLevelIs(image, kDosFileNotFound, "not found");
  dos.RunImage(image.End().bytes);
  EXPECT_EQ(dos.standardOutput, "not found\r\n");
}

TEST(LaunchProgram, HandOverKeepsTheCarriageReturnInsideTheBuffer) {
  FakePlatform dos;
  SetPlatform(&dos);
  std::string line(200, 'x');
  PassToShell(View(line));
  ASSERT_EQ(dos.residentLines.size(), 1u);
  EXPECT_EQ(dos.residentLines[0], std::string(126, 'x'));
  EXPECT_EQ(dos.residentLineEnds[0], '\r');
}

TEST(RunCommand, NotFoundWritesTheMessageAndKeepsTheErrorLevel) {
  const char* lines[] = {"NOSUCH ARG", " LEADING", "", "PROG>OUT"};
  for (const char* line : lines) {
    FakePlatform dos;
    dos.executeResult = kDosOk;
    dos.childReturnCode = 5;
    ImageBytes image;
    RunLine(image, "FIRST.EXE");
    RunLine(image, line);
    EchoIfLevelIs(image, 5, "kept");
    dos.RunImage(image.End().bytes);
    EXPECT_EQ(dos.standardOutput, "Ukjent kommando\r\nkept\r\n") << "'" << line << "'";
    EXPECT_EQ(dos.vectorExchanges, 2);
  }
}

TEST(RunCommand, ComSearchOfEveryDirectoryPrecedesExeAndBareNames) {
  struct ResolveCase {
    std::map<std::string, uint16_t> files;
    const char* line;
    std::vector<std::string> executed;
    TargetRules rules = kHostRules;
  };
  const uint16_t x = kAttrArchive | kAttrHostExecutable;
  const ResolveCase cases[] = {
      {{{"D2\\EDIT.COM", kAttrArchive}, {"EDIT.EXE", kAttrArchive}},
       "EDIT NOTES.TXT",
       {"D2\\EDIT.COM", "NOTES.TXT"}},
      {{{"D1\\EDIT.EXE", kAttrArchive}, {"EDIT", x}}, "EDIT", {"D1\\EDIT.EXE", ""}},
      {{{"D2\\tool", x}, {"D1\\tool", kAttrArchive}}, "tool -v", {"D2\\tool", "-v"}},
      {{{"D1\\plain", kAttrArchive}}, "plain", {}},
      // DOS programs always carry their extension: no bare-name candidate.
      {{{"D2\\tool", x}}, "tool -v", {}, kDosRules},
  };
  for (const ResolveCase& c : cases) {
    SearchPlatform dos;
    dos.environment = {"PATH=D1;D2", "COMSPEC=C:\\COMMAND.COM"};
    dos.files = c.files;
    dos.rules = c.rules;
    ImageBytes image;
    RunLine(image, c.line);
    dos.RunImage(image.End().bytes);
    EXPECT_EQ(dos.executed, c.executed) << c.line;
  }
}

// Lines of any bytes, PATHs with empty and overlong entries: no crash, and
// every line is either started or reported.
TEST(RunCommand, AnyLineAndAnyPathAreSafe) {
  std::mt19937 random(8);
  const std::string paths[] = {"",
                               ";;;",
                               std::string(250, 'p'),
                               ";" + std::string(120, 'q') + ";;x",
                               "a:b::c:",
                               std::string(255, ';')};
  for (int round = 0; round < 600; ++round) {
    FakePlatform dos;
    dos.environment = {"PATH=" + paths[round % 6], "COMSPEC=C:\\COMMAND.COM"};
    if (round % 3 == 0) dos.vector2E = kHook;
    std::string line;
    size_t length = random() % 100;
    for (size_t i = 0; i < length; ++i) line += static_cast<char>(random() % 256);
    ImageBytes image;
    image.bytes[0] = static_cast<uint8_t>(round % 2);
    RunLine(image, line, round % 5 == 0);
    dos.RunImage(image.End().bytes);
    size_t started = dos.executed.size() / 2 + dos.residentLines.size();
    bool reported = dos.standardOutput == "Ukjent kommando\r\n";
    EXPECT_TRUE(started == 1 || reported);
  }
}

}  // namespace

namespace {

// A resident interpreter that sets a variable the way DOS's own SET does:
// straight into the master block, behind the runtime's back.
struct SettingInterpreter : FakePlatform {
  void CallResidentInterpreter(const uint8_t* line) override {
    FakePlatform::CallResidentInterpreter(line);
    uint8_t* block = Memory(MasterSegment, 0, MasterSize).bytes;
    uint16_t end = 0;
    while (block[end] != 0)
      end = static_cast<uint16_t>(end + std::strlen(reinterpret_cast<char*>(block + end)) + 1);
    std::memcpy(block + end, "Z=resident\0", 12);
  }
};

}  // namespace

// What a program or the resident interpreter did to the master block is
// seen by the next lookup and the next Set.
TEST(LaunchProgram, ChangesToTheMasterBlockDuringALaunchAreSeen) {
  SettingInterpreter dos;
  dos.vector2E = kHook;
  ImageBytes image;
  image.Byte(0x0E).Text("A=1").Echo("[%Z%]");
  RunLine(image, "SET Z=resident", true);
  image.Echo("[%Z%]").Byte(0x0E).Text("Z=").Echo("[%Z%]");
  dos.RunImage(image.End().bytes);
  EXPECT_EQ(dos.standardOutput, "[]\r\n[resident]\r\n[]\r\n");
}

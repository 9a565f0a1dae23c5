#include "variables/variable_instructions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/script_output.h"
#include "platform/fake_platform.h"
#include "tests/support/image_bytes.h"
#include "variables/variable_store.h"

namespace {

constexpr uint8_t kSet = 0x0E;
constexpr uint8_t kShift = 0x0D;
constexpr const char* kFull = "Environment is full\r\n";

std::vector<std::string> Master(FakePlatform& dos) {
  return EnvironmentEntries(dos.memory, dos.memory.interpreterEnvironment);
}

bool Holds(FakePlatform& dos, const std::string& entry) {
  std::vector<std::string> entries = Master(dos);
  return std::find(entries.begin(), entries.end(), entry) != entries.end();
}

bool HoldsName(FakePlatform& dos, const std::string& name) {
  for (const std::string& entry : Master(dos))
    if (entry.compare(0, name.size() + 1, name + "=") == 0) return true;
  return false;
}

// No master environment: the first control block is the last one.
void NoMasterEnvironment(DosMemory& memory) {
  memory.bytes[0x100 * 16] = 'Z';
}

struct SetCase {
  const char* name;
  std::vector<std::string> environment;  // besides COMSPEC
  uint16_t room;
  bool noMaster;
  const char* tail;
  std::vector<std::string> sets;   // the raw texts, in order
  const char* output;              // of the Sets, then "[%%A][%%B]"
  std::vector<std::string> holds;  // master entries afterwards
  std::vector<std::string> lacks;  // names absent afterwards
};

// Set as a script sees it is in tests/scripts/variables/set_*.bsa; here
// what only the double can arrange.
const SetCase kSetCases[] = {
    // No master environment: the letter still changes, each write reports.
    {"letter form changes the letter first",
     {},
     1024,
     true,
     "",
     {"%%A=1", "X=2"},
     "Environment is full\r\nEnvironment is full\r\n[1][]",
     {},
     {"A", "X"}},
};

}  // namespace

TEST(Set, BothFormsReachBothStores) {
  for (const SetCase& c : kSetCases) {
    SCOPED_TRACE(c.name);
    FakePlatform dos;
    dos.environment = c.environment;
    dos.environment.push_back("COMSPEC=C:\\COMMAND.COM");
    dos.environmentRoom = c.room;
    dos.commandTail = c.tail;
    if (c.noMaster) dos.shapeMemory = NoMasterEnvironment;
    ImageBytes image;
    for (const std::string& text : c.sets) image.Byte(kSet).Text(text);
    image.Echo("[%%A][%%B]").End();
    EXPECT_EQ(dos.RunImage(image.bytes), 0);
    EXPECT_EQ(dos.standardOutput, std::string(c.output) + "\r\n");
    if (c.noMaster) continue;  // the own block is the one in use
    for (const std::string& entry : c.holds) EXPECT_TRUE(Holds(dos, entry)) << entry;
    for (const std::string& name : c.lacks) EXPECT_FALSE(HoldsName(dos, name)) << name;
  }
}

TEST(Shift, MovesTheSlotsDownAndEmptiesTheLast) {
  FakePlatform dos;
  dos.commandTail = "one";
  ImageBytes image;
  image.Byte(kShift).Echo("[%0][%1]").Byte(kShift).Echo("[%0][%1]").Byte(kShift).Echo("[%0]");
  dos.RunImage(image.End().bytes);
  EXPECT_EQ(dos.standardOutput, "[one][]\r\n[][]\r\n[]\r\n");
  for (uint8_t* slot : ParameterSlots) EXPECT_EQ(slot, nullptr);

  dos.commandTail = "1 2 3 4 5 6 7 8 9";
  dos.RunImage(ImageBytes().Byte(kShift).Echo("%0%1%2%3%4%5%6%7%8[%9]").End().bytes);
  EXPECT_EQ(dos.standardOutput, "123456789[]\r\n");
}

// Slot 0's block goes back to the heap: shifting in a heap that holds only
// the arguments never runs out.
TEST(Shift, ReleasesSlotZero) {
  FakePlatform dos;
  dos.commandTail = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
  dos.heapLimit = 40 + 17 + 16;  // %1, %0 (C:\TOOLS\RUN.EXE) and one byte short of A
  ImageBytes image;
  image.Byte(kShift).Byte(kSet).Text("%%A=" + std::string(16, 'x')).Echo("%%A").End();
  EXPECT_EQ(dos.RunImage(image.bytes), 0);
  EXPECT_EQ(dos.standardOutput, std::string(16, 'x') + "\r\n");
}

// A value the heap cannot take ends the run with run-time error 203: what
// was written before is out, nothing after runs.
TEST(Set, ExhaustedHeapEndsWithRuntimeError203) {
  FakePlatform dos;
  dos.heapLimit = 17 + 16;  // %0 (C:\TOOLS\RUN.EXE) and one byte short of A
  ImageBytes image;
  image.Echo("before").Byte(kSet).Text("%%A=" + std::string(16, 'x')).Echo("after").End();
  EXPECT_EQ(dos.RunImage(image.bytes), 203);
  EXPECT_EQ(dos.standardOutput, "before\r\n");
  EXPECT_EQ(dos.standardError, "Runtime error 203\n");
  EXPECT_FALSE(dos.budgetExhausted);

  // One byte more and the same script runs to its end.
  FakePlatform roomy;
  roomy.heapLimit = 17 + 17;
  EXPECT_EQ(roomy.RunImage(image.bytes), 0);
  EXPECT_EQ(roomy.standardOutput, "before\r\nafter\r\n");
}

namespace {

// A finished run leaves the master environment located; ScriptOutput is
// attached again for the calls that follow.
struct AssignFixture {
  FakePlatform dos;
  explicit AssignFixture(std::vector<std::string> environment, uint16_t room = 1024) {
    dos.environment = std::move(environment);
    dos.environmentRoom = room;
    dos.RunImage(ImageBytes().End().bytes);
    AttachScriptOutput(kStandardOutput);
  }
  void Assign(uint8_t letter, const std::string& value) {
    AssignVariable(letter, ByteView{reinterpret_cast<const uint8_t*>(value.data()),
                                    static_cast<uint16_t>(value.size())});
    FlushScriptOutput();
  }
  std::string Letter(uint8_t letter) {
    CountedString<127> value;
    GetLetterVariable(letter, value);
    return std::string(reinterpret_cast<char*>(value.text), value.length);
  }
};

}  // namespace

TEST(AssignVariable, StoresInBothOrReportsAndKeepsTheLetter) {
  AssignFixture f({"COMSPEC=C:\\COMMAND.COM"});
  f.Assign('b', "x");
  EXPECT_EQ(f.Letter('B'), "x");
  EXPECT_TRUE(Holds(f.dos, "B=x"));
  f.Assign('B', "");
  EXPECT_EQ(f.Letter('B'), "");
  EXPECT_FALSE(HoldsName(f.dos, "B"));
  EXPECT_EQ(f.dos.standardOutput, "");

  AssignFixture full({"A=old", "COMSPEC=C:\\COMMAND.COM"}, 0);
  SetLetterVariable('A', ByteView{reinterpret_cast<const uint8_t*>("old"), 3});
  full.Assign('A', "new");
  EXPECT_EQ(full.dos.standardOutput, kFull);
  EXPECT_EQ(full.Letter('A'), "old");
  EXPECT_FALSE(HoldsName(full.dos, "A"));
}

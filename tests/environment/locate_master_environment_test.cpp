#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "environment/environment_block.h"
#include "environment/master_environment.h"
#include "platform/fake_platform.h"
#include "variables/expand_text.h"
#include "variables/lookup_environment.h"

namespace {

// Lays down memory chains by hand on the double's memory: the shapes the
// host never builds.
struct Chain : ::testing::Test {
  FakePlatform dos;
  static constexpr uint16_t kFirst = 0x0100;
  static constexpr uint16_t kOwnPsp = 0x0400;
  static constexpr uint16_t kOwnEnvironment = 0x0300;

  void SetUp() override {
    dos.Prepare({0, 0});
    std::fill(dos.memory.bytes.begin(), dos.memory.bytes.end(), 0);
    dos.memory.listOfLists = FarAddress{0x0080, 0x0026};
    Word(0x0080, 0x0024, kFirst);
    dos.memory.ownPsp = kOwnPsp;
    Word(kOwnPsp, 0x2C, kOwnEnvironment);
    Text(kOwnEnvironment, std::string("WHO=own\0\0", 9));
  }

  void Word(uint16_t segment, uint16_t offset, uint16_t value) {
    WriteMemoryWord(segment, offset, value);
  }
  void Text(uint16_t segment, const std::string& bytes) {
    std::memcpy(Dos().Memory(segment, 0, static_cast<uint16_t>(bytes.size())).bytes, bytes.data(),
                bytes.size());
  }
  void Block(uint16_t control, uint8_t type, uint16_t owner, uint16_t paragraphs) {
    WriteControlBlock(dos.memory, control, type, owner, paragraphs);
  }
  // The program's own environment block and PSP, from `control` on.
  void OwnBlocks(uint16_t control) {
    ASSERT_EQ(control, kOwnEnvironment - 1);
    Block(control, 'M', kOwnPsp, kOwnPsp - kOwnEnvironment - 1);
    Block(kOwnPsp - 1, 'Z', kOwnPsp, 0x10);
  }
  uint16_t OwnerOf(uint16_t block) { return ReadMemoryWord(static_cast<uint16_t>(block - 1), 1); }
  std::string Who() {
    CountedString<255> value;
    LookupEnvironment(ByteView{reinterpret_cast<const uint8_t*>("WHO"), 3}, value);
    return std::string(reinterpret_cast<const char*>(value.text), value.length);
  }
};

TEST_F(Chain, FirstBlockZLeavesTheProgramItsOwnEnvironment) {
  Block(kFirst, 'Z', 0x0008, kOwnEnvironment - 1 - kFirst - 1);
  OwnBlocks(kOwnEnvironment - 1);
  LocateMasterEnvironment();
  EXPECT_EQ(MasterSegment, 0xFFFF);
  EXPECT_EQ(MasterSize, 0);
  EXPECT_EQ(ReadMemoryWord(kOwnPsp, 0x2C), kOwnEnvironment);
  EXPECT_EQ(OwnerOf(kOwnEnvironment), kOwnPsp);  // not released
  EXPECT_EQ(Who(), "own");
}

// DOS block, the interpreter's PSP, its environment of 10 paragraphs, a free
// block, then the program's blocks.
TEST_F(Chain, WalkStopsAtTheInterpretersEnvironment) {
  const uint16_t interpreterPsp = 0x0111, master = 0x0122;
  Block(kFirst, 'M', 0x0008, 0x0F);
  Block(interpreterPsp - 1, 'M', interpreterPsp, 0x10);
  Word(interpreterPsp, 0x2C, master);
  Block(master - 1, 'M', interpreterPsp, 10);
  Text(master, std::string("WHO=master\0\0", 12));
  Block(master + 10, 'M', 0, kOwnEnvironment - 1 - (master + 10) - 1);
  OwnBlocks(kOwnEnvironment - 1);

  LocateMasterEnvironment();
  EXPECT_EQ(MasterSegment, master);
  EXPECT_EQ(MasterSize, 160);
  EXPECT_EQ(ReadMemoryWord(kOwnPsp, 0x2C), MasterSegment);
  EXPECT_EQ(OwnerOf(kOwnEnvironment), 0);  // released
  EXPECT_EQ(OwnerOf(master), interpreterPsp);
  EXPECT_EQ(Who(), "master");
}

// A free block's owner word 0 would name the interrupt table as a PSP; its
// word at 2Ch is made to match, so a walk that did not pass over free blocks
// would stop there.
TEST_F(Chain, FreeBlockIsPassedOver) {
  const uint16_t freeBlock = 0x0111, interpreterPsp = 0x0200, master = 0x0211;
  Block(kFirst, 'M', 0x0008, 0x0F);
  Block(freeBlock - 1, 'M', 0, interpreterPsp - 1 - freeBlock);
  Word(0, 0x2C, freeBlock);
  Block(interpreterPsp - 1, 'M', interpreterPsp, 0x10);
  Word(interpreterPsp, 0x2C, master);
  Block(master - 1, 'M', interpreterPsp, kOwnEnvironment - 1 - master);
  OwnBlocks(kOwnEnvironment - 1);

  LocateMasterEnvironment();
  EXPECT_EQ(MasterSegment, master);
  EXPECT_EQ(MasterSize, (kOwnEnvironment - 1 - master) * 16);
}

// The program's environment in a hole below the interpreter's blocks: the
// interpreter's block further on is still the master.
TEST_F(Chain, OwnBlockBelowTheInterpretersIsPassedOver) {
  const uint16_t interpreterPsp = 0x0311, master = 0x0322;
  Block(kFirst, 'M', 0x0008, kOwnEnvironment - 1 - kFirst - 1);
  Block(kOwnEnvironment - 1, 'M', kOwnPsp, 0x10);
  Block(interpreterPsp - 1, 'M', interpreterPsp, 0x10);
  Word(interpreterPsp, 0x2C, master);
  Block(master - 1, 'M', interpreterPsp, 10);
  Text(master, std::string("WHO=master\0\0", 12));
  Block(master + 10, 'M', 0, kOwnPsp - 1 - (master + 10) - 1);
  Block(kOwnPsp - 1, 'Z', kOwnPsp, 0x10);

  LocateMasterEnvironment();
  EXPECT_EQ(MasterSegment, master);
  EXPECT_EQ(OwnerOf(kOwnEnvironment), 0);  // released
  EXPECT_EQ(Who(), "master");
}

// No interpreter before the program: the walk ends at the program's own
// block, which is adopted and kept.
TEST_F(Chain, ProgramAsFirstInterpreterKeepsItsBlock) {
  Block(kFirst, 'M', 0x0008, kOwnEnvironment - 1 - kFirst - 1);
  OwnBlocks(kOwnEnvironment - 1);
  LocateMasterEnvironment();
  EXPECT_EQ(MasterSegment, kOwnEnvironment);
  EXPECT_EQ(MasterSize, (kOwnPsp - kOwnEnvironment - 1) * 16);
  EXPECT_EQ(OwnerOf(kOwnEnvironment), kOwnPsp);  // not released
  EXPECT_EQ(ReadMemoryWord(kOwnPsp, 0x2C), MasterSegment);
  EXPECT_EQ(Who(), "own");
}

// Interpreters that keep their blocks at the top of memory: the program's
// own block and a secondary COMMAND /C's (its own parent as well) come
// before the first interpreter's in the chain. The first owner that is its
// own parent names the master; without the INT 20h that starts a PSP, an
// owner is no interpreter, and the first block met is taken as before.
TEST_F(Chain, FirstOwnParentNamesTheMaster) {
  const uint16_t primary = 0x0111, secondary = 0x0200, secondaryBlock = 0x0500, master = 0x0511;
  for (bool signed_ : {true, false}) {
    SetUp();
    ResetMasterEnvironment();
    Block(kFirst, 'M', 0x0008, 0x0F);
    Block(primary - 1, 'M', primary, secondary - 1 - primary - 1);
    Block(secondary - 1, 'M', secondary, kOwnEnvironment - 1 - secondary - 1);
    for (uint16_t psp : {primary, secondary}) {
      if (signed_) Word(psp, 0, 0x20CD);
      Word(psp, 0x16, psp);
    }
    Word(primary, 0x2C, master);
    Word(secondary, 0x2C, secondaryBlock);
    Block(kOwnEnvironment - 1, 'M', kOwnPsp, kOwnPsp - kOwnEnvironment - 1);
    Block(kOwnPsp - 1, 'M', kOwnPsp, secondaryBlock - 1 - kOwnPsp - 1);
    Block(secondaryBlock - 1, 'M', secondary, 0x10);
    Text(secondaryBlock, std::string("WHO=secondary\0\0", 15));
    Block(master - 1, 'Z', primary, 0x10);
    Text(master, std::string("WHO=master\0\0", 12));

    LocateMasterEnvironment();
    EXPECT_EQ(MasterSegment, signed_ ? master : secondaryBlock);
    EXPECT_EQ(Who(), signed_ ? "master" : "secondary");
    EXPECT_EQ(OwnerOf(kOwnEnvironment), 0);  // released
  }
}

// Chains that never reach the program's block: sizes that run past the end
// of memory or past segment FFFFh, owners outside memory, a list of lists at
// the edge. Each walk ends, reads nothing outside, and adopts nothing.
TEST_F(Chain, DamagedChainsEndWithoutAMaster) {
  const struct {
    const char* what;
    uint16_t secondSize;
    uint16_t secondOwner;
  } cases[] = {
      {"past conventional memory", 0x9000, 0x0200},
      {"past segment FFFFh", 0xFFF0, 0x0200},
      {"owner outside memory", 0x0010, 0xFFFF},
      {"every block of size 0", 0x0000, 0x0200},
  };
  for (const auto& c : cases) {
    SetUp();
    Block(kFirst, 'M', 0x0008, 0x0F);
    Block(kFirst + 0x10, 'M', c.secondOwner, c.secondSize);
    for (uint16_t s = kFirst + 0x11; s < 0x0300 && c.secondSize == 0; ++s) Block(s, 'M', 0x0200, 0);
    Word(kOwnPsp, 0x2C, 0x8000);  // the program's block is never met
    ResetMasterEnvironment();
    LocateMasterEnvironment();
    EXPECT_EQ(MasterSegment, 0xFFFF) << c.what;
    EXPECT_EQ(ReadMemoryWord(kOwnPsp, 0x2C), 0x8000) << c.what;
  }
  // The list of lists at the very top of the address space.
  SetUp();
  dos.memory.listOfLists = FarAddress{0xFFFF, 0x0000};
  ResetMasterEnvironment();
  LocateMasterEnvironment();
  EXPECT_EQ(MasterSegment, 0xFFFF);
}

// On the memory the platform builds, the interpreter's block is the master.
TEST(BuiltMemory, MasterIsTheInterpretersBlock) {
  FakePlatform dos;
  dos.Prepare({0, 0});
  LocateMasterEnvironment();
  EXPECT_EQ(MasterSegment, dos.memory.interpreterEnvironment);
  EXPECT_EQ(ReadMemoryWord(dos.memory.ownPsp, 0x2C), MasterSegment);
  EXPECT_EQ(ReadMemoryWord(static_cast<uint16_t>(dos.memory.ownEnvironment - 1), 1), 0);
}

}  // namespace

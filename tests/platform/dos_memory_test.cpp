#include "platform/dos_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using Entries = std::vector<std::string>;

uint32_t BlockBytes(DosMemory& memory, uint16_t segment) {
  uint8_t* control = DosMemoryAt(memory, static_cast<uint16_t>(segment - 1), 0, 16);
  return static_cast<uint32_t>(control[3] | control[4] << 8) * 16;
}

uint32_t ListBytes(const Entries& entries) {
  uint32_t bytes = 1;
  for (const std::string& e : entries) bytes += static_cast<uint32_t>(e.size()) + 1;
  return bytes;
}

// The program's own block: a copy of the list, the empty entry, the count
// word 1 and the program path.
TEST(DosMemory, OwnBlockEndsWithThePath) {
  DosMemory memory;
  BuildDosMemory(memory, {"COMSPEC=/bin/sh", "A=1"}, 1024, "/x/prog");
  std::string expected("COMSPEC=/bin/sh\0A=1\0\0\x01\0/x/prog\0", 30);
  uint8_t* own = DosMemoryAt(memory, memory.ownEnvironment, 0, 30);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(own), 30), expected);
  EXPECT_EQ(DosMemoryAt(memory, memory.ownPsp, 0x2C, 2)[0] |
                DosMemoryAt(memory, memory.ownPsp, 0x2D, 1)[0] << 8,
            memory.ownEnvironment);
}

// Whatever does not fit into the 32,768-byte block is kept, in order, for
// children; COMSPEC is claimed first, a COMSPEC too long for any block
// overflows like the rest.
TEST(DosMemory, EnvironmentLargerThanTheBlockLosesNothing) {
  Entries many;
  for (int i = 0; i < 5000; ++i) many.push_back("NAME" + std::to_string(i) + "=some value");
  const struct {
    Entries host;
    uint16_t room;
  } cases[] = {
      {{"BIG=" + std::string(31000, 'b'), "SMALL=s", "COMSPEC=/bin/zsh"}, 1024},
      {{"A=" + std::string(20000, 'a'), "B=" + std::string(20000, 'b'), "C=c"}, 0},
      {{"COMSPEC=" + std::string(40000, 'c'), "X=x"}, 1024},
      {many, 1024},
      {{"VISIBLE=yes"}, 32767},
      {{"VISIBLE=yes"}, 65535},
  };
  for (const auto& c : cases) {
    DosMemory memory;
    BuildDosMemory(memory, c.host, c.room, "/x/prog");
    Entries inBlock = EnvironmentEntries(memory, memory.interpreterEnvironment);
    EXPECT_LE(BlockBytes(memory, memory.interpreterEnvironment), 32768u);
    EXPECT_LE(ListBytes(inBlock), 32768u);
    for (const std::string& entry : c.host) {
      bool kept = std::count(inBlock.begin(), inBlock.end(), entry) +
                      std::count(memory.overflow.begin(), memory.overflow.end(), entry) ==
                  1;
      EXPECT_TRUE(kept) << entry.substr(0, 20);
    }
  }
}

// The host builds from its `environ`, the test double from texts: the same
// entries make the same memory either way.
TEST(DosMemory, BothFormsOfTheHostEntriesBuildTheSameMemory) {
  const Entries cases[] = {
      {"PATH=/bin", "HOME=/h"},
      {"COMSPEC=/bin/zsh", "", "NOT A VARIABLE", "A=1", "COMSPEC=/bin/sh"},
      {"BIG=" + std::string(31000, 'b'), "SMALL=s", "COMSPEC=/bin/dash"},
      {"COMSPEC=" + std::string(40000, 'c'), "X=x"},
  };
  for (const Entries& host : cases) {
    std::vector<const char*> pointers;
    for (const std::string& entry : host) pointers.push_back(entry.c_str());
    pointers.push_back(nullptr);
    DosMemory texts, list;
    BuildDosMemory(texts, host, 1024, "/x/prog");
    BuildDosMemory(list, pointers.data(), 1024, "/x/prog");
    EXPECT_TRUE(texts.bytes == list.bytes) << host[0].substr(0, 20);
    EXPECT_EQ(texts.overflow, list.overflow);
    EXPECT_EQ(texts.masterAtStart, list.masterAtStart);
  }
}

// Memory given back is all zero again for the next taker, and the copy for
// the export is left out when nothing will be exported.
TEST(DosMemory, StartsZeroedAndKeepsTheStartCopyOnlyWhenAsked) {
  auto first = std::make_unique<DosMemory>();
  std::fill(first->bytes.begin(), first->bytes.end(), 0xAA);
  first.reset();
  DosMemory memory;
  EXPECT_TRUE(
      std::all_of(memory.bytes.begin(), memory.bytes.end(), [](uint8_t b) { return b == 0; }));
  memory.keepMasterAtStart = false;
  BuildDosMemory(memory, {"A=1"}, 100, "/p");
  EXPECT_TRUE(memory.masterAtStart.empty());
  memory.keepMasterAtStart = true;
  BuildDosMemory(memory, {"A=1"}, 100, "/p");
  EXPECT_EQ(memory.masterAtStart.size(), BlockBytes(memory, memory.interpreterEnvironment));
}

TEST(DosMemory, AccessOutsideConventionalMemoryIsRefused) {
  DosMemory memory;
  EXPECT_NE(DosMemoryAt(memory, 0x9FFF, 0x000F, 1), nullptr);
  EXPECT_EQ(DosMemoryAt(memory, 0x9FFF, 0x000F, 2), nullptr);
  EXPECT_EQ(DosMemoryAt(memory, 0xFFFF, 0xFFFF, 1), nullptr);
  EXPECT_EQ(DosMemoryAt(memory, 0xA000, 0, 1), nullptr);
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dos_memory.h"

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

TEST(DosMemory, ComspecIsAddedWhenMissing) {
  DosMemory memory;
  BuildDosMemory(memory, {"PATH=/bin", "HOME=/root"}, 1024, "/x/prog");
  EXPECT_EQ(EnvironmentEntries(memory, memory.interpreterEnvironment),
            (Entries{"PATH=/bin", "HOME=/root", "COMSPEC=/bin/sh"}));
  BuildDosMemory(memory, {"COMSPEC=/bin/bash", "PATH=/bin"}, 1024, "/x/prog");
  EXPECT_EQ(EnvironmentEntries(memory, memory.interpreterEnvironment),
            (Entries{"COMSPEC=/bin/bash", "PATH=/bin"}));
}

TEST(DosMemory, BlockHoldsTheEntriesAndTheRoom) {
  for (uint16_t room : {0, 1, 1024, 5000}) {
    DosMemory memory;
    Entries host{"COMSPEC=/bin/sh", "A=1", "LONGER=some value"};
    BuildDosMemory(memory, host, room, "/x/prog");
    uint32_t size = BlockBytes(memory, memory.interpreterEnvironment);
    EXPECT_GE(size, ListBytes(host) + room) << room;
    EXPECT_LT(size, ListBytes(host) + room + 16) << room;
    EXPECT_EQ(size % 16, 0u);
    EXPECT_EQ(memory.masterAtStart.size(), size);
  }
}

// The program's own block: a copy of the list, the empty entry, the count
// word 1 and the program path.
TEST(DosMemory, OwnBlockEndsWithThePath) {
  DosMemory memory;
  BuildDosMemory(memory, {"COMSPEC=/bin/sh", "A=1"}, 1024, "/x/prog");
  std::string expected("COMSPEC=/bin/sh\0A=1\0\0\x01\0/x/prog\0", 30);
  uint8_t* own = DosMemoryAt(memory, memory.ownEnvironment, 0, 30);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(own), 30), expected);
  EXPECT_EQ(DosMemoryAt(memory, memory.ownPsp, 0x2C, 2)[0] | DosMemoryAt(memory, memory.ownPsp, 0x2D, 1)[0] << 8,
            memory.ownEnvironment);
}

// Whatever does not fit into the 32,768-byte block is kept, in order, for
// children; COMSPEC is claimed first, a COMSPEC too long for any block
// overflows like the rest.
TEST(DosMemory, EnvironmentLargerThanTheBlockLosesNothing) {
  const struct {
    Entries host;
    uint16_t room;
  } cases[] = {
      {{"BIG=" + std::string(31000, 'b'), "SMALL=s", "COMSPEC=/bin/zsh"}, 1024},
      {{"A=" + std::string(20000, 'a'), "B=" + std::string(20000, 'b'), "C=c"}, 0},
      {{"COMSPEC=" + std::string(40000, 'c'), "X=x"}, 1024},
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

TEST(DosMemory, RoomDecidesWhatFits) {
  // 32,005 bytes with its NUL: past the block beside 1,024 bytes of room.
  Entries host{"BIG=" + std::string(32000, 'b'), "SMALL=s"};
  DosMemory memory;
  BuildDosMemory(memory, host, 1024, "/x/prog");
  EXPECT_TRUE(memory.overflow == Entries{host[0]});
  BuildDosMemory(memory, host, 0, "/x/prog");
  EXPECT_TRUE(memory.overflow.empty());
  BuildDosMemory(memory, host, 32767, "/x/prog");
  EXPECT_TRUE(memory.overflow == host);
}

TEST(DosMemory, AccessOutsideConventionalMemoryIsRefused) {
  DosMemory memory;
  EXPECT_NE(DosMemoryAt(memory, 0x9FFF, 0x000F, 1), nullptr);
  EXPECT_EQ(DosMemoryAt(memory, 0x9FFF, 0x000F, 2), nullptr);
  EXPECT_EQ(DosMemoryAt(memory, 0xFFFF, 0xFFFF, 1), nullptr);
  EXPECT_EQ(DosMemoryAt(memory, 0xA000, 0, 1), nullptr);
}

}  // namespace

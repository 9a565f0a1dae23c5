/*
 * Checks how a host's variable list becomes a DOS environment block: which entries go in, how much
 * free room follows them, and what is set aside in the overflow list. Some tests call
 * BuildDosMemory and inspect the resulting DosMemory; others run small byte images through
 * FakePlatform or the real program and judge by the printed text. The helpers give the two sizes
 * being compared, the allocated block and the bytes its entries occupy.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos_memory.h"
#include "platform/fake_platform.h"
#include "tests/support/image_bytes.h"
#include "tests/support/run_program.h"

namespace {

// The size is read from the control block one paragraph below the segment: a little-endian count
// of 16-byte paragraphs at offsets 3 and 4. A count of 0x0800 gives 32,768, which still fits the
// 16-bit result.
uint16_t BlockSize(DosMemory& memory, uint16_t segment) {
  const uint8_t* control = DosMemoryAt(memory, static_cast<uint16_t>(segment - 1), 0, 16);
  return static_cast<uint16_t>((control[3] | control[4] << 8) * 16);
}

// Counts one byte for the empty entry that ends the list, then each entry with its NUL: PATH=/bin
// and COMSPEC=/bin/sh take 1 + 10 + 16 = 27.
size_t ListBytes(const std::vector<std::string>& entries) {
  size_t bytes = 1;
  for (const std::string& entry : entries) bytes += entry.size() + 1;
  return bytes;
}

}  // namespace

TEST(EnvironmentRoom, ComspecIsAddedOnlyWhenMissing) {
  DosMemory memory;
  BuildDosMemory(memory, {"PATH=/bin", "HOME=/h"}, 1024, "/p");
  EXPECT_EQ(EnvironmentEntries(memory, memory.interpreterEnvironment),
            (std::vector<std::string>{"PATH=/bin", "HOME=/h", "COMSPEC=/bin/sh"}));
  BuildDosMemory(memory, {"COMSPEC=/bin/bash", "PATH=/bin"}, 1024, "/p");
  EXPECT_EQ(EnvironmentEntries(memory, memory.interpreterEnvironment),
            (std::vector<std::string>{"COMSPEC=/bin/bash", "PATH=/bin"}));
}

// The room follows the list, rounded up to whole paragraphs.
TEST(EnvironmentRoom, RoomFollowsTheList) {
  // For the 27-byte list built here, room 0 gives a 32-byte block and room 33 gives 64, which is
  // 60 rounded up.
  for (uint16_t room : {0, 33, 1024, 5000}) {
    DosMemory memory;
    BuildDosMemory(memory, {"PATH=/bin"}, room, "/p");
    size_t list = ListBytes(EnvironmentEntries(memory, memory.interpreterEnvironment));
    uint16_t size = BlockSize(memory, memory.interpreterEnvironment);
    EXPECT_GE(size, list + room);
    EXPECT_LT(size, list + room + 16);
    EXPECT_EQ(memory.masterAtStart.size(), size);
  }
}

// At most 32,768 bytes: what does not fit stays out of the block but is kept
// for the children, in order. The own copy (list, count word, path) stays
// within the same limit, so the program's path survives a full block.
TEST(EnvironmentRoom, BlockHoldsAtMost32768Bytes) {
  std::vector<std::string> host{"COMSPEC=/bin/sh"};
  // These forty entries need over 40,000 bytes with their NULs, so the later ones cannot fit,
  // while the short SMALL after them still can.
  for (int i = 0; i < 40; ++i)
    host.push_back("V" + std::to_string(i) + "=" + std::string(1000, 'x'));
  host.push_back("SMALL=1");
  host.push_back("NOEQUALS");
  FakePlatform dos;
  dos.environment = host;
  dos.environmentRoom = 40;
  dos.programPath = "C:\\" + std::string(100, 'P');
  dos.RunImage(ImageBytes().Echo("[%0]").Echo("[%SMALL%]").End().bytes);
  EXPECT_EQ(dos.standardOutput, "[" + dos.programPath + "]\r\n[1]\r\n");

  DosMemory& memory = dos.memory;
  std::vector<std::string> master = EnvironmentEntries(memory, memory.interpreterEnvironment);
  EXPECT_LE(BlockSize(memory, memory.interpreterEnvironment), 32768);
  EXPECT_LE(BlockSize(memory, memory.ownEnvironment), 32768);
  EXPECT_GE(BlockSize(memory, memory.interpreterEnvironment) - ListBytes(master), 40u);
  EXPECT_EQ(master.size() + memory.overflow.size(), host.size());
  ASSERT_GE(memory.overflow.size(), 2u);
  // The V entries that fit come first; the first that did not leads the rest.
  std::string first = memory.overflow.front().substr(0, memory.overflow.front().find('='));
  // SMALL is the last entry in the block, so the one before it is the last V that fitted; its
  // number must directly precede the first one left out.
  EXPECT_EQ(master[master.size() - 2].substr(0, 1), "V");
  EXPECT_EQ(std::stoi(master[master.size() - 2].substr(1)) + 1, std::stoi(first.substr(1)));
  // Its nine bytes would fit where SMALL did; an entry without an equals sign is kept out of the
  // block whatever its size.
  EXPECT_EQ(memory.overflow.back(), "NOEQUALS");
}

TEST(EnvironmentRoom, ComspecTooLargeForAnyBlockIsKeptAside) {
  DosMemory memory;
  std::string huge = "COMSPEC=" + std::string(40000, 'c');
  BuildDosMemory(memory, {huge, "PATH=/bin"}, 1024, "/p");
  EXPECT_EQ(EnvironmentEntries(memory, memory.interpreterEnvironment),
            (std::vector<std::string>{"PATH=/bin"}));
  EXPECT_EQ(memory.overflow, (std::vector<std::string>{huge}));
}

TEST(EnvironmentRoom, WithoutMasterEnvironmentEveryAssignmentReportsFull) {
  FakePlatform dos;
  // In DOS, 'Z' marks the last block of the memory chain, so writing it at segment 0x100 cuts the
  // chain short there.
  dos.shapeMemory = [](DosMemory& memory) { memory.bytes[0x100 * 16] = 'Z'; };
  ImageBytes image;
  // Even "A=", which only removes a variable, must report full.
  image.Byte(0x0E).Text("A=1").Byte(0x0E).Text("A=").Byte(0x0F).Text("%%B=2").End();
  dos.RunImage(image.bytes);
  EXPECT_EQ(dos.standardOutput,
            "Environment is full\r\nEnvironment is full\r\nEnvironment is full\r\n");
}

// BATRUN_ENV_ROOM sets the free room of the real program's block.
TEST(EnvironmentRoom, RoomComesFromBatrunEnvRoom) {
  std::string dir = testing::TempDir();
  std::string image = dir + "/env_room.img";
  std::vector<uint8_t> bytes = ImageBytes().Byte(0x0E).Text("A=1").Echo("[%A%]").End().bytes;
  std::ofstream(image, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  auto run = [&](const std::string& room) {
    return RunProgram({BATRUN_BINARY, "run", image},
                      {"BATRUN_CONSOLE=headless", "BATRUN_ENV_ROOM=" + room})
        .out;
  };
  // The failed assignment leaves A unset, so %A% expands to nothing.
  EXPECT_EQ(run("0"), "Environment is full\r\n[]\r\n");
  EXPECT_EQ(run("33"), "[1]\r\n");
  EXPECT_EQ(run("junk"), "[1]\r\n");   // the default, 1,024
  EXPECT_EQ(run("99999"), "[1]\r\n");  // cut to the largest block
}

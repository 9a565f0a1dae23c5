// Files written whole or not at all, whatever the length of their name.
#include "platform/host/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/batrun_process.h"

namespace {

// The temporary file beside the target takes the target's name, cut where
// the two would pass the 255 bytes a name may have.
TEST(AtomicFile, NamesOfEveryLengthThatMayBeWritten) {
  TempDirectory temp;
  for (size_t length : {1, 244, 245, 250, 255}) {
    std::string path = temp.work + "/" + std::string(length, 'n');
    std::string error;
    EXPECT_TRUE(WriteFileAtomically(path, "first", 0644, error)) << length << ": " << error;
    EXPECT_TRUE(WriteFileAtomically(path, "second", 0644, error)) << length << ": " << error;
    EXPECT_EQ(ReadWhole(path), "second") << length;
    std::filesystem::remove(path);
    EXPECT_TRUE(std::filesystem::is_empty(temp.work)) << length << ": a temporary file is left";
  }
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(temp.work + "/" + std::string(256, 'n'), "x", 0644, error));
  EXPECT_EQ(error, "File name too long");
}

// The commands that write files, and the screen file, at the longest name.
TEST(AtomicFile, ToolsAndTheScreenFileTakeTheLongestName) {
  TempDirectory temp;
  temp.File("a.bsa", "  Echo \"hi\"\n  End\n");
  std::string longest = temp.work + "/" + std::string(251, 'i');
  std::string batrun = BATRUN_BINARY;
  ASSERT_EQ(RunShell(batrun + " asm " + temp.work + "/a.bsa -o " + longest + ".img"), 0);
  EXPECT_EQ(RunShell(batrun + " pack " + longest + ".img -o " + longest + ".exe"), 0);
  EXPECT_EQ(RunShell("BATRUN_SCREEN=" + longest + ".txt " + batrun + " run " + longest +
                     ".img >/dev/null"),
            0);
  EXPECT_TRUE(std::filesystem::exists(longest + ".txt"));
}

}  // namespace

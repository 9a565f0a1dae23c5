// The asm and disasm commands of the real binary: messages, exit codes and
// output files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/batrun_process.h"

namespace {

// The first source line is good and the second is not, so writing the image line by line would
// leave a partial new.img or overwrite the "old" in old.img.
TEST(AsmCommand, AnErrorLeavesNoImageAndAnOldOneUntouched) {
  TempDirectory dir;
  dir.File("bad.bsa", "  Echo \"fine\"\n  Ecko \"typo\"\n");
  dir.File("old.img", "old");
  std::string w = dir.work + "/";
  EXPECT_EQ(RunShell(std::string(BATRUN_BINARY) + " asm " + w + "bad.bsa -o " + w + "new.img 2>" +
                     w + "err"),
            1);
  EXPECT_FALSE(std::filesystem::exists(w + "new.img"));
  EXPECT_EQ(ReadWhole(w + "err"),
            w + "bad.bsa:2:3: unknown instruction 'Ecko' (did you mean 'Echo'?)\n");
  EXPECT_EQ(RunShell(std::string(BATRUN_BINARY) + " asm " + w + "bad.bsa -o " + w +
                     "old.img 2>/dev/null"),
            1);
  EXPECT_EQ(ReadWhole(w + "old.img"), "old");
  EXPECT_EQ(
      RunShell(std::string(BATRUN_BINARY) + " run " + w + "bad.bsa >" + w + "out 2>/dev/null"), 1);
  EXPECT_EQ(ReadWhole(w + "out"), "");
}

TEST(AsmCommand, AsmThenDisasmThenAsmGivesTheSameImage) {
  TempDirectory dir;
  dir.File("menu.bsa",
           "top: Menu 1 1 20 \"Pick\"\n  \"1. Again\" top\n  \"2. Out\" out\nEndMenu\nout: End\n");
  std::string w = dir.work + "/", b = BATRUN_BINARY;
  ASSERT_EQ(RunShell(b + " asm " + w + "menu.bsa -o " + w + "a.img"), 0);
  ASSERT_EQ(RunShell(b + " disasm " + w + "a.img >" + w + "again.bsa"), 0);
  ASSERT_EQ(RunShell(b + " asm " + w + "again.bsa -o " + w + "b.img"), 0);
  EXPECT_EQ(ReadWhole(w + "a.img"), ReadWhole(w + "b.img"));
  // ReadWhole gives an empty text for a file it cannot open, so two missing images would compare
  // equal; the size rules that out. It is 1 option byte, 5 for the Menu's numbers and opcode, 5
  // for "Pick", 12 and 10 for the items, 1 for End.
  EXPECT_EQ(ReadWhole(w + "a.img").size(), 34u);
  dir.File("empty.img");
  EXPECT_EQ(RunShell(b + " disasm " + w + "empty.img 2>/dev/null"), 1);
}

}  // namespace

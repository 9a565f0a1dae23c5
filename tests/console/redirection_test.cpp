// Redirection where standard output itself is a file, a full device or a
// closed pipe, which a script test cannot set up; the redirection rules are
// in tests/scripts/console/redirect_*.bsa.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/batrun_process.h"
#include "tests/support/image_bytes.h"

namespace {

// Runs the image in `directory.work` with standard output on `output`,
// opened with `flags` as a parent's redirection leaves it.
int RunWithOutput(const TempDirectory& directory, const std::vector<uint8_t>& image,
                  const std::string& output, int flags = O_WRONLY | O_CREAT | O_APPEND) {
  ProgramRun run = BatrunOnImage(directory, image);
  run.outputFile = output;
  run.outputFlags = flags;
  run.ownSession = true;
  return RunProgram(run).exitCode;
}

TEST(Redirect, BeepGoesIntoParentsFile) {
  TempDirectory directory;
  std::string parent = directory.work + "/parent.txt";
  ASSERT_EQ(
      RunWithOutput(directory, ImageBytes().Byte(0x01).Echo("b>BELL.TXT").End().bytes, parent), 0);
  EXPECT_EQ(ReadWhole(parent), "\x07");
}

// After a redirection standard output is attached again in the append
// manner: a file it names loses the end-of-file mark at its end.
TEST(Redirect, StandardOutputFileLosesEndMarkOnReattach) {
  TempDirectory directory;
  directory.File("parent.txt", "old\x1a");
  std::string parent = directory.work + "/parent.txt";
  ASSERT_EQ(RunWithOutput(directory, ImageBytes().Echo("a>OUT.TXT").Echo("b").End().bytes, parent,
                          O_RDWR),
            0);
  EXPECT_EQ(ReadWhole(parent), "oldb\r\n");
}

// Standard output's file written to by name as well, while standard output
// is open without O_APPEND: every line lands after the ones before it, in
// the order written, whichever way it went (a file created by name empties
// it first).
TEST(Redirect, StandardOutputFileWrittenByNameKeepsTheOrder) {
  struct Case {
    std::vector<const char*> lines;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {{"1", "2>>OUT.TXT", "3", "4>>OTHER.TXT", "5>>OUT.TXT", "6"}, "1\r\n2\r\n3\r\n5\r\n6\r\n"},
      {{"1", "2>>LINK.TXT", "3"}, "1\r\n2\r\n3\r\n"},  // the same file by another name
      {{"1", "2>>OTHER.TXT", "3>OUT.TXT", "4"}, "3\r\n4\r\n"},
      {{"1", "2>OTHER.TXT", "3>>OUT.TXT", "4>>OTHER.TXT", "5"}, "1\r\n3\r\n5\r\n"},
  };
  for (const Case& test : cases) {
    TempDirectory directory;
    std::string parent = directory.work + "/OUT.TXT";
    directory.File("OUT.TXT", "");
    directory.File("OTHER.TXT", "");
    ASSERT_EQ(link(parent.c_str(), (directory.work + "/LINK.TXT").c_str()), 0);
    ImageBytes image;
    for (const char* line : test.lines) image.Echo(line);
    ASSERT_EQ(RunWithOutput(directory, image.End().bytes, parent, O_WRONLY | O_TRUNC), 0);
    EXPECT_EQ(ReadWhole(parent), test.expected) << test.lines[1];
  }
}

// With the console started (a screen file asked for), lines to a readable
// standard output file go by the console's way: the reattach still finds
// their end, and the next line lands after them.
TEST(Redirect, StandardOutputFileKeepsLinesAfterConsoleStart) {
  TempDirectory directory;
  directory.File("parent.txt", "old\x1a");
  std::string parent = directory.work + "/parent.txt";
  ProgramRun run = BatrunOnImage(directory, ImageBytes().Echo("a>").Echo("b").End().bytes, {},
                                 {"BATRUN_SCREEN=" + directory.root + "/screen.txt"});
  run.outputFile = parent;
  run.outputFlags = O_RDWR;
  run.ownSession = true;
  ASSERT_EQ(RunProgram(run).exitCode, 0);
  EXPECT_EQ(ReadWhole(parent), "olda\r\nb\r\n");
}

// Writes that fail are lost; the script goes on and later files are whole.
TEST(Redirect, FullDeviceLosesTextQuietly) {
  TempDirectory directory;
  ImageBytes image;
  for (int i = 0; i < 50; ++i) image.Echo("lost text that does not fit");
  image.Echo(">").Echo("kept>OUT.TXT").Byte(0x15).Byte(7);
  ASSERT_EQ(RunWithOutput(directory, image.bytes, "/dev/full"), 7);
  EXPECT_EQ(ReadWhole(directory.work + "/OUT.TXT"), "kept\r\n");
}

// A reader that has gone away does not end the program either.
TEST(Redirect, ClosedPipeLosesTextQuietly) {
  TempDirectory directory;
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  close(pipeEnds[0]);
  ImageBytes image;
  image.Echo("into nowhere").Echo("kept>OUT.TXT").Byte(0x15).Byte(3);
  EXPECT_EQ(RunWithOutput(directory, image.bytes, "/proc/self/fd/" + std::to_string(pipeEnds[1])),
            3);
  close(pipeEnds[1]);
  EXPECT_EQ(ReadWhole(directory.work + "/OUT.TXT"), "kept\r\n");
}

}  // namespace

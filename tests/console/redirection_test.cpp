// Messages redirected to files, checked byte for byte on the real program.
#include <gtest/gtest.h>

#include <string>

#include "tests/console/process_fixture.h"
#include "tests/support/image_bytes.h"

namespace {

std::string Repeat(char c, size_t n) {
  return std::string(n, c);
}

struct RedirectCase {
  const char* name;
  std::string message;
  std::string existingName;  // a file present before the run ("" for none)
  std::string existingBytes;
  std::string standardOutput;
  std::string fileName;  // the file checked after the run ("" for none)
  std::string fileBytes;
};

class Redirect : public testing::TestWithParam<RedirectCase> {};

TEST_P(Redirect, WritesExactBytes) {
  const RedirectCase& c = GetParam();
  ScriptProcess run;
  if (!c.existingName.empty()) run.WriteFile(c.existingName, c.existingBytes);
  ASSERT_EQ(run.Run(ImageBytes().Echo(c.message).End().bytes), 0);
  EXPECT_EQ(run.standardOutput, c.standardOutput);
  if (!c.fileName.empty()) {
    ASSERT_TRUE(run.Exists(c.fileName));
    EXPECT_EQ(run.ReadFile(c.fileName), c.fileBytes);
  }
}

const std::string kLong67 = Repeat('n', 67);

INSTANTIATE_TEST_SUITE_P(
    Echo, Redirect,
    testing::Values(
        RedirectCase{"CreateKeepsBlankBeforeMark", "Done >OUT.TXT", "OUT.TXT", "old contents", "",
                     "OUT.TXT", "Done \r\n"},
        RedirectCase{"AppendRemovesEndMark", "Saved>>LOG.TXT", "LOG.TXT", "old\r\n\x1a", "",
                     "LOG.TXT", "old\r\nSaved\r\n"},
        RedirectCase{"AppendCutsAtFirstMarkInTail", "Saved>>LOG.TXT", "LOG.TXT", "x\x1ay\x1az", "",
                     "LOG.TXT", "xSaved\r\n"},
        RedirectCase{"AppendKeepsMarkBeforeLastBlock", "S>>LOG.TXT", "LOG.TXT",
                     "a\x1a" + Repeat('b', 128), "", "LOG.TXT",
                     "a\x1a" + Repeat('b', 128) + "S\r\n"},
        RedirectCase{"AppendFindsMarkAtStartOfLastBlock", "S>>LOG.TXT", "LOG.TXT",
                     "a\x1a" + Repeat('b', 126), "", "LOG.TXT", "aS\r\n"},
        RedirectCase{"OnlyFirstMarkSplits", "a>b>c", "", "", "", "b>c", "a\r\n"},
        RedirectCase{"TrailingBlanksLeaveName", "x>OUT.TXT   ", "", "", "", "OUT.TXT", "x\r\n"},
        RedirectCase{"TargetCutTo67", "x>" + kLong67 + "TAIL", "", "", "", kLong67, "x\r\n"},
        RedirectCase{"CutBeforeBlanksRemoved", "x>" + Repeat('n', 60) + "       TAIL", "", "", "",
                     Repeat('n', 60), "x\r\n"},
        RedirectCase{"AppendTargetHolds66", "x>>" + Repeat('m', 66) + "Z", Repeat('m', 66), "", "",
                     Repeat('m', 66), "x\r\n"},
        RedirectCase{"EscapeStartGetsNoLineEnd", "\x1b[1mX>OUT.TXT", "", "", "", "OUT.TXT",
                     "\x1b[1mX"},
        RedirectCase{"LoneMarkIsEmptyLine", ">", "", "", "\r\n", "", ""},
        RedirectCase{"BlankTargetIsStandardOutput", "hi>>   ", "", "", "hi\r\n", "", ""},
        RedirectCase{"MissingDirectoryStaysOnOutput", "x>NODIR/OUT.TXT", "", "", "x\r\n", "", ""},
        RedirectCase{"NulSwallowsTheMessage", "gone>nul", "", "", "", "", ""},
        RedirectCase{"NulWithExtensionAndAppend", "gone>>NUL.TXT", "", "", "", "", ""}),
    [](const testing::TestParamInfo<RedirectCase>& info) { return info.param.name; });

TEST(Redirect, AppendNeverCreates) {
  ScriptProcess run;
  ASSERT_EQ(run.Run(ImageBytes().Echo("Saved>>LOG.TXT").End().bytes), 0);
  EXPECT_EQ(run.standardOutput, "Saved\r\n");
  EXPECT_FALSE(run.Exists("LOG.TXT"));
}

TEST(Redirect, DeviceNamesMakeNoFiles) {
  ScriptProcess run;
  ASSERT_EQ(run.Run(ImageBytes().Echo("a>NUL").Echo("b>>nul").Echo("c>PRN").End().bytes), 0);
  EXPECT_EQ(run.standardOutput, "c\r\n");  // no printer: the message stays on standard output
  EXPECT_FALSE(run.Exists("NUL"));
  EXPECT_FALSE(run.Exists("nul"));
  EXPECT_FALSE(run.Exists("PRN"));
}

TEST(Redirect, LastsOneInstruction) {
  ScriptProcess run;
  ASSERT_EQ(
      run.Run(ImageBytes().Echo("one>OUT.TXT").Echo("two").Echo("three>>OUT.TXT").End().bytes), 0);
  EXPECT_EQ(run.standardOutput, "two\r\n");
  EXPECT_EQ(run.ReadFile("OUT.TXT"), "one\r\nthree\r\n");
}

TEST(Redirect, MarkFromParameterRedirects) {
  ScriptProcess run;
  run.arguments = {">OUT.TXT"};
  ASSERT_EQ(run.Run(ImageBytes().Echo("x%1").End().bytes), 0);
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_EQ(run.ReadFile("OUT.TXT"), "x\r\n");
}

TEST(Redirect, PauseWritesPromptAndLineEndIntoFile) {
  ScriptProcess run;
  run.keys = "k";
  ASSERT_EQ(run.Run(ImageBytes().Byte(0x0C).Text(">LOG.TXT").Echo("after").End().bytes), 0);
  EXPECT_EQ(run.ReadFile("LOG.TXT"), "Press any key...\r\n");
  EXPECT_EQ(run.standardOutput, "after\r\n");
}

TEST(Redirect, PromptsAreNeverRedirected) {
  ScriptProcess run;
  run.keys = "k";
  ASSERT_EQ(run.Run(ImageBytes().Byte(0x11).Text("Key>K.TXT ").Byte('A').Byte(0).End().bytes), 0);
  EXPECT_EQ(run.standardOutput, "Key>K.TXT k\r\n");
  EXPECT_FALSE(run.Exists("K.TXT"));
}

TEST(Redirect, BeepGoesIntoParentsFile) {
  ScriptProcess run;
  run.standardOutputPath = (run.directory / "parent.txt").string();
  ASSERT_EQ(run.Run(ImageBytes().Byte(0x01).Echo("b>BELL.TXT").End().bytes), 0);
  EXPECT_EQ(run.ReadFile("parent.txt"), "\x07");
}

// After a redirection standard output is attached again in the append
// manner: a file it names loses the end-of-file mark at its end.
TEST(Redirect, StandardOutputFileLosesEndMarkOnReattach) {
  ScriptProcess run;
  run.WriteFile("parent.txt", "old\x1a");
  run.standardOutputPath = (run.directory / "parent.txt").string();
  run.standardOutputReadWrite = true;
  ASSERT_EQ(run.Run(ImageBytes().Echo("a>OUT.TXT").Echo("b").End().bytes), 0);
  EXPECT_EQ(run.ReadFile("parent.txt"), "oldb\r\n");
}

// Writes that fail are lost; the script goes on and later files are whole.
TEST(Redirect, FullDeviceLosesTextQuietly) {
  ScriptProcess run;
  run.standardOutputPath = "/dev/full";
  ImageBytes image;
  for (int i = 0; i < 50; ++i) image.Echo("lost text that does not fit");
  image.Echo(">").Echo("kept>OUT.TXT").Byte(0x15).Byte(7);
  ASSERT_EQ(run.Run(image.bytes), 7);
  EXPECT_EQ(run.ReadFile("OUT.TXT"), "kept\r\n");
}

// A reader that has gone away does not end the program either.
TEST(Redirect, ClosedPipeLosesTextQuietly) {
  ScriptProcess run;
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  close(pipeEnds[0]);
  run.standardOutputPath = "/proc/self/fd/" + std::to_string(pipeEnds[1]);
  ImageBytes image;
  image.Echo("into nowhere").Echo("kept>OUT.TXT").Byte(0x15).Byte(3);
  EXPECT_EQ(run.Run(image.bytes), 3);
  close(pipeEnds[1]);
  EXPECT_EQ(run.ReadFile("OUT.TXT"), "kept\r\n");
}

}  // namespace

// Run with real programs, through the batrun binary, where a script test
// cannot show it: an environment too large for the master block.
#include <gtest/gtest.h>

#include "tests/commands/run_images.h"
#include "tests/support/batrun_process.h"
#include "tests/support/emulator.h"
#include "tools/assembler.h"

namespace {

void Program(const TempDirectory& directory, const std::string& name, const std::string& script) {
  directory.File(name, "#!/bin/sh\n" + script + "\n");
  chmod((directory.work + "/" + name).c_str(), 0755);
}

TEST(RunOnHost, ChildrenReceiveTheHostVariablesThatDidNotFit) {
  TempDirectory directory;
  Program(directory, "show", "echo \"$FOO\" \"${#BIG}\"");
  ImageBytes image;
  RunLine(image, "show");
  ProcessResult result =
      RunBatrun(directory, image.End().bytes, {},
                {"PATH=.", "FOO=bar", "BATRUN_ENV_ROOM=0", "BIG=" + std::string(40000, 'b')});
  EXPECT_EQ(result.standardOutput, "bar 40000\n");
}

}  // namespace

std::vector<uint8_t> Assembled(const std::string& source) {
  std::vector<uint8_t> image;
  std::vector<std::string> messages;
  EXPECT_TRUE(Assemble(source, "t.bsa", image, messages)) << messages[0];
  return image;
}

std::vector<std::string> LinesOf(const std::string& text, const std::vector<std::string>& starts) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (const std::string& start : starts)
      if (line.rfind(start, 0) == 0) lines.push_back(line);
  }
  return lines;
}

// Only a program calling execve itself gives a name twice. The first is the
// variable everywhere: for the script, for its children (with what Set
// made of it), in the export; later ones are dropped, in the block or among
// the host variables that did not fit. An entry without "=" still reaches
// the children, and a host variable that did not fit reaches them once,
// with the script's value when the script sets it.
TEST(RunOnHost, ANameGivenTwiceIsOneVariableTheFirst) {
  SKIP_UNDER_EMULATOR("qemu-user hands batrun its environment with each name once, reordered");
  TempDirectory directory;
  ProgramRun run = BatrunOnImage(directory, Assembled(R"(
    Echo "A=%A%"
    Set "A=new"
    Echo "A=%A%"
    Set "D=mine"
    Run "env"
    End
)"));
  // The filler leaves the block too little room for the long B and C.
  std::string longB = "B=" + std::string(300, 'b'), longC = "C=" + std::string(300, 'c'),
              longD = "D=" + std::string(300, 'd');
  std::string exportFile = directory.root + "/export";
  run.environment.insert(
      run.environment.end(),
      {"BATRUN_ENV_FILE=" + exportFile, "A=first", "A=second", "B=block", "BATRUN_ENV_ROOM=100",
       "F=" + std::string(32400, 'f'), longB, longC, "C=again", longD, "NOT A VARIABLE"});
  run.outputFile = directory.root + "/out";
  ProgramResult ran = RunProgram(run);
  EXPECT_EQ(ran.exitCode, 0) << ran.err;
  std::string out = ReadWhole(run.outputFile);
  EXPECT_EQ(LinesOf(out, {"A=", "B=", "C=", "D=", "NOT"}),
            (std::vector<std::string>{"A=first", "A=new", "B=block", "A=new", "D=mine", longC,
                                      "NOT A VARIABLE"}));
  EXPECT_EQ(ReadWhole(exportFile), "export A='new'\nexport D='mine'\n");
}

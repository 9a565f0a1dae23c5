// Run with real programs, through the batrun binary, where a script test
// cannot show it: standard output as a pipe, and an environment too large
// for the master block.
#include <gtest/gtest.h>

#include "tests/commands/run_images.h"
#include "tests/support/batrun_process.h"

namespace {

void Program(const TempDirectory& directory, const std::string& name, const std::string& script) {
  directory.File(name, "#!/bin/sh\n" + script + "\n");
  chmod((directory.work + "/" + name).c_str(), 0755);
}

TEST(RunOnHost, ScriptOutputComesBeforeTheChildsInAPipe) {
  TempDirectory directory;
  Program(directory, "child", "echo child");
  ImageBytes image;
  image.Echo("before");
  RunLine(image, "child");
  image.Echo("after");
  std::string imagePath = directory.root + "/image.bin";
  std::ofstream(imagePath, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.End().bytes.data()),
             static_cast<std::streamsize>(image.bytes.size()));
  std::string output = RunProgram({BATRUN_BINARY, "run", imagePath},
                                  {"PATH=.", "BATRUN_CONSOLE=headless"}, directory.work)
                           .out;
  EXPECT_EQ(output, "before\r\nchild\nafter\r\n");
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

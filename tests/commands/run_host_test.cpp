// Run with real programs, through the batrun binary, where a script test
// cannot show it: an environment too large for the master block.
#include <gtest/gtest.h>

#include "tests/commands/run_images.h"
#include "tests/support/batrun_process.h"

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

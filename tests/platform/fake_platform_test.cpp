// The double's small disk and program table, which the image fuzzer uses to
// reach ForFiles bodies, nested searches and program starts.
#include "platform/fake_platform.h"

#include <gtest/gtest.h>

#include "tools/assembler.h"

namespace {

TEST(FakePlatform, FilesAndProgramsReachBodiesAndChildren) {
  std::vector<uint8_t> image;
  std::vector<std::string> messages;
  // The raw string passes doubled backslashes through to the assembler, which reads each pair as
  // one.
  ASSERT_TRUE(Assemble(R"(
    ForFiles F "C:\\DATA\\*.TXT"
      Echo "%%F"
      ForFiles G "C:\\DATA\\SUB\\*.*"
        Echo "  %%G"
      EndFor
    EndFor
    If exist "DATA\\SUB" Echo "dir"
    Run "EDIT X"
    If errorlevel 3 If not errorlevel 4 Echo "three"
    Echo "[%CHILD%]"
    End
)",
                       "t.bsa", image, messages));
  FakePlatform dos;
  dos.environment = {"PATH=C:\\DOS", "COMSPEC=C:\\COMMAND.COM"};
  // Only A.TXT and B.TXT match the outer search; SUB exists merely because a file's path runs
  // through it.
  dos.files = {"C:\\DATA\\A.TXT", "C:\\DATA\\B.TXT", "C:\\DATA\\C.BAT", "C:\\DATA\\SUB\\D.TXT",
               "C:\\DOS\\EDIT.COM"};
  // The program exits with 3 and leaves CHILD set for the script. As errorlevel N means N or
  // higher, passing 3 but not 4 pins the code.
  dos.programs["C:\\DOS\\EDIT.COM"] = FakePlatform::Program{3, "CHILD=was here"};
  EXPECT_EQ(dos.RunImage(image), 0);
  EXPECT_EQ(dos.standardOutput,
            "C:\\DATA\\A.TXT\r\n  C:\\DATA\\SUB\\D.TXT\r\nC:\\DATA\\B.TXT\r\n  "
            "C:\\DATA\\SUB\\D.TXT\r\ndir\r\nthree\r\n[was here]\r\n");
  // The bare name EDIT was resolved through PATH to the full .COM path.
  EXPECT_EQ(dos.executed, (std::vector<std::string>{"C:\\DOS\\EDIT.COM", "X"}));
}

}  // namespace

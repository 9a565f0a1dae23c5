#include "tools/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// A bare argv[0] is found through PATH as the shell found it: never as a
// file of that name in the current directory that is no program.
TEST(ProgramFileFromArgv0, FollowsPathNotTheCurrentDirectory) {
  fs::path dir = fs::temp_directory_path() / ("batrun-argv0-" + std::to_string(getpid()));
  fs::create_directories(dir / "bin");
  fs::create_directories(dir / "other");
  auto make = [](const fs::path& file, mode_t mode) {
    std::ofstream(file) << "x";
    chmod(file.c_str(), mode);
  };
  make(dir / "prog", 0644);  // in the current directory, not executable
  make(dir / "other" / "prog", 0644);
  make(dir / "bin" / "prog", 0755);
  fs::path was = fs::current_path();
  fs::current_path(dir);
  std::string bin = (dir / "bin").string(), other = (dir / "other").string();
  EXPECT_EQ(ProgramFileFromArgv0("prog", (other + ":" + bin).c_str()),
            (dir / "bin" / "prog").string());
  EXPECT_EQ(ProgramFileFromArgv0("prog", other.c_str()), "");
  EXPECT_EQ(ProgramFileFromArgv0("./prog", other.c_str()), (dir / "prog").string());
  EXPECT_EQ(ProgramFileFromArgv0("prog", (other + "::").c_str()), "") << "./prog is no program";
  fs::current_path(was);
  fs::remove_all(dir);
}

}  // namespace

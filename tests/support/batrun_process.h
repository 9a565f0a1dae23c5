// Runs the real batrun binary on an image in a temporary directory, for tests
// that need real files.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fake_platform.h"
#include "tests/support/emulator.h"
#include "tests/support/run_program.h"

// A fresh directory (canonical path) with a `work` directory inside, removed
// with everything in it at the end.
struct TempDirectory {
  std::string root;
  std::string work;

  TempDirectory() {
    char pattern[] = "/tmp/batrun-test-XXXXXX";
    char* made = mkdtemp(pattern);
    char resolved[PATH_MAX];
    root = made != nullptr && realpath(made, resolved) != nullptr ? resolved : "";
    work = root + "/work";
    std::filesystem::create_directory(work);
  }
  ~TempDirectory() {
    std::error_code ignored;
    if (!root.empty()) std::filesystem::remove_all(root, ignored);
  }

  // A file under `work`, its directories made as needed.
  void File(const std::string& name, const std::string& content = "") const {
    std::filesystem::path path = std::filesystem::path(work) / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }
  void Directory(const std::string& name) const {
    std::filesystem::create_directories(std::filesystem::path(work) / name);
  }
};

struct ProcessResult {
  int exitCode = -1;
  std::string standardOutput;
  std::string standardError;
};

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes the image beside `work` and sets up `batrun run IMAGE ARGUMENTS` in
// `work` with a clean environment (PATH, HOME, headless console, then
// `environment`).
inline ProgramRun BatrunOnImage(const TempDirectory& directory, const std::vector<uint8_t>& image,
                                const std::vector<std::string>& arguments = {},
                                const std::vector<std::string>& environment = {}) {
  if (FakePlatform::imageObserver != nullptr) FakePlatform::imageObserver(image);
  std::string imagePath = directory.root + "/image.bin";
  std::ofstream(imagePath, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()),
             static_cast<std::streamsize>(image.size()));
  ProgramRun run;
  // Started directly (under the emulator, if any), with no shell between
  // that could change the dispositions batrun inherits.
  run.argv = TargetProgram({BATRUN_PROGRAM_FILE, "run", imagePath});
  run.argv.insert(run.argv.end(), arguments.begin(), arguments.end());
  run.environment =
      WithEnvironment({"PATH=/usr/bin:/bin", "HOME=/tmp", "BATRUN_CONSOLE=headless"}, environment);
  run.directory = directory.work;
  return run;
}

// Runs the image as BatrunOnImage sets it up. Standard output goes to a file,
// as a redirected script's.
inline ProcessResult RunBatrun(const TempDirectory& directory, const std::vector<uint8_t>& image,
                               const std::vector<std::string>& arguments = {},
                               const std::vector<std::string>& environment = {}) {
  ProgramRun run = BatrunOnImage(directory, image, arguments, environment);
  run.outputFile = directory.root + "/out";
  ProgramResult ran = RunProgram(run);
  ProcessResult result;
  result.exitCode = ran.exitCode;
  result.standardOutput = ReadWhole(run.outputFile);
  result.standardError = ran.err;
  return result;
}

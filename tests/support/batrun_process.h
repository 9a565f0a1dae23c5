// Runs the real batrun binary on an image in a temporary directory, for tests
// that need real files.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fake_platform.h"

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

// Writes the image beside `work`, then runs `batrun run IMAGE ARGS` in `work`
// with a clean environment (PATH, HOME, headless console, plus `environment`).
inline ProcessResult RunBatrun(const TempDirectory& directory, const std::vector<uint8_t>& image,
                               const std::string& arguments = "",
                               const std::string& environment = "") {
  if (FakePlatform::imageObserver != nullptr) FakePlatform::imageObserver(image);
  std::string imagePath = directory.root + "/image.bin";
  std::ofstream(imagePath, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()),
             static_cast<std::streamsize>(image.size()));
  std::string command = "cd '" + directory.work + "' && env -i PATH=/usr/bin:/bin HOME=/tmp " +
                        "BATRUN_CONSOLE=headless " + environment + " '" BATRUN_BINARY "' run '" +
                        imagePath + "' " + arguments + " >'" + directory.root + "/out' 2>'" +
                        directory.root + "/err' </dev/null";
  ProcessResult result;
  int status = std::system(command.c_str());
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.standardOutput = ReadWhole(directory.root + "/out");
  result.standardError = ReadWhole(directory.root + "/err");
  return result;
}

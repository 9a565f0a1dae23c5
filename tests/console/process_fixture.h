// Runs the real batrun binary on an image in a fresh temporary directory,
// detached from any terminal, with chosen standard input and keys, and
// collects what it leaves: standard output, the exit code and the files.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

struct ScriptProcess {
  std::filesystem::path directory;
  std::string standardInput;
  std::string keys;  // BATRUN_KEYS bytes; also standard input when that is empty
  std::vector<std::string> environment;  // extra NAME=value entries
  std::vector<std::string> arguments;    // %1-%9
  std::string standardOutputPath;        // when set, standard output goes to this file (appended)
  bool standardOutputReadWrite = false;  // that file opened for reading too, at its start
  std::string standardOutput;
  int exitCode = -1;

  ScriptProcess() {
    char pattern[] = "/tmp/batrun-test-XXXXXX";
    directory = mkdtemp(pattern);
  }
  ~ScriptProcess() {
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
  }

  void WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(directory / name, std::ios::binary) << bytes;
  }
  std::string ReadFile(const std::string& name) const {
    std::ifstream in(directory / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(directory / name); }

  int Run(const std::vector<uint8_t>& image) {
    WriteFile(".image", std::string(image.begin(), image.end()));
    WriteFile(".stdin", standardInput.empty() ? keys : standardInput);
    WriteFile(".keys", keys);
    std::string out =
        standardOutputPath.empty() ? (directory / ".stdout").string() : standardOutputPath;
    pid_t child = fork();
    if (child == 0) {
      setsid();  // no controlling terminal: the console cannot reach one
      if (chdir(directory.c_str()) != 0) _exit(127);
      int in = open(".stdin", O_RDONLY);
      int output =
          open(out.c_str(), standardOutputReadWrite ? O_RDWR : O_WRONLY | O_CREAT | O_APPEND, 0644);
      dup2(in, 0);
      dup2(output, 1);
      setenv("BATRUN_CONSOLE", "headless", 1);
      setenv("BATRUN_KEYS", ".keys", 1);
      for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
      std::vector<char*> argv{const_cast<char*>(BATRUN_BINARY), const_cast<char*>("run"),
                              const_cast<char*>(".image")};
      for (std::string& argument : arguments) argv.push_back(argument.data());
      argv.push_back(nullptr);
      execv(BATRUN_BINARY, argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (standardOutputPath.empty()) standardOutput = ReadFile(".stdout");
    return exitCode;
  }
};

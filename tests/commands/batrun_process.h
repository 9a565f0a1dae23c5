// Runs the real batrun binary on an image in a directory, with a given
// environment, and collects its standard output.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Owns a freshly made directory and deletes it with all its contents on destruction, so it must
// outlive every process that runs inside it.
struct TempDirectory {
  std::filesystem::path path;
  TempDirectory() {
    // mkdtemp replaces the six X's in place, so the pattern has to be a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "batrun-run-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempDirectory() { std::filesystem::remove_all(path); }

  // Writes `content` to `relative` (directories created), executable or not.
  std::string Write(const std::string& relative, const std::string& content,
                    bool executable = false) const {
    std::filesystem::path file = path / relative;
    std::filesystem::create_directories(file.parent_path());
    // The unnamed stream closes at the end of this statement, so the content is on disk before the
    // mode is set.
    std::ofstream(file, std::ios::binary) << content;
    chmod(file.c_str(), executable ? 0755 : 0644);
    return file.string();
  }
  std::string Read(const std::string& relative) const {
    std::ifstream in(path / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// A status of -1 is left when the pipe could not be made and no process ran.
struct ProcessResult {
  std::string output;
  int status = -1;  // exit code, or 128 + signal
};

inline ProcessResult RunBatrun(const std::vector<uint8_t>& image, const std::string& directory,
                               std::vector<std::string> environment) {
  std::string imagePath = directory + "/.image";
  std::ofstream(imagePath, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()),
             static_cast<std::streamsize>(image.size()));
  environment.push_back("BATRUN_CONSOLE=headless");
  std::vector<char*> envp;
  // The pointers refer into `environment`, so no entry may be added once this loop has started.
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string binary = BATRUN_BINARY, run = "run";
  char* argv[] = {binary.data(), run.data(), imagePath.data(), nullptr};

  int out[2];
  if (pipe(out) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    if (chdir(directory.c_str()) != 0) _exit(126);
    execve(argv[0], argv, envp.data());
    // Status 127 means the binary could not be started, 126 that the directory could not be
    // entered. _exit leaves the stdio buffers copied from the parent unwritten.
    _exit(127);
  }
  // The parent's write end must go, or the read loop below would never see end of file.
  close(out[1]);
  ProcessResult result;
  char buffer[4096];
  ssize_t n;
  // Output is drained before waitpid: a child that fills the pipe blocks until somebody reads, so
  // waiting first could hang both.
  while ((n = read(out[0], buffer, sizeof buffer)) > 0)
    result.output.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  unlink(imagePath.c_str());
  return result;
}

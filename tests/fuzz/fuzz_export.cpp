// The environment export as a property: any values (NUL-separated in the
// input), written as export statements and sourced by sh, give sh exactly
// those values in its encoding, the removed name unset, and nothing else:
// no output, no error, no command run. sh reads the statements from a pipe,
// so nothing touches the disk.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/environment_export.h"

extern char** environ;

namespace {

std::vector<uint8_t> Block(const std::vector<std::string>& entries) {
  std::vector<uint8_t> block;
  for (const std::string& entry : entries) {
    block.insert(block.end(), entry.begin(), entry.end());
    block.push_back(0);
  }
  block.push_back(0);
  return block;
}

// Runs sh with `script` on its standard input; what it writes to standard
// output and standard error, and its exit status.
int RunShell(const std::string& script, std::string& out) {
  int in[2], back[2];
  if (pipe(in) != 0 || pipe(back) != 0) std::abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, back[1], 1);
  posix_spawn_file_actions_adddup2(&actions, back[1], 2);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, back[0]);
  char sh[] = "/bin/sh", dashS[] = "-s";
  char* argv[] = {sh, dashS, nullptr};
  char path[] = "PATH=/nonexistent";
  char* env[] = {path, nullptr};
  pid_t pid;
  if (posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, env) != 0) std::abort();
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(back[1]);
  // libFuzzer's timer signal interrupts these calls: they are repeated.
  size_t written = 0;
  while (written < script.size()) {
    ssize_t n = write(in[1], script.data() + written, script.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  close(in[1]);
  char buffer[4096];
  for (;;) {
    ssize_t n = read(back[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  close(back[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = [] {
    signal(SIGPIPE, SIG_IGN);  // a shell that ends early fails the write, not the run
    return true;
  }();
  (void)started;
  if (size > 4096) return 0;
  std::vector<std::string> values(1);
  for (size_t i = 0; i < size && values.size() <= 8; ++i) {
    if (data[i] == 0)
      values.emplace_back();
    else
      values.back() += static_cast<char>(data[i]);
  }
  if (values.size() > 8) values.pop_back();
  std::vector<std::string> after;
  for (size_t i = 0; i < values.size(); ++i)
    if (!values[i].empty()) after.push_back("V" + std::to_string(i) + "=" + values[i]);
  std::string statements =
      EnvironmentExportStatements(Block({"GONE=1"}), Block(after), CodePage::Cp865);

  std::string script = "GONE=1\n" + statements + "\nprintf '%s\\0'";
  for (size_t i = 0; i < values.size(); ++i) script += " \"${V" + std::to_string(i) + "-}\"";
  script += " \"${GONE-unset}\"\n";
  std::string out;
  int status = RunShell(script, out);

  std::string expected;
  for (const std::string& value : values) expected += ValueToUtf8(value, CodePage::Cp865) + '\0';
  expected += std::string("unset") + '\0';
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || out != expected) std::abort();
  return 0;
}

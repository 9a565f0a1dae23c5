// Appending on the host, called in-process through the core's redirection:
// a file batrun appended to last is neither read again nor reopened while it
// stays as batrun left it, so whatever else changes it between two lines
// must be seen exactly as a fresh open and read of its tail would see it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "console/script_output.h"
#include "platform/host/host_platform.h"
#include "runtime/execute_from.h"
#include "tests/support/batrun_process.h"

namespace {

struct AppendHost {
  TempDirectory directory;
  std::string log = directory.work + "/log.txt";
  std::string out = directory.work + "/out.txt";
  HostPlatform* platform;
  int outFd;

  AppendHost() {
    setenv("BATRUN_CONSOLE", "headless", 1);
    platform = new HostPlatform({}, "/tmp/prog");
    SetPlatform(platform);
    // Standard output is a file of the test's own, not the test's output.
    outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    platform->handles[kStandardOutput] = outFd;
    ResetScriptOutput();
    AttachScriptOutput(kStandardOutput);
  }
  ~AppendHost() {
    ResetScriptOutput();
    SetPlatform(nullptr);
    delete platform;
    close(outFd);
  }

  // What Echo does with a message, and the loop after it.
  void Echo(const std::string& message) {
    CountedString<127> text;
    text.Assign(reinterpret_cast<const uint8_t*>(message.data()), message.size());
    RedirectOutput(text);
    WriteScriptLine(text.View());
    RestoreOutput();
  }
};

void Append(const std::string& path, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
}

// The same size, the bytes changed in place, and the time set apart, so
// that not even a coarse clock can leave the file's times as they were.
void Overwrite(const std::string& path, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  const struct timespec times[2] = {{1, 0}, {1, 0}};
  futimens(fd, times);
  close(fd);
}

void Replace(const std::string& path, const std::string& bytes) {
  std::string fresh = path + ".new";
  std::FILE* file = std::fopen(fresh.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  ASSERT_EQ(std::rename(fresh.c_str(), path.c_str()), 0);
}

TEST(HostAppend, ChangesBetweenTwoLinesAreSeen) {
  struct ChangeCase {
    const char* what;
    std::function<void(AppendHost&)> between;  // after "a>>LOG" and before "b>>LOG"
    std::string log;                           // the log at the end
    std::string out;                           // standard output at the end
  };
  const ChangeCase cases[] = {
      {"nothing", [](AppendHost&) {}, "a\r\nb\r\n", ""},
      {"another writer appends a mark", [](AppendHost& h) { Append(h.log, "x\x1Ay"); },
       "a\r\nxb\r\n", ""},
      {"rewritten in place to the same size, ending in the mark",
       [](AppendHost& h) { Overwrite(h.log, "ab\x1A"); }, "abb\r\n", ""},
      {"replaced by a file of the same size that ends in the mark",
       [](AppendHost& h) { Replace(h.log, "zz\x1A"); }, "zzb\r\n", ""},
      {"removed", [](AppendHost& h) { unlink(h.log.c_str()); }, "", "b\r\n"},
      {"batrun's own line brings the mark", [](AppendHost& h) { h.Echo("\x1A>>" + h.log); },
       "a\r\nb\r\n", ""},
      {"batrun itself makes it anew, the same size", [](AppendHost& h) { h.Echo("\x1A>" + h.log); },
       "b\r\n", ""},
  };
  for (const ChangeCase& c : cases) {
    AppendHost host;
    host.directory.File("log.txt");
    host.Echo("a>>" + host.log);
    c.between(host);
    host.Echo("b>>" + host.log);
    std::string log;
    struct stat info;
    if (stat(host.log.c_str(), &info) == 0) log = ReadWhole(host.log);
    EXPECT_EQ(log, c.log) << c.what;
    EXPECT_EQ(ReadWhole(host.out), c.out) << c.what;
  }
}

// Many lines to a file that keeps its tail, then a mark from outside: the
// next line still cuts it off.
TEST(HostAppend, MarkFromOutsideAfterManyLines) {
  AppendHost host;
  host.directory.File("log.txt", "old");
  std::string expected = "old";
  for (int i = 0; i < 20; ++i) {
    host.Echo("line>>" + host.log);
    expected += "line\r\n";
  }
  Append(host.log, "\x1A");
  host.Echo("last>>" + host.log);
  EXPECT_EQ(ReadWhole(host.log), expected + "last\r\n");
}

// Descriptors kept for appending never take those the script needs next:
// with only a few left, a line to each of more files than are kept still
// reaches its file.
TEST(HostAppend, KeptDescriptorsLeaveRoomToOpen) {
  AppendHost host;
  std::vector<std::string> files;
  for (int i = 0; i < 9; ++i) {
    files.push_back(host.directory.work + "/f" + std::to_string(i));
    host.directory.File("f" + std::to_string(i));
  }
  int lowest = dup(0);
  close(lowest);
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  struct rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(lowest) + 8;  // room for eight more
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  for (const std::string& file : files) host.Echo("x>>" + file);
  setrlimit(RLIMIT_NOFILE, &saved);
  for (const std::string& file : files) EXPECT_EQ(ReadWhole(file), "x\r\n") << file;
  EXPECT_EQ(ReadWhole(host.out), "");
}

}  // namespace

// The signal plan: the kernel's lists as read from the stat line, and the
// dispositions and mask that children get from callers that ignore or block
// signals.
#include "platform/host/signal_plan.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>

#include "platform/host/signal_classes.h"
#include "tests/commands/run_images.h"
#include "tests/support/batrun_started.h"

namespace {

// The parser of Linux's /proc, which a portable build leaves out.
#ifndef BATRUN_PORTABLE
TEST(SignalClasses, FieldsAfterTheCommandNameWhateverItHolds) {
  std::string fields;
  std::string standIn;  // as qemu's user mode writes it: numbers in a few fields only
  for (int field = 3; field <= 32; ++field) {
    fields += field == 3 ? " S" : field == 20 ? " 1" : " 0";  // field 20: the threads
    standIn += " 0";
  }
  struct Case {
    std::string text;
    long pid;
    bool read;
    uint64_t ignored, caught;
  };
  const Case cases[] = {
      {"42 (batrun)" + fields + " 4096 16386 0 0\n", 42, true, 4096, 16386},
      {"42 (a) b (c))" + fields + " 7 8\n", 42, true, 7, 8},
      {"42 (two words)" + fields + " 65536 2\n", 42, true, 65536, 2},
      {"43 (batrun)" + fields + " 1 2\n", 42, false, 0, 0},  // another process's copy
      {"42 (batrun)" + fields + "\n", 42, false, 0, 0},      // cut short
      {"42 batrun" + fields + " 1 2\n", 42, false, 0, 0},
      {"42 (batrun)" + standIn + " 0 0\n", 42, false, 0, 0},
  };
  for (const Case& c : cases) {
    uint64_t ignored = 0, caught = 0;
    EXPECT_EQ(ParseSignalClasses(c.text.c_str(), c.pid, ignored, caught), c.read) << c.text;
    EXPECT_EQ(ignored, c.ignored) << c.text;
    EXPECT_EQ(caught, c.caught) << c.text;
  }
}
#endif

std::string SignalLines(const std::string& status) {
  std::string lines, line;
  std::istringstream in(status);
  while (std::getline(in, line))
    if (line.rfind("SigIgn:", 0) == 0 || line.rfind("SigBlk:", 0) == 0) lines += line + "\n";
  return lines;
}

// A child gets what batrun's caller gave batrun, whatever batrun holds
// meanwhile: SIGCHLD, Ctrl-C and Ctrl-\ among them, which batrun changes
// around each child.
TEST(ChildSignals, ChildrenGetTheDispositionsAndMaskOfBatrunsCaller) {
  struct Caller {
    const char* name;
    std::vector<int> ignored, blocked;
  };
  const Caller callers[] = {
      {"plain", {}, {}},
      {"SIGCHLD ignored", {SIGCHLD}, {}},
      {"a background job", {SIGINT, SIGQUIT}, {}},
      {"nohup", {SIGHUP, SIGPIPE}, {}},
      {"signals blocked", {}, {SIGINT, SIGQUIT, SIGCHLD, SIGUSR1, SIGTERM}},
      {"both", {SIGCHLD, SIGINT}, {SIGQUIT, SIGUSR2}},
  };
  for (const Caller& caller : callers) {
    TempDirectory directory;
    ImageBytes image;
    RunLine(image, "grep -E ^Sig(Ign|Blk): /proc/self/status");
    RunLine(image, "grep -E ^Sig(Ign|Blk): /proc/self/status");
    ProgramRun run = BatrunOnImage(directory, image.End().bytes);
    std::string expected = directory.root + "/expected";
    pid_t batrun = StartBatrun(run, directory.root + "/out", [&] {
      sigset_t block;
      sigemptyset(&block);
      for (int s : caller.blocked) sigaddset(&block, s);
      sigprocmask(SIG_SETMASK, &block, nullptr);
      for (int s : caller.ignored) signal(s, SIG_IGN);
      std::ofstream(expected) << SignalLines(ReadWhole("/proc/self/status"));
    });
    ASSERT_GT(batrun, 0);
    int status = 0;
    ASSERT_EQ(waitpid(batrun, &status, 0), batrun);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << caller.name;
    std::string lines = ReadWhole(expected);
    EXPECT_EQ(ReadWhole(directory.root + "/out"), lines + lines) << caller.name;
  }
}

}  // namespace

// The child's start, called directly and through the binary: the wait
// status, the errors of failed starts, and the wait for the execve that a
// tracer needs.
#include "platform/host/child_start.h"

#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/wait.h>

#include <cerrno>

#include "tests/commands/run_images.h"
#include "tests/support/batrun_started.h"

namespace {

TEST(ChildStart, RunsTheProgramToItsEndOrGivesTheErrorOfItsStart) {
  struct Case {
    const char* path;
    const char* command;
    int error;
    int exitCode;
  };
  const Case cases[] = {
      {"/bin/sh", "exit 7", 0, 7},
      {"/bin/sh", "test \"$ONLY\" = this", 0, 0},
      {"/no/such/program", "", ENOENT, -1},
      {"/dev/null", "", EACCES, -1},
  };
  for (const Case& c : cases) {
    char* argv[] = {const_cast<char*>(c.path), const_cast<char*>("-c"),
                    const_cast<char*>(c.command), nullptr};
    char* envp[] = {const_cast<char*>("ONLY=this"), nullptr};
    int status = -1;
    EXPECT_EQ(RunChild(c.path, argv, envp, PlanChildSignals(), status), c.error) << c.path;
    if (c.error == 0) {
      ASSERT_TRUE(WIFEXITED(status)) << c.command;
      EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << c.command;
    }
  }
}

// A debugger that detaches from a child sharing batrun's memory takes its
// breakpoints out of batrun's own code: while batrun is traced, each launch
// waits for the execve, as vfork's parent does. The tracer sees each such
// wait end.
TEST(ChildStart, ATracedBatrunWaitsForEachExecve) {
  TempDirectory directory;
  ImageBytes image;
  for (int i = 0; i < 3; ++i) RunLine(image, "true");
  ProgramRun run = BatrunOnImage(directory, image.End().bytes);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t batrun = StartBatrun(run, directory.root + "/out", [&] {
    char go = 0;
    close(ready[1]);
    if (read(ready[0], &go, 1) != 1) _exit(125);  // until the tracer holds it
  });
  ASSERT_GT(batrun, 0);
  close(ready[0]);
  if (ptrace(PTRACE_SEIZE, batrun, nullptr, PTRACE_O_TRACEVFORKDONE) != 0) {
    kill(batrun, SIGKILL);
    waitpid(batrun, nullptr, 0);
    GTEST_SKIP() << "no tracing here: " << std::strerror(errno);
  }
  ASSERT_EQ(write(ready[1], "g", 1), 1);
  close(ready[1]);
  int status = 0, waitsForExecve = 0;
  while (waitpid(batrun, &status, 0) == batrun && WIFSTOPPED(status)) {
    int signal = WSTOPSIG(status);
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_VFORK_DONE << 8))) {
      ++waitsForExecve;
      signal = 0;
    }
    ptrace(PTRACE_CONT, batrun, nullptr, signal);
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(waitsForExecve, 3);
}

}  // namespace

namespace {

// Resumes a stopped tracee, handing on the signal it stopped for, if any.
void Resume(pid_t pid, int status) {
  bool signalStop = (status >> 16) == 0 && WSTOPSIG(status) != SIGTRAP;
  ptrace(PTRACE_CONT, pid, nullptr, signalStop ? WSTOPSIG(status) : 0);
}

// A Ctrl-C that reaches the child before its execve meets batrun's handler
// there, which does nothing while a child runs: it is held until the child
// has put the disposition of batrun's start back, and then ends the child
// as it would have ended the program. The tracer stops the child at its
// first instruction and sends it SIGINT there.
TEST(ChildStart, ACtrlCBeforeTheExecveIsNotSwallowed) {
  TempDirectory directory;
  ImageBytes image;
  RunLine(image, "sh /C exit 3");
  EchoIfLevelIs(image, 3, "ran on").End();
  ProgramRun run = BatrunOnImage(directory, image.bytes);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  std::string output = directory.root + "/out";
  pid_t batrun = StartBatrun(run, output, [&] {
    char go = 0;
    close(ready[1]);
    if (read(ready[0], &go, 1) != 1) _exit(125);
  });
  ASSERT_GT(batrun, 0);
  close(ready[0]);
  if (ptrace(PTRACE_SEIZE, batrun, nullptr, PTRACE_O_TRACEVFORK | PTRACE_O_TRACECLONE) != 0) {
    kill(batrun, SIGKILL);
    waitpid(batrun, nullptr, 0);
    GTEST_SKIP() << "no tracing here: " << std::strerror(errno);
  }
  ASSERT_EQ(write(ready[1], "g", 1), 1);
  close(ready[1]);
  pid_t child = -1;
  int childStatus = -1, batrunStatus = -1;
  bool signalled = false;
  while (batrunStatus < 0) {
    int status = 0;
    pid_t pid = waitpid(-1, &status, __WALL);
    ASSERT_GT(pid, 0);
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      (pid == batrun ? batrunStatus : childStatus) = status;
      continue;
    }
    int event = status >> 16;
    if (pid == batrun && (event == PTRACE_EVENT_VFORK || event == PTRACE_EVENT_CLONE)) {
      unsigned long made = 0;
      ptrace(PTRACE_GETEVENTMSG, batrun, nullptr, &made);
      child = static_cast<pid_t>(made);
    } else if (pid != batrun && event == PTRACE_EVENT_STOP && !signalled) {
      signalled = true;
      kill(pid, SIGINT);
      ptrace(PTRACE_CONT, pid, nullptr, 0);
      continue;
    }
    Resume(pid, status);
  }
  EXPECT_TRUE(signalled);
  EXPECT_GT(child, 0);
  EXPECT_TRUE(WIFSIGNALED(childStatus) && WTERMSIG(childStatus) == SIGINT) << childStatus;
  EXPECT_EQ(ReadWhole(output), "");
}

}  // namespace

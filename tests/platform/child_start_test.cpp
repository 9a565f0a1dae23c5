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

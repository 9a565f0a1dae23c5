// Children start through vfork and execve: the child borrows batrun's memory
// and batrun waits until its execve or its end, so what the child reads of
// batrun's stays as it was. posix_spawn, POSIX's own call for this, cannot
// give a child a signal ignored that batrun holds at its default meanwhile
// (SIGCHLD, lest the child's status be lost); vfork can, and every system a
// port would go to has it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/child_start.h"

namespace {

// In the child: the plan's signal state, then the program replaces the
// child; when it cannot, the error goes to `error`, in batrun's memory.
[[noreturn]] void StartProgram(const char* path, char* const* argv, char* const* envp,
                               const ChildSignalPlan& plan, const sigset_t* mask,
                               volatile int& error) {
  for (int i = 0; i < plan.count; ++i) sigaction(plan.signals[i], &plan.actions[i], nullptr);
  if (mask != nullptr) sigprocmask(SIG_SETMASK, mask, nullptr);
  execve(path, argv, envp);
  error = errno;
  _exit(127);
}

}  // namespace

int RunChild(const char* path, char* const* argv, char* const* envp, const ChildSignalPlan& plan,
             int& status) {
  sigset_t before;
  const sigset_t* mask = HoldChildSignals(plan, before);
  volatile int error = 0;
  pid_t pid = vfork();
  if (pid == 0) StartProgram(path, argv, envp, plan, mask, error);
  int failed = ReleaseAndWait(plan, before, pid, pid < 0 ? errno : 0, status);
  return failed != 0 ? failed : error;
}

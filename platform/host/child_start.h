// Starting a child program and waiting for its end. The way a child starts
// is the host's choice, one file each, chosen by the build
// (child_start_clone.cpp on Linux: clone sharing memory and a raw execve;
// child_start_vfork.cpp, the portable build's: vfork and execve).
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>

#include "platform/host/signal_plan.h"

// Runs `path` with `argv` and `envp` (lists that end in a null pointer) in a
// child process whose signals are first put as `plan` says, and waits for
// its end. 0 and the wait status in `status`; else the errno of the failed
// start, of the process or of its execve. Whatever the child reads of
// batrun's memory before its execve lives in this call's frame or in what
// the caller passes, and this call returns only after the wait: so nothing
// the child reads changes while it runs.
int RunChild(const char* path, char* const* argv, char* const* envp, const ChildSignalPlan& plan,
             int& status);

// What every way of starting shares, in its order. Before the start: the
// plan's held signals blocked; the mask the child takes before its execve
// is returned (null: the child keeps batrun's). `before` must live in the
// caller's frame, which the child may read until its execve.
inline const sigset_t* HoldChildSignals(const ChildSignalPlan& plan, sigset_t& before) {
  if (plan.holds) sigprocmask(SIG_BLOCK, &plan.held, &before);
  return plan.mask != nullptr ? plan.mask : plan.holds ? &before : nullptr;
}

// After the start (`pid`, or -1 with `failed` the errno of the start): the
// mask put back, then the wait for the child's end. 0, or `failed`.
inline int ReleaseAndWait(const ChildSignalPlan& plan, const sigset_t& before, pid_t pid,
                          int failed, int& status) {
  if (plan.holds) sigprocmask(SIG_SETMASK, &before, nullptr);
  if (pid < 0) return failed;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return 0;
}

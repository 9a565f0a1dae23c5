// Starting a child program and waiting for its end. The way a child starts
// is the host's choice, one file each, chosen by the build
// (child_start_clone.cpp on Linux: clone sharing memory and a raw execve;
// child_start_vfork.cpp, the portable build's: vfork and execve).
#pragma once

#include <sys/types.h>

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

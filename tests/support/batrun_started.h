// Starts the batrun binary as BatrunOnImage sets it up, after `prepare` has
// run in the new process (its signals, a tracer), with standard output to
// `output`; returns the process, or -1.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <functional>

#include "tests/support/batrun_process.h"

inline pid_t StartBatrun(const ProgramRun& run, const std::string& output,
                         const std::function<void()>& prepare) {
  std::vector<char*> args = NullEnded(run.argv), env = NullEnded(run.environment);
  pid_t pid = fork();
  if (pid != 0) return pid;
  int in = open("/dev/null", O_RDONLY);
  int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0 || chdir(run.directory.c_str()) != 0) _exit(126);
  dup2(in, 0);
  dup2(out, 1);
  prepare();
  execve(args[0], args.data(), env.data());
  _exit(127);
}

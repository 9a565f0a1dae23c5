// Runs a program as a child process, for the tests of the real binary and the
// script driver: the argument vector, the whole environment and the working
// directory given; standard input from a file (/dev/null unless named);
// standard output and error captured through pipes, or standard output
// written to a file instead.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

struct ProgramRun {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::vector<std::string> environment;
  std::string directory = ".";
  std::string input = "/dev/null";  // the file standard input reads
  std::string outputFile;           // when set, standard output goes there, not to a pipe
  int outputFlags = O_WRONLY | O_CREAT | O_TRUNC;
  bool ownSession = false;  // no controlling terminal: the program cannot reach /dev/tty
  int timeoutSeconds = 0;   // 0: no limit; else the program is killed after this long
};

struct ProgramResult {
  int exitCode = -1;  // the exit status, or 128 + signal; -1 when it could not run or timed out
  bool timedOut = false;
  std::string out;
  std::string err;
};

// `base` with `entries` ("NAME=value") put in, each replacing a variable of
// the same name.
inline std::vector<std::string> WithEnvironment(std::vector<std::string> base,
                                                const std::vector<std::string>& entries) {
  for (const std::string& entry : entries) {
    std::string name = entry.substr(0, entry.find('=') + 1);
    for (size_t i = 0; i < base.size(); ++i)
      if (base[i].compare(0, name.size(), name) == 0) base.erase(base.begin() + long(i--));
    base.push_back(entry);
  }
  return base;
}
inline std::vector<std::string> CurrentEnvironment() {
  std::vector<std::string> all;
  for (char** e = environ; *e != nullptr; ++e) all.push_back(*e);
  return all;
}

// The texts as execve takes them: pointers, then a null one.
inline std::vector<char*> NullEnded(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

inline ProgramResult RunProgram(const ProgramRun& run) {
  ProgramResult result;
  int out[2], err[2];
  if (pipe(out) != 0) return result;
  if (pipe(err) != 0) {
    close(out[0]);
    close(out[1]);
    return result;
  }
  std::vector<char*> args = NullEnded(run.argv), env = NullEnded(run.environment);
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(run.input.c_str(), O_RDONLY);
    int output =
        run.outputFile.empty() ? out[1] : open(run.outputFile.c_str(), run.outputFlags, 0644);
    if (in < 0 || output < 0 || chdir(run.directory.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(output, 1);
    dup2(err[1], 2);
    // The program gets its three standard handles and no more of ours.
    for (int fd : {in, output, out[0], out[1], err[0], err[1]})
      if (fd > 2) close(fd);
    if (run.ownSession) setsid();
    execve(args[0], args.data(), env.data());
    dprintf(2, "cannot start %s: %s\n", args[0], std::strerror(errno));
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  if (pid < 0) {
    close(out[0]);
    close(err[0]);
    return result;
  }
  // Reads both pipes until the program ends, then what is left in them: a
  // grandchild that keeps a pipe open does not hold the run up.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(run.timeoutSeconds);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  auto readReady = [&](int waitMilliseconds) {
    if (poll(fds, 2, waitMilliseconds) <= 0) return false;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
      }
    }
    return true;
  };
  int status = 0;
  while (true) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) break;
    if (run.timeoutSeconds > 0 && std::chrono::steady_clock::now() > deadline) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    readReady(2);
  }
  while (readReady(0)) {
  }
  for (pollfd& f : fds)
    if (f.fd >= 0) close(f.fd);
  if (result.timedOut) return result;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

inline ProgramResult RunProgram(const std::vector<std::string>& argv,
                                const std::vector<std::string>& environment,
                                const std::string& directory = ".") {
  ProgramRun run;
  run.argv = argv;
  run.environment = environment;
  run.directory = directory;
  return RunProgram(run);
}

// Runs a shell command line (/bin/sh -c) in the current environment; its
// exit code. For tests whose subject is what a shell does with the output.
inline int RunShell(const std::string& command) {
  return RunProgram({"/bin/sh", "-c", command}, CurrentEnvironment()).exitCode;
}

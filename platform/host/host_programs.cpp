// DOS program execution on the host: the command tail becomes argv, the
// master environment block becomes the child's environment, the wait status
// becomes the DOS exit-code word. Children start through vfork and execve,
// which measures faster here than posix_spawn (whose child resets every
// signal handler one by one); the vector exchange has already put back the
// dispositions of batrun's start, so no handler of batrun's can run in the
// child before execve.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "platform/host/child_terminal.h"
#include "platform/host/dos_paths.h"
#include "platform/host/environment_export.h"
#include "platform/host/host_platform.h"

namespace {

// The standard signals; batrun touches no real-time one.
constexpr int kLastSignal = 31;

struct SignalState {
  struct sigaction held[kLastSignal + 1];  // at first: batrun's start
  struct sigaction start[kLastSignal + 1];
  sigset_t startMask;
};

SignalState signals;

bool Exchangeable(int signal) {
  return signal != SIGKILL && signal != SIGSTOP;
}

// The dispositions, the mask and the terminal mode that children start
// with, recorded before main so that nothing of batrun's own has changed
// them yet.
bool RecordStartState() {
  for (int s = 1; s <= kLastSignal; ++s) {
    if (!Exchangeable(s)) continue;
    sigaction(s, nullptr, &signals.start[s]);
    signals.held[s] = signals.start[s];
  }
  sigprocmask(SIG_BLOCK, nullptr, &signals.startMask);
  RecordStartTerminalMode();
  return true;
}

[[maybe_unused]] const bool startRecorded = RecordStartState();

bool IsBlank(uint8_t c) {
  return c == ' ' || c == '\t';
}

// The DOS C runtime's rule: blanks separate, double quotes group and are
// removed.
void SplitArguments(ByteView tail, std::vector<std::string>& arguments) {
  uint16_t i = 0;
  while (i < tail.length) {
    while (i < tail.length && IsBlank(tail.data[i])) ++i;
    if (i >= tail.length) break;
    std::string argument;
    bool quoted = false;
    for (; i < tail.length && (quoted || !IsBlank(tail.data[i])); ++i) {
      if (tail.data[i] == '"')
        quoted = !quoted;
      else
        argument += static_cast<char>(tail.data[i]);
    }
    arguments.push_back(argument);
  }
}

bool IsPosixShell(const std::string& path) {
  std::string base = path.substr(path.find_last_of('/') + 1);
  return base == "sh" || base == "bash" || base == "dash" || base == "zsh";
}

bool StartsWithInterpreterSwitch(ByteView tail) {
  return tail.length >= 3 && tail.data[0] == '/' && (tail.data[1] | 0x20) == 'c' &&
         tail.data[2] == ' ';
}

std::vector<std::string> ChildArguments(const std::string& path, ByteView tail) {
  std::vector<std::string> arguments{path};
  if (IsPosixShell(path) && StartsWithInterpreterSwitch(tail)) {
    arguments.emplace_back("-c");
    arguments.emplace_back(reinterpret_cast<const char*>(tail.data + 3), tail.length - 3);
  } else {
    SplitArguments(tail, arguments);
  }
  return arguments;
}

std::string NameOf(const std::string& entry) {
  return entry.substr(0, entry.find('='));
}

// The block's entries, then the host variables that did not fit into the
// master block, unless the block now has a variable of that name.
std::vector<std::string> ChildEnvironment(DosMemory& memory, uint16_t segment) {
  std::vector<std::string> entries = EnvironmentEntries(memory, segment);
  std::set<std::string> names;
  for (const std::string& entry : entries) names.insert(NameOf(entry));
  for (const std::string& entry : memory.overflow)
    if (names.count(NameOf(entry)) == 0) entries.push_back(entry);
  return entries;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

uint16_t DosErrorOfStart(int error) {
  switch (error) {
    case ENOENT: return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kDosPathNotFound;
    case ENOEXEC:
    case ELIBBAD: return kDosBadFormat;
    case ENOMEM:
    case E2BIG:
    case EAGAIN: return kDosNotEnoughMemory;
    default: return kDosAccessDenied;
  }
}

struct ChildStart {
  const char* path;
  char* const* argv;
  char* const* envp;
  volatile int error;
};

// In the child: the dispositions that the wait changed go back to those of
// batrun's start, the mask too, then the program replaces the child. The
// child shares the parent's memory until then, so it only makes system calls
// and reports a failed execve through `start.error`.
__attribute__((noinline)) pid_t StartChild(ChildStart& start) {
  pid_t pid = vfork();
  if (pid == 0) {
    sigaction(SIGINT, &signals.start[SIGINT], nullptr);
    sigaction(SIGQUIT, &signals.start[SIGQUIT], nullptr);
    sigaction(SIGCHLD, &signals.start[SIGCHLD], nullptr);
    sigprocmask(SIG_SETMASK, &signals.startMask, nullptr);
    execve(start.path, start.argv, start.envp);
    start.error = errno;
    _exit(127);
  }
  return pid;
}

uint16_t ExitCodeWord(int status) {
  if (WIFEXITED(status)) return static_cast<uint16_t>(WEXITSTATUS(status) & 0xFF);
  int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  if (signal == SIGINT || signal == SIGQUIT) return 0x0100;
  return static_cast<uint16_t>(0x0200 + (signal & 0xFF));
}

}  // namespace

uint16_t HostPlatform::Execute(ByteView program, const uint8_t* commandTail,
                               uint16_t environmentSegment) {
  std::string path = HostPath(program);
  std::vector<std::string> arguments =
      ChildArguments(path, ByteView{commandTail + 1, commandTail[0]});
  std::vector<std::string> environment = ChildEnvironment(memory, environmentSegment);
  // The changes so far go to the export first: a child batrun appends its
  // own after them, in the order they happened.
  ExportEnvironment(memory);
  std::vector<char*> argv = Pointers(arguments);
  std::vector<char*> envp = Pointers(environment);

  // While the child runs, Ctrl-C and Ctrl-\ are the child's alone; SIGCHLD
  // must not be ignored, or the child's status would be lost.
  struct sigaction ignore {
  }, standard{}, interrupt, quit, child;
  ignore.sa_handler = SIG_IGN;
  standard.sa_handler = SIG_DFL;
  sigaction(SIGINT, &ignore, &interrupt);
  sigaction(SIGQUIT, &ignore, &quit);
  sigaction(SIGCHLD, &standard, &child);

  ChildStart start{path.c_str(), argv.data(), envp.data(), 0};
  pid_t pid = StartChild(start);
  uint16_t error = kDosOk;
  int status = 0;
  if (pid < 0) {
    error = DosErrorOfStart(errno);
  } else {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (start.error != 0) error = DosErrorOfStart(start.error);
  }

  sigaction(SIGINT, &interrupt, nullptr);
  sigaction(SIGQUIT, &quit, nullptr);
  sigaction(SIGCHLD, &child, nullptr);
  if (error == kDosOk) lastReturnCode = ExitCodeWord(status);
  return error;
}

FarAddress HostPlatform::GetInterruptVector(uint8_t number) {
  if (number == 0x2E) return memory.iret;
  return FarAddress{0, 0};
}

// Swaps the dispositions of the standard signals with those held, and the
// terminal mode likewise: the first call of a pair gives the child the state
// of batrun's start, the second gives batrun its own back.
void HostPlatform::ExchangeVectors() {
  for (int s = 1; s <= kLastSignal; ++s) {
    if (!Exchangeable(s)) continue;
    struct sigaction current;
    if (sigaction(s, &signals.held[s], &current) == 0) signals.held[s] = current;
  }
  ExchangeTerminalMode();
  ExchangeConsole();
}

// The host has no resident interpreter: its 2Eh vector points at an IRET,
// so interpreter lines always go through COMSPEC and this is never reached.
void HostPlatform::CallResidentInterpreter(const uint8_t*) {}

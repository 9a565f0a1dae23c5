// DOS program execution on the host: the command tail becomes argv, the
// master environment block becomes the child's environment, the wait status
// becomes the DOS exit-code word. Children start through clone, sharing
// batrun's memory, and execve, which measures faster here than posix_spawn
// (whose child resets every signal handler one by one, and whose parent
// waits for the execve). Execute relies on the vector
// exchange around it (LaunchProgram makes it): that has put back the
// dispositions of batrun's start, but for Ctrl-C and Ctrl-\, whose handlers
// do nothing while a child runs. So no handler of batrun's that acts can run
// in the child before execve, and batrun ignores both keys while it waits.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

#include "platform/host/directory_names.h"
#include "platform/host/dos_paths.h"
#include "platform/host/environment_export.h"
#include "platform/host/host_platform.h"
#include "platform/host/path_lists.h"

namespace {

// The standard signals; batrun touches no real-time one.
constexpr int kLastSignal = 31;

struct SignalState {
  struct sigaction start[kLastSignal + 1];   // as batrun found them
  struct sigaction batrun[kLastSignal + 1];  // batrun's own, kept during a child
  sigset_t startMask;
  uint64_t noted;      // one bit a signal whose start was noted
  bool startRecorded;  // `start` holds every signal
  bool startMaskRecorded;
  bool maskChanged;  // batrun has blocked signals since: the child needs the start mask back
  // The kernel's lists as batrun's own dispositions left them: only batrun's
  // installs change them (NoteStartAction comes first), so one read serves
  // every launch until the next install.
  bool classesKnown;
  uint64_t ignoredClass, caughtClass;
  bool childSide;  // the dispositions for a child are installed
  // The signals the exchange swaps, one bit each; worked out again after
  // the lists are read again.
  uint64_t swaps;
  bool swapsKnown;
  // Signals whose handler does nothing while a child runs: never swapped.
  uint64_t ignoredWhileWaiting;
};

SignalState signals;

}  // namespace

volatile sig_atomic_t HostWaitingForChild = 0;

namespace {

uint64_t SignalBit(int signal) {
  return uint64_t{1} << (signal - 1);
}

bool Exchangeable(int signal) {
  return signal != SIGKILL && signal != SIGSTOP;
}

// What batrun holds while a child runs: the dispositions of its start, except
// that Ctrl-C and Ctrl-\ are the child's alone, and SIGCHLD is not ignored,
// or the child's status would be lost.
struct sigaction WaitingAction(int signal) {
  struct sigaction action = signals.start[signal];
  if (signal == SIGINT || signal == SIGQUIT || signal == SIGCHLD) {
    action = {};
    action.sa_handler = signal == SIGCHLD ? SIG_DFL : SIG_IGN;
  }
  return action;
}

// Linux reports the flag of the return trampoline that the C library adds;
// it is not part of what batrun chose.
#ifdef __linux__
constexpr int kLibraryFlags = 0x04000000;
#else
constexpr int kLibraryFlags = 0;
#endif

// Only the kernel's part of a reported mask is compared: the C library
// leaves the bytes beyond it undefined. On Linux that part is the first
// (_NSIG - 1) / 8 bytes, one bit a signal; elsewhere signal by signal.
bool SameMask(const sigset_t& a, const sigset_t& b) {
#if defined(__linux__) && defined(_NSIG)
  return std::memcmp(&a, &b, (_NSIG - 1) / 8) == 0;
#else
  for (int s = 1, last = SIGRTMAX; s <= last; ++s)
    if (sigismember(&a, s) != sigismember(&b, s)) return false;
  return true;
#endif
}

bool SameAction(const struct sigaction& a, const struct sigaction& b) {
  return a.sa_handler == b.sa_handler &&
         (a.sa_flags & ~kLibraryFlags) == (b.sa_flags & ~kLibraryFlags) &&
         SameMask(a.sa_mask, b.sa_mask);
}

bool SeparatesArguments(uint8_t c) {
  return c == ' ' || c == '\t';
}

// The DOS C runtime's rule: blanks separate, double quotes group and are
// removed.
void SplitArguments(ByteView tail, std::vector<std::string>& arguments) {
  uint16_t i = 0;
  while (i < tail.length) {
    while (i < tail.length && SeparatesArguments(tail.data[i])) ++i;
    if (i >= tail.length) break;
    std::string argument;
    bool quoted = false;
    for (; i < tail.length && (quoted || !SeparatesArguments(tail.data[i])); ++i) {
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

// Whether the block entry ("NAME=value") has the name of `other`, a host
// entry ("NAME=value") or a bare name.
bool SameName(const char* entry, const std::string& other) {
  size_t length = other.find('=');
  if (length == std::string::npos) length = other.size();
  return std::strncmp(entry, other.data(), length) == 0 && entry[length] == '=';
}

// The child's environment: the block's entries, pointed at where they lie,
// then the host variables that did not fit, unless the block has the name.
std::vector<char*> ChildEnvironment(DosMemory& memory, uint16_t segment) {
  std::vector<char*> pointers = EnvironmentPointers(memory, segment);
  size_t inBlock = pointers.size();
  for (std::string& entry : memory.overflow) {
    bool shadowed = false;
    for (size_t i = 0; i < inBlock && !shadowed; ++i) shadowed = SameName(pointers[i], entry);
    if (!shadowed) pointers.push_back(entry.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

// The last child's environment, kept with what it was built from: a script
// mostly runs programs without a Set in between. The pointers lie in the
// block, so they hold while its entries lie where they did: the same block,
// of the same size, with no edit since (the core announces each).
struct KeptEnvironment {
  const uint8_t* block = nullptr;
  uint32_t size = 0;
  uint64_t edits = 0;
  std::vector<std::string> overflow;
  std::vector<const char*> overflowTexts;  // where the overflow's texts lay
  std::vector<char*> pointers;
  std::string hostPath;  // "PATH=" and the block's PATH in host form, when that differs
};

KeptEnvironment keptEnvironment;

// A child gets PATH in host form: the block's own entry (what the script
// reads back) may hold DOS directories and ";".
void GiveHostFormPath(std::vector<char*>& pointers, std::string& hostPath) {
  for (char*& entry : pointers) {
    if (entry == nullptr || std::strncmp(entry, "PATH=", 5) != 0) continue;
    std::string hostForm = HostFormPath(entry + 5);
    if (hostForm == entry + 5) return;
    hostPath = "PATH=" + hostForm;
    entry = hostPath.data();
    return;
  }
}

bool SameOverflow(const KeptEnvironment& kept, const std::vector<std::string>& overflow) {
  if (kept.overflow.size() != overflow.size()) return false;
  for (size_t i = 0; i < overflow.size(); ++i)
    if (kept.overflowTexts[i] != overflow[i].data() || kept.overflow[i] != overflow[i])
      return false;
  return true;
}

const std::vector<char*>& ChildEnvironmentOf(DosMemory& memory, uint16_t segment) {
  KeptEnvironment& kept = keptEnvironment;
  uint32_t size = 0;
  const uint8_t* block = EnvironmentBlockAt(memory, segment, size);
  if (block != nullptr && kept.block == block && kept.size == size &&
      kept.edits == memory.masterEdits && SameOverflow(kept, memory.overflow))
    return kept.pointers;
  kept.pointers = ChildEnvironment(memory, segment);
  GiveHostFormPath(kept.pointers, kept.hostPath);
  kept.block = block;
  kept.size = size;
  kept.edits = memory.masterEdits;
  kept.overflow = memory.overflow;
  kept.overflowTexts.clear();
  for (const std::string& entry : memory.overflow) kept.overflowTexts.push_back(entry.data());
  return kept.pointers;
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

// What the child does before its execve, worked out by batrun: the
// dispositions that batrun's wait changed go back to those of its start, the
// mask too once batrun has blocked anything (until then it is the start's).
struct ChildStart {
  const char* path;
  char* const* argv;
  char* const* envp;
  int resetSignals[3];
  int resets;
  const sigset_t* mask;  // or null
  volatile int error;
};

void PlanChildSignals(ChildStart& start) {
  start.resets = 0;
  for (int s : {SIGINT, SIGQUIT, SIGCHLD}) {
    if ((signals.ignoredWhileWaiting & SignalBit(s)) != 0) continue;  // caught: reset by execve
    if (!SameAction(WaitingAction(s), signals.start[s])) start.resetSignals[start.resets++] = s;
  }
  start.mask = signals.maskChanged ? &signals.startMask : nullptr;
}

// The program replaces the child; when it cannot, the error. The child
// shares batrun's memory and thread storage, errno among them, and batrun
// runs on meanwhile, so the call sets no errno where a raw system call can
// be made.
#if defined(__x86_64__)
constexpr bool kExecveSparesErrno = true;
__attribute__((no_sanitize("address", "undefined"))) long ExecuteChild(const ChildStart& start) {
  long result;
  asm volatile("syscall"
               : "=a"(result)
               : "a"(long{SYS_execve}), "D"(start.path), "S"(start.argv), "d"(start.envp)
               : "rcx", "r11", "memory");
  return result;
}
#elif defined(__aarch64__)
constexpr bool kExecveSparesErrno = true;
__attribute__((no_sanitize("address", "undefined"))) long ExecuteChild(const ChildStart& start) {
  register long number asm("x8") = SYS_execve;
  register long result asm("x0") = reinterpret_cast<long>(start.path);
  register long argv asm("x1") = reinterpret_cast<long>(start.argv);
  register long envp asm("x2") = reinterpret_cast<long>(start.envp);
  asm volatile("svc 0" : "+r"(result) : "r"(number), "r"(argv), "r"(envp) : "memory");
  return result;
}
#else
constexpr bool kExecveSparesErrno = false;
__attribute__((no_sanitize("address", "undefined"))) long ExecuteChild(const ChildStart& start) {
  execve(start.path, start.argv, start.envp);
  return -errno;
}
#endif

// In the child: the plan's signal state, then the program replaces the
// child. It shares batrun's memory until then, on a stack of its own, so it
// calls nothing but system calls that cannot fail and execve, and reports a
// failed execve through `start.error`.
__attribute__((no_sanitize("address", "undefined"))) int ChildMain(void* argument) {
  ChildStart& start = *static_cast<ChildStart*>(argument);
  for (int i = 0; i < start.resets; ++i)
    sigaction(start.resetSignals[i], &signals.start[start.resetSignals[i]], nullptr);
  if (start.mask != nullptr) sigprocmask(SIG_SETMASK, start.mask, nullptr);
  start.error = static_cast<int>(-ExecuteChild(start));
  _exit(127);
}

// The child's stack, made at the first launch, with a page below it that
// stops an overflow.
constexpr size_t kChildStackBytes = 64 * 1024;
constexpr size_t kGuardBytes = 4096;

char* ChildStackTop() {
  static char* top = nullptr;
  if (top != nullptr) return top;
  void* area = mmap(nullptr, kGuardBytes + kChildStackBytes, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (area == MAP_FAILED) return nullptr;
  if (mprotect(area, kGuardBytes, PROT_NONE) != 0) {
    munmap(area, kGuardBytes + kChildStackBytes);
    return nullptr;
  }
  top = static_cast<char*>(area) + kGuardBytes + kChildStackBytes;
  return top;
}

// Whether batrun runs under valgrind, which can follow a child that shares
// memory only when its parent waits for the execve, as vfork's does. Known
// when batrun is built with valgrind's header.
bool UnderValgrind() {
#if __has_include(<valgrind/valgrind.h>)
  return RUNNING_ON_VALGRIND != 0;
#else
  return false;
#endif
}

// The child shares batrun's memory until execve, as vfork's does, but batrun
// does not wait for the execve: it goes straight to the wait for the child's
// end. That spares a wake-up of batrun and two switches between the two
// processes a launch. batrun touches nothing the child reads until the wait
// ends. Where such a child is refused (qemu's user mode answers EINVAL) or
// cannot be followed, batrun waits for the execve, from then on.
pid_t StartChild(ChildStart& start) {
  static bool waitForExecve = !kExecveSparesErrno || UnderValgrind();
  char* stack = ChildStackTop();
  if (stack == nullptr) return -1;
  if (!waitForExecve) {
    pid_t pid = clone(ChildMain, stack, CLONE_VM | SIGCHLD, &start);
    if (pid >= 0 || errno == EAGAIN || errno == ENOMEM) return pid;
    waitForExecve = true;
  }
  return clone(ChildMain, stack, CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
}

uint16_t ExitCodeWord(int status) {
  if (WIFEXITED(status)) return static_cast<uint16_t>(WEXITSTATUS(status) & 0xFF);
  int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  if (signal == SIGINT || signal == SIGQUIT) return 0x0100;
  return static_cast<uint16_t>(0x0200 + (signal & 0xFF));
}

// Which signals the process ignores and which it catches, as Linux reports
// them in one read of /proc/self/stat (fields 33 and 34, after the command
// name in parentheses). One read costs a third of asking for every signal.
bool ReadSignalClasses(uint64_t& ignored, uint64_t& caught) {
#ifdef __linux__
  static int fd = open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[1024];
  ssize_t n = pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return false;
  text[n] = '\0';
  // The file was opened by this process: a copy made by fork reads another's.
  if (std::strtol(text, nullptr, 10) != getpid()) return false;
  const char* at = std::strrchr(text, ')');
  if (at == nullptr) return false;
  ++at;
  for (int field = 3; field <= 34; ++field) {
    char* end = nullptr;
    while (*at == ' ') ++at;
    if (*at == '\0') return false;
    uint64_t value = std::strtoull(at, &end, 10);
    if (field == 33) ignored = value;
    if (field == 34) caught = value;
    // Field 3 is a letter, the rest are numbers; skip to the next blank.
    at = end != at ? end : at + 1;
    while (*at != ' ' && *at != '\0') ++at;
  }
  return true;
#else
  (void)ignored;
  (void)caught;
  return false;
#endif
}

// The dispositions that children start with, recorded at the first launch
// from the kernel's lists that the exchange reads anyway. Those that batrun
// installed itself by then were noted as they were found (NoteStartAction);
// any other caught signal means the lists cannot tell, and every signal not
// noted is asked.
void RecordStartDispositions(bool known, uint64_t ignored, uint64_t caught) {
  uint64_t unnoted = caught & ~signals.noted;
  for (int s = 1; s <= kLastSignal; ++s) {
    if (!Exchangeable(s) || (signals.noted & SignalBit(s)) != 0) continue;
    if (known && unnoted == 0) {
      signals.start[s] = {};
      signals.start[s].sa_handler = (ignored & SignalBit(s)) != 0 ? SIG_IGN : SIG_DFL;
    } else {
      sigaction(s, nullptr, &signals.start[s]);
    }
  }
  signals.startRecorded = true;
}

}  // namespace

uint16_t HostPlatform::Execute(ByteView program, const uint8_t* commandTail,
                               uint16_t environmentSegment) {
  // A child may rewrite a file batrun appended to, within one tick of a
  // coarse clock and to the same size: its tail is read again next time.
  ForgetKnownTails();
  std::string path = HostPath(program);
  std::vector<std::string> arguments =
      ChildArguments(path, ByteView{commandTail + 1, commandTail[0]});
  // The changes so far go to the export first: a child batrun appends its
  // own after them, in the order they happened.
  ExportEnvironment(memory, settings.environmentFile);
  std::vector<char*> argv = Pointers(arguments);
  const std::vector<char*>& envp = ChildEnvironmentOf(memory, environmentSegment);

  BlockSignalsKeepingStartMask(nullptr);
  if (!signals.startRecorded) {
    uint64_t ignored = 0, caught = 0;
    bool known = ReadSignalClasses(ignored, caught);
    RecordStartDispositions(known, ignored, caught);
  }
  ChildStart start{path.c_str(), argv.data(), envp.data(), {}, 0, nullptr, 0};
  PlanChildSignals(start);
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
  if (error == kDosOk) lastReturnCode = ExitCodeWord(status);
  NoteDirectoryChange();  // the program may have changed any directory
  return error;
}

FarAddress HostPlatform::GetInterruptVector(uint8_t number) {
  if (number == 0x2E) return memory.iret;
  return FarAddress{0, 0};
}

namespace {

// The signals whose disposition batrun holds otherwise than a child must
// start with: those it catches (but for the handlers that do nothing while
// a child runs) and those the lists show at another disposition. A signal
// that batrun leaves at its default or ignores, as the child's set has it
// too, is not touched. Without the lists, every signal is swapped.
uint64_t SignalsToSwap(bool known, uint64_t ignored, uint64_t caught) {
  uint64_t swaps = 0;
  for (int s = 1; s <= kLastSignal; ++s) {
    uint64_t bit = SignalBit(s);
    if (!Exchangeable(s) || (signals.ignoredWhileWaiting & bit) != 0) continue;
    void (*waiting)(int) = WaitingAction(s).sa_handler;
    bool alike = (ignored & bit) != 0 ? waiting == SIG_IGN : waiting == SIG_DFL;
    // SIGCHLD's flags change how children are reaped, and the lists do not
    // show them; but batrun never sets SIGCHLD, and a program starts with
    // every signal's flags cleared, so one at its default needs nothing.
    if (!known || (caught & bit) != 0 || !alike) swaps |= bit;
  }
  return swaps;
}

}  // namespace

// The first call of a pair installs what batrun holds while a child runs
// (the dispositions of its start) and keeps batrun's own; the second puts
// back those that differ.
void HostPlatform::ExchangeVectors() {
  if (!signals.childSide) InstallQuitHandler();
  if (!signals.childSide && !signals.classesKnown) {
    signals.classesKnown = ReadSignalClasses(signals.ignoredClass, signals.caughtClass);
    signals.swapsKnown = false;
  }
  bool known = !signals.childSide && signals.classesKnown;
  uint64_t ignored = known ? signals.ignoredClass : 0, caught = known ? signals.caughtClass : 0;
  if (!signals.startRecorded) RecordStartDispositions(known, ignored, caught);
  if (!signals.childSide && !signals.swapsKnown) {
    signals.swaps = SignalsToSwap(known, ignored, caught);
    signals.swapsKnown = known;
  }
  HostWaitingForChild = !signals.childSide;
  for (int s = 1; s <= kLastSignal; ++s) {
    if ((signals.swaps & SignalBit(s)) == 0) continue;
    struct sigaction waiting = WaitingAction(s);
    if (!signals.childSide)
      sigaction(s, &waiting, &signals.batrun[s]);
    else if (!SameAction(waiting, signals.batrun[s]))
      sigaction(s, &signals.batrun[s], nullptr);
  }
  signals.childSide = !signals.childSide;
  // The terminal as batrun found it for the child, the run's mode afterwards.
  ExchangeConsole();
}

// Only batrun's own blocks change the mask, and each of them either ends
// with the mask put back or comes here, so the first call still sees the
// mask of the start.
bool BlockSignalsKeepingStartMask(const sigset_t* block) {
  if (block != nullptr) signals.maskChanged = true;
  if (signals.startMaskRecorded)
    return block == nullptr || sigprocmask(SIG_BLOCK, block, nullptr) == 0;
  signals.startMaskRecorded = true;
  return sigprocmask(SIG_BLOCK, block, &signals.startMask) == 0;
}

void NoteIgnoredWhileWaiting(int signal) {
  if (signal >= 1 && signal <= kLastSignal) signals.ignoredWhileWaiting |= SignalBit(signal);
}

void NoteStartAction(int signal, const struct sigaction& found) {
  signals.classesKnown = false;
  if (signal < 1 || signal > kLastSignal || signals.startRecorded) return;
  signals.start[signal] = found;
  signals.noted |= SignalBit(signal);
}

// The host has no resident interpreter: its 2Eh vector points at an IRET,
// so interpreter lines always go through COMSPEC and this is never reached.
void HostPlatform::CallResidentInterpreter(const uint8_t*) {}

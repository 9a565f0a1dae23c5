// Children start through clone, sharing batrun's memory, and execve, which
// measures faster here than posix_spawn (whose child resets every signal
// handler one by one, and whose parent waits for the execve).
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

#include "platform/host/child_start.h"

namespace {

// What the child reads, all of it, until its execve.
struct ChildStart {
  const char* path;
  char* const* argv;
  char* const* envp;
  const ChildSignalPlan* plan;
  const sigset_t* mask;  // or null: the one the child got
  volatile int error;
  int report;  // when not -1, a pipe's end that gets a failed execve's error too
};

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
  const ChildSignalPlan& plan = *start.plan;
  for (int i = 0; i < plan.count; ++i) sigaction(plan.signals[i], &plan.actions[i], nullptr);
  if (start.mask != nullptr) sigprocmask(SIG_SETMASK, start.mask, nullptr);
  int error = static_cast<int>(-ExecuteChild(start));
  start.error = error;
  if (start.report >= 0) (void)!write(start.report, &error, sizeof error);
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

// Whether a debugger or another tracer follows batrun. When it detaches
// from a child that shares batrun's memory, it takes its breakpoints out of
// that memory: batrun's own. Waiting for the execve keeps them.
bool BeingTraced() {
  FILE* status = std::fopen("/proc/self/status", "re");
  if (status == nullptr) return false;
  char line[256];
  long tracer = 0;
  while (std::fgets(line, sizeof line, status) != nullptr)
    if (std::strncmp(line, "TracerPid:", 10) == 0) tracer = std::strtol(line + 10, nullptr, 10);
  std::fclose(status);
  return tracer != 0;
}

// A child that batrun waits for. qemu's user mode makes a copy of batrun's
// memory for it, as fork does, and returns before its execve: so the error
// of a failed execve comes back through a pipe too, which the execve or the
// child's end closes.
pid_t StartChildWaitingForExecve(ChildStart& start, char* stack) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return -1;
  start.report = report[1];
  pid_t pid = clone(ChildMain, stack, CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
  int cloneError = errno;
  close(report[1]);
  start.report = -1;
  int error = 0;
  ssize_t n = 0;
  while (pid >= 0 && (n = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  if (pid >= 0 && n == static_cast<ssize_t>(sizeof error)) start.error = error;
  close(report[0]);
  errno = cloneError;
  return pid;
}

// The child shares batrun's memory until execve, as vfork's does, but batrun
// does not wait for the execve: it goes straight to the wait for the child's
// end. That spares a wake-up of batrun and two switches between the two
// processes a launch. Where such a child is refused (qemu's user mode
// answers EINVAL), cannot be followed (valgrind) or would cost a tracer its
// breakpoints, batrun waits for the execve, from then on.
pid_t StartChild(ChildStart& start) {
  static bool waitForExecve = !kExecveSparesErrno || UnderValgrind() || BeingTraced();
  char* stack = ChildStackTop();
  if (stack == nullptr) return -1;
  if (!waitForExecve) {
    pid_t pid = clone(ChildMain, stack, CLONE_VM | SIGCHLD, &start);
    if (pid >= 0 || errno == EAGAIN || errno == ENOMEM) return pid;
    waitForExecve = true;
  }
  return StartChildWaitingForExecve(start, stack);
}

}  // namespace

int RunChild(const char* path, char* const* argv, char* const* envp, const ChildSignalPlan& plan,
             int& status) {
  sigset_t before;
  const sigset_t* mask = HoldChildSignals(plan, before);
  ChildStart start{path, argv, envp, &plan, mask, 0, -1};
  pid_t pid = StartChild(start);
  int failed = ReleaseAndWait(plan, before, pid, pid < 0 ? errno : 0, status);
  return failed != 0 ? failed : start.error;
}

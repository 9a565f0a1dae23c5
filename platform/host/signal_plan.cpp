// The signals around a child program: the record of batrun's start, the
// exchange around a child, and the plan a child follows before its execve.
#include "platform/host/signal_plan.h"

#include <cstring>
#include <initializer_list>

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

// What a child's execve would make of a start disposition: a handler
// becomes the default.
struct sigaction AsExecveLeavesIt(const struct sigaction& action) {
  if ((action.sa_flags & SA_SIGINFO) == 0 &&
      (action.sa_handler == SIG_IGN || action.sa_handler == SIG_DFL))
    return action;
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  return fallback;
}

}  // namespace

volatile sig_atomic_t HostWaitingForChild = 0;

// The signals the wait changed go back to those of batrun's start; so do
// those that batrun catches but ignores while a child runs (Ctrl-C and
// Ctrl-\): their handlers are in the child until its execve, so they are
// held until the child has put the start's disposition first, and one that
// came meanwhile reaches the program (or ends the child) instead of being
// swallowed. The mask goes back to the start's once batrun has blocked
// anything (until then it is the start's).
ChildSignalPlan PlanChildSignals() {
  if (!signals.startRecorded) {
    uint64_t ignored = 0, caught = 0;
    bool known = ReadSignalClasses(ignored, caught);
    RecordStartDispositions(known, ignored, caught);
  }
  ChildSignalPlan plan{};
  sigemptyset(&plan.held);
  for (int s : {SIGINT, SIGQUIT, SIGCHLD}) {
    bool caughtByBatrun = (signals.ignoredWhileWaiting & SignalBit(s)) != 0;
    if (caughtByBatrun) {
      sigaddset(&plan.held, s);
      plan.holds = true;
    }
    if (caughtByBatrun || !SameAction(WaitingAction(s), signals.start[s])) {
      plan.signals[plan.count] = s;
      plan.actions[plan.count++] = AsExecveLeavesIt(signals.start[s]);
    }
  }
  plan.mask = signals.maskChanged ? &signals.startMask : nullptr;
  return plan;
}

bool SignalsOnBatrunSide() {
  return !signals.childSide;
}

void ExchangeSignals() {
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

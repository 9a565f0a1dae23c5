// The signals around a child program. batrun records the dispositions and
// the mask of its start, which every child must get; the exchange
// (ExchangeSignals) installs them while a child runs and puts batrun's own
// back afterwards; the plan says what a child still has to put right itself
// before its execve. The kernel's lists of ignored and caught signals spare
// most of the asking (ReadSignalClasses).
#pragma once

#include <signal.h>

#include <cstdint>

// What a child does to its signals between its start and its execve:
// `signals[i]` goes back to `actions[i]`, then the mask becomes `mask` (the
// mask batrun had before `held`, when null). `held` is blocked from just
// before the child starts until batrun has started it, so that a signal
// meant for the child waits for its resets instead of reaching a handler of
// batrun's in the child. The plan is a copy: the child reads nothing else of
// batrun's signal state.
struct ChildSignalPlan {
  static constexpr int kMostResets = 3;
  int signals[kMostResets];
  struct sigaction actions[kMostResets];
  int count;
  sigset_t held;
  bool holds;            // `held` is not empty
  const sigset_t* mask;  // or null
};

// The plan for the next child. The first call records the dispositions of
// batrun's start, if the exchange has not.
ChildSignalPlan PlanChildSignals();

// The first call of a pair installs what batrun holds while a child runs
// (the dispositions of its start, but for Ctrl-C and Ctrl-\, whose handlers
// do nothing then) and keeps batrun's own; the second puts back those that
// differ. Whether the next call goes to the child's side:
bool SignalsOnBatrunSide();
void ExchangeSignals();

// Which signals the process ignores (`ignored`) and which it catches
// (`caught`), one bit a signal (bit 0 is signal 1), in one question to the
// kernel; false where the host cannot answer so, and each signal is then
// asked by itself. One definition a host, chosen by the build
// (signal_classes_proc.cpp reads /proc/self/stat).
bool ReadSignalClasses(uint64_t& ignored, uint64_t& caught);

// Records a signal's disposition as batrun found it before installing its
// own, for the children's start.
void NoteStartAction(int signal, const struct sigaction& found);

// Blocks the signals of `block` (none when null), recording on the first call
// the mask that children start with.
bool BlockSignalsKeepingStartMask(const sigset_t* block);

// batrun's handler of `signal` does nothing while a child runs: the exchange
// leaves it in place.
void NoteIgnoredWhileWaiting(int signal);

// Set between the two vector exchanges around a child: batrun's handlers of
// Ctrl-C and Ctrl-\ then do nothing, as batrun ignores both while it waits.
extern volatile sig_atomic_t HostWaitingForChild;

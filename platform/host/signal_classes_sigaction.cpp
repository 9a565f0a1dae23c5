// POSIX keeps no list of a process's ignored and caught signals that one
// call reads: each signal is asked by itself, with sigaction.
#include "platform/host/signal_plan.h"

bool ReadSignalClasses(uint64_t&, uint64_t&) {
  return false;
}

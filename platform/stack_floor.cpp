#include "platform/stack_floor.h"

#include <sys/resource.h>

namespace {
constexpr uintptr_t kBudget = uintptr_t{4} << 20;
// Kept free under the floor: the run-time error's own path, the platform's
// calls from the deepest handler, and the signal handlers.
constexpr uintptr_t kReserve = uintptr_t{512} << 10;
}  // namespace

uintptr_t HostStackFloor(uintptr_t top) {
  uintptr_t budget = kBudget;
  struct rlimit limit;
  if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    uintptr_t room = limit.rlim_cur > 2 * kReserve ? limit.rlim_cur - kReserve : kReserve;
    if (room < budget) budget = room;
  }
  return top > budget ? top - budget : 0;
}

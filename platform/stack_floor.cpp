#include "platform/stack_floor.h"

#include <pthread.h>
#include <sys/resource.h>

namespace {
constexpr uintptr_t kBudget = uintptr_t{4} << 20;
// Kept free under the floor: the run-time error's own path, the platform's
// calls from the deepest handler, and the signal handlers.
constexpr uintptr_t kReserve = uintptr_t{512} << 10;

// The stack limit at start. The GNU C library asked it already for its
// threads' default size (that limit, or 8 MiB when unlimited), so no system
// call is needed there; a portable build asks POSIX's getrlimit.
bool StackLimit(uintptr_t& bytes) {
#if defined(__GLIBC__) && !defined(BATRUN_PORTABLE)
  pthread_attr_t defaults;
  size_t size = 0;
  bool ok = pthread_getattr_default_np(&defaults) == 0;
  if (ok) {
    ok = pthread_attr_getstacksize(&defaults, &size) == 0;
    pthread_attr_destroy(&defaults);
  }
  if (ok) bytes = size;
  return ok;
#else
  struct rlimit limit;
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
  bytes = limit.rlim_cur;
  return true;
#endif
}

}  // namespace

uintptr_t HostStackFloor(uintptr_t top) {
  uintptr_t budget = kBudget;
  uintptr_t limit = 0;
  if (StackLimit(limit)) {
    uintptr_t room = limit > 2 * kReserve ? limit - kReserve : kReserve;
    if (room < budget) budget = room;
  }
  return top > budget ? top - budget : 0;
}

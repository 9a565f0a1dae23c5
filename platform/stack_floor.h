// The host's stack floor for nested Activations: a budget below the stack
// position where the script starts, as large as 1,000 Activations of the
// deepest kind (a ForFiles pass through Run) need and never deeper than the
// process's stack limit allows.
#pragma once

#include <cstdint>

uintptr_t HostStackFloor(uintptr_t top);

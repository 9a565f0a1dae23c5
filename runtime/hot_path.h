// BATRUN_HOT marks the functions that every line of a loop of messages runs:
// the compiler puts them side by side, away from the rest of the program.
// After each write the system call has left little of the program in the
// processor's caches, and code fetched from a few neighbouring lines comes
// back sooner than from lines spread over the whole program. The DOS build
// has one small code segment, where placement makes no difference.
#pragma once

#if defined(BATRUN_DOS)
#define BATRUN_HOT
#else
#define BATRUN_HOT [[gnu::hot]]
#endif

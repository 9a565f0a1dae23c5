// The parser behind ReadSignalClasses on Linux, for its tests.
#pragma once

#include <cstdint>

// From the text of /proc/PID/stat: fields 33 (ignored) and 34 (caught);
// false when the text is not the stat line of process `pid`.
bool ParseSignalClasses(const char* text, long pid, uint64_t& ignored, uint64_t& caught);

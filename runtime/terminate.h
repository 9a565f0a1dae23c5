// Ending the program.
#pragma once

#include <cstdint>

// The standard exit sequence: streams closed (what is buffered is written),
// then the process ends with `code`. Never returns.
[[noreturn]] void Terminate(uint8_t code);

// Ends the program with runtime error `code` (202 nesting too deep, 203 heap
// exhausted) after writing out what is buffered.
[[noreturn]] void RuntimeError(uint8_t code);

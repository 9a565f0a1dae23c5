// Start-up: the runtime state prepared once before the script runs.
#pragma once

#include <cstdint>

// Prepares the runtime in order: the option byte, the parameter slots and
// the arguments, the master environment, the letter variables, and the
// script's output and input streams. The image must already be loaded.
void StartUp();

// The program entry after the platform's own start-up: console initialisation,
// StartUp, the script from offset 1, Terminate with 0. Never returns.
[[noreturn]] void RunScript();

// Empties every table of the runtime, for tests that run several scripts in
// one process. Heap blocks are the platform's to forget.
void ResetRuntimeState();

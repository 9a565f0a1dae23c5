// The instruction loop.
#pragma once

#include <cstdint>

#include "runtime/activation.h"

// Runs instructions from `start` in a new Activation until it meets End or
// Return. Exit ends the program from inside instead. Activations nest on the
// stack (Call and ForFiles passes); one that would begin below the
// platform's stack floor ends the program with run-time error 202 instead of
// running out of stack.
void ExecuteFrom(ScriptOffset start);

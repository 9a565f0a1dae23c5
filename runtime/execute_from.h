// The instruction loop.
#pragma once

#include <cstdint>

#include "runtime/activation.h"

// How deep Activations may nest (Call and ForFiles passes). A script that
// calls itself without end stops here with runtime error 202 instead of
// exhausting the host's stack.
constexpr uint16_t kMaxActivationDepth = 1000;

// Runs instructions from `start` in a new Activation until it meets End or
// Return. Exit ends the program from inside instead.
void ExecuteFrom(ScriptOffset start);

// The after-instruction step: flush ScriptOutput and end a redirection.
void RestoreOutput();

// Activations alive now; reset by start-up.
extern uint16_t ActivationDepth;

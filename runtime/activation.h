// The state of one run of the instruction loop.
#pragma once

#include <cstdint>

using ScriptOffset = uint16_t;

struct Activation {
  ScriptOffset pc;
  uint8_t opcode;
  uint16_t errorLevel;
  bool returnFlag;
};

// The shared assignment step of GetKey, Input and Count.
#pragma once

#include <cstdint>

#include "runtime/counted_string.h"

// Sets the variable named by the letter in the master environment and, when
// that succeeds, in the letter variables; "Environment is full" otherwise.
void AssignVariable(uint8_t letter, ByteView value);

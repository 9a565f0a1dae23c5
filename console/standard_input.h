// The standard input stream that Input reads its lines from: a 128-byte
// buffer over DOS handle 0.
#pragma once

#include <cstdint>

#include "runtime/counted_string.h"

void AttachStandardInput();
// One line: up to 127 characters before the line end; the rest of the line
// is skipped. At the end of the input the answer is empty.
void ReadInputLine(CountedString<127>& line);
void ResetStandardInput();

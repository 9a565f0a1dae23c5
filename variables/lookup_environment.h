// Reading an environment variable.
#pragma once

#include "runtime/counted_string.h"

// The value of an environment variable in the block at offset 2Ch of the
// program's PSP; empty when it is not there.
void LookupEnvironment(ByteView name, CountedString<255>& value);

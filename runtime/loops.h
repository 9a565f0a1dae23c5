// The helpers of the two loop instructions, ForFiles and Count.
#pragma once

#include <cstdint>

#include "runtime/counted_string.h"

// The mask's directory part, up to and including its last separator (`\`,
// or `/` where the target's rules let it separate), then the found name; cut
// to 127.
void JoinFoundPath(ByteView mask, ByteView name, CountedString<127>& result);

// Count's number conversion: leading spaces, an optional sign, then decimal
// digits or `$` and hexadecimal digits, nothing after. The value modulo
// 65,536; 0 for an empty text, any other character, or a value outside the
// signed 32-bit range.
uint16_t CountLimitOf(ByteView text);

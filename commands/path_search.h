// The path search of Run: a file name tried as given, then in each directory
// of a list, until the DOS file-attribute query finds a file.
#pragma once

#include <cstdint>

#include "platform/dos_platform.h"
#include "runtime/counted_string.h"

// Tries `fileName`, then each entry of `directoryList` + "\" + `fileName`
// ("\" left out after an entry ending in ":" or "\"; an empty entry gives
// "\" + `fileName`). A candidate qualifies when the query succeeds, it is
// neither a directory nor a volume label, and its attributes hold every bit
// of `requiredAttributes`. Entries are separated by ";"; where the target's
// rules allow it, each piece is also separated at ":", except a ":" that
// ends a lone drive letter (a DOS list and a host list in one value).
// Returns the first qualifying candidate as built, or false. Candidates
// longer than the found path (kFoundPathCapacity) can hold are passed
// over: cut, they would name another file. The search is the platform's
// SearchPath step, whose default (CoreSearchPath) is this one.
bool PathSearch(ByteView fileName, ByteView directoryList, uint16_t requiredAttributes,
                CountedString<kFoundPathCapacity>& result);

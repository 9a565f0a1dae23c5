// The first command interpreter's environment block: found once at start-up
// and edited in place, so variables a script sets outlive it.
#pragma once

#include <cstdint>

#include "environment/master_index.h"
#include "runtime/counted_string.h"

constexpr uint16_t kNoMasterSegment = 0xFFFF;

extern uint16_t MasterSegment;  // 0xFFFF: none was found
extern uint16_t MasterSize;     // in bytes

// Walks the memory-control-block chain, adopts the interpreter's block and
// releases the program's own.
void LocateMasterEnvironment();

struct MasterSearch {
  bool found;
  uint16_t entryStart;
  uint16_t entryEnd;  // just past the entry's NUL
};
MasterSearch FindMasterVariable(ByteView key);

// Replaces, deletes or appends one NAME=value entry. False when there is no
// master environment or no room.
bool SetMasterVariable(ByteView text);

// The block at MasterSegment, at most 32,768 bytes; no bytes when there is
// no master environment.
MasterBlockView MasterBlock();

void ResetMasterEnvironment();

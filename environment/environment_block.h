// Reading DOS memory: words at segment:offset, and environment blocks.
#pragma once

#include <cstdint>

#include "platform/far_memory.h"

struct EnvironmentBlock {
  FarBytes bytes;  // null when the block lies outside memory
  uint16_t size;
};

// A word of conventional memory; 0 when it lies outside. Writes outside are
// dropped.
uint16_t ReadMemoryWord(uint16_t segment, uint16_t offset);
uint8_t ReadMemoryByte(uint16_t segment, uint16_t offset);
void WriteMemoryWord(uint16_t segment, uint16_t offset, uint16_t value);

// The block at `segment`, as large as the control block before it says (at
// most 32,768 bytes).
EnvironmentBlock EnvironmentBlockAt(uint16_t segment);
// The block named at offset 2Ch of the program's own PSP.
EnvironmentBlock OwnEnvironmentBlock();
// The index of the empty entry's NUL, walking entry by entry from 0; the
// block's size when the list is not terminated inside it.
uint16_t EndOfEntries(const EnvironmentBlock& block);

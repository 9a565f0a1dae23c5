// The entries of an environment block: "NAME=value" texts, each ended by a
// NUL, up to an empty entry. Shared by the core and the platforms.
#pragma once

#include <string.h>

#include <cstdint>

#include "platform/far_memory.h"

// The index of the NUL that ends the entry starting at `start`; `size` when
// the entry does not end inside the block.
inline uint16_t EnvironmentEntryEnd(const uint8_t* block, uint16_t size, uint16_t start) {
  const void* nul = memchr(block + start, 0, size - start);
  return nul != nullptr ? static_cast<uint16_t>(static_cast<const uint8_t*>(nul) - block) : size;
}

// The same for a block in far memory (the core's blocks).
inline uint16_t EnvironmentEntryEnd(const FarBytes& block, uint16_t size, uint16_t start) {
  int32_t nul = block.Find(start, 0, static_cast<uint16_t>(size - start));
  return nul >= 0 ? static_cast<uint16_t>(nul) : size;
}

inline uint8_t EnvironmentByte(const uint8_t* block, uint16_t i) {
  return block[i];
}
inline uint8_t EnvironmentByte(const FarBytes& block, uint16_t i) {
  return block.Get(i);
}

// Calls visit(start, end) for each entry from index 0 up to the empty entry;
// `end` is EnvironmentEntryEnd of the entry, so an entry that runs off the
// block is visited last with `end` == `size`. The walk stops early when
// `visit` returns false. Returns where it stopped: the index of the empty
// entry's NUL, `size` when the list does not end inside the block, or the
// `end` of the entry whose visit stopped it.
template <typename Bytes, typename Visit>
uint16_t WalkEnvironmentEntries(const Bytes& block, uint16_t size, Visit visit) {
  uint16_t i = 0;
  while (i < size && EnvironmentByte(block, i) != 0) {
    uint16_t end = EnvironmentEntryEnd(block, size, i);
    if (!visit(i, end) || end >= size) return end;
    i = static_cast<uint16_t>(end + 1);
  }
  return i;
}

// Variable names are stored and looked up with ASCII letters upper-cased.
inline void UpperCaseName(uint8_t* name, uint16_t length) {
  for (uint16_t i = 0; i < length; ++i)
    if (name[i] >= 'a' && name[i] <= 'z') name[i] = static_cast<uint8_t>(name[i] - ('a' - 'A'));
}

// FarBytes: a run of conventional memory at some segment, as the platform
// hands it out (the environment blocks, the memory-control-block chain, the
// PSPs, the byte a vector points at). On the host it is the simulated memory
// behind a near pointer; on DOS it is a real segment, reached through FS.
// Indexes are offsets from the run's start; the caller keeps them inside the
// length it asked for.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(BATRUN_DOS)
#include "platform/dos/far_bytes.h"
#else
#include <string.h>

#include "platform/dos_layout.h"

struct FarBytes {
  uint8_t* bytes;  // nullptr: the run lies outside conventional memory

  bool IsNull() const { return bytes == nullptr; }
  uint8_t Get(uint16_t i) const { return bytes[i]; }
  void Put(uint16_t i, uint8_t value) const { bytes[i] = value; }
  uint16_t Word(uint16_t i) const { return LoadWord(bytes + i); }
  void PutWord(uint16_t i, uint16_t value) const { StoreWord(bytes + i, value); }
  // The index of the first `value` in [from, from + count), or -1.
  int32_t Find(uint16_t from, uint8_t value, uint16_t count) const {
    const void* at = memchr(bytes + from, value, count);
    return at == nullptr ? -1 : static_cast<int32_t>(static_cast<const uint8_t*>(at) - bytes);
  }
  bool Matches(uint16_t at, const uint8_t* text, uint16_t count) const {
    return memcmp(bytes + at, text, count) == 0;
  }
  // An overlapping move inside the run.
  void Move(uint16_t to, uint16_t from, uint16_t count) const {
    memmove(bytes + to, bytes + from, count);
  }
  void CopyOut(uint16_t at, uint8_t* to, uint16_t count) const { memcpy(to, bytes + at, count); }
  void CopyIn(uint16_t at, const uint8_t* from, uint16_t count) const {
    memcpy(bytes + at, from, count);
  }
};
#endif

// FarBytes on real-mode DOS: a segment and an offset, read and written
// through FS, which nothing else uses. Every access loads FS afresh, so a
// program or interrupt that changes it does no harm.
#pragma once

#include <cstdint>

struct FarBytes {
  uint16_t segment;
  uint16_t offset;
  bool valid;  // false (as in FarBytes{}): the run lies outside memory

  bool IsNull() const { return !valid; }
  uint8_t Get(uint16_t i) const {
    Select();
    return At()[i];
  }
  void Put(uint16_t i, uint8_t value) const {
    Select();
    At()[i] = value;
  }
  uint16_t Word(uint16_t i) const {
    Select();
    return static_cast<uint16_t>(At()[i] | (At()[i + 1] << 8));
  }
  void PutWord(uint16_t i, uint16_t value) const {
    Select();
    At()[i] = static_cast<uint8_t>(value & 0xFF);
    At()[i + 1] = static_cast<uint8_t>(value >> 8);
  }
  int32_t Find(uint16_t from, uint8_t value, uint16_t count) const {
    Select();
    for (uint16_t i = 0; i < count; ++i)
      if (At()[from + i] == value) return static_cast<int32_t>(from + i);
    return -1;
  }
  bool Matches(uint16_t at, const uint8_t* text, uint16_t count) const {
    Select();
    for (uint16_t i = 0; i < count; ++i)
      if (At()[at + i] != text[i]) return false;
    return true;
  }
  void Move(uint16_t to, uint16_t from, uint16_t count) const {
    Select();
    if (to < from) {
      for (uint16_t i = 0; i < count; ++i) At()[to + i] = At()[from + i];
    } else {
      for (uint16_t i = count; i > 0; --i) At()[to + i - 1] = At()[from + i - 1];
    }
  }
  void CopyOut(uint16_t at, uint8_t* to, uint16_t count) const {
    Select();
    for (uint16_t i = 0; i < count; ++i) to[i] = At()[at + i];
  }
  void CopyIn(uint16_t at, const uint8_t* from, uint16_t count) const {
    Select();
    for (uint16_t i = 0; i < count; ++i) At()[at + i] = from[i];
  }

 private:
  void Select() const { asm volatile("movw %0, %%fs" : : "r"(segment) : "memory"); }
  __seg_fs uint8_t* At() const {
    return reinterpret_cast<__seg_fs uint8_t*>(static_cast<uintptr_t>(offset));
  }
};

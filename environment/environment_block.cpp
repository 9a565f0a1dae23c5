#include "environment/environment_block.h"

#include "platform/dos_platform.h"

namespace {
constexpr uint16_t kEnvironmentWord = 0x2C;
constexpr uint16_t kLargestBlock = 32768;
}  // namespace

uint8_t ReadMemoryByte(uint16_t segment, uint16_t offset) {
  FarBytes at = Dos().Memory(segment, offset, 1);
  return at.IsNull() ? 0 : at.Get(0);
}

uint16_t ReadMemoryWord(uint16_t segment, uint16_t offset) {
  FarBytes at = Dos().Memory(segment, offset, 2);
  return at.IsNull() ? 0 : at.Word(0);
}

void WriteMemoryWord(uint16_t segment, uint16_t offset, uint16_t value) {
  FarBytes at = Dos().Memory(segment, offset, 2);
  if (!at.IsNull()) at.PutWord(0, value);
}

EnvironmentBlock EnvironmentBlockAt(uint16_t segment) {
  uint32_t size = static_cast<uint32_t>(ReadMemoryWord(static_cast<uint16_t>(segment - 1), 3)) * 16;
  if (size > kLargestBlock) size = kLargestBlock;
  FarBytes bytes = Dos().Memory(segment, 0, static_cast<uint16_t>(size));
  if (bytes.IsNull() || size == 0) return EnvironmentBlock{bytes, 0};
  return EnvironmentBlock{bytes, static_cast<uint16_t>(size)};
}

EnvironmentBlock OwnEnvironmentBlock() {
  return EnvironmentBlockAt(ReadMemoryWord(Dos().OwnPspSegment(), kEnvironmentWord));
}

uint16_t EndOfEntries(const EnvironmentBlock& block) {
  uint16_t i = 0;
  while (i < block.size && block.bytes.Get(i) != 0) {
    while (i < block.size && block.bytes.Get(i) != 0) ++i;
    if (i < block.size) ++i;
  }
  return i;
}

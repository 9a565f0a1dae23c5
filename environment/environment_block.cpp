/*
 * Reads and writes DOS memory by segment and offset, and on top of that locates environment blocks
 * and their sizes. A block's size comes from the paragraph count in the memory control block one
 * segment below it. Memory the platform returns as null reads as 0 and ignores writes.
 */
#include "environment/environment_block.h"

#include "environment/environment_entries.h"
#include "platform/dos_layout.h"
#include "platform/dos_platform.h"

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
  uint32_t size =
      static_cast<uint32_t>(ReadMemoryWord(static_cast<uint16_t>(segment - 1), kMcbParagraphs)) *
      kParagraphBytes;
  // Capped while still 32 bits wide: a count of FFFFh paragraphs is 1048560 bytes, which the casts
  // below would truncate.
  if (size > kMaxEnvironmentBlock) size = kMaxEnvironmentBlock;
  FarBytes bytes = Dos().Memory(segment, 0, static_cast<uint16_t>(size));
  // An unreadable control block gives size 0 and so also ends here.
  if (bytes.IsNull() || size == 0) return EnvironmentBlock{FarBytes{}, 0};
  return EnvironmentBlock{bytes, static_cast<uint16_t>(size)};
}

EnvironmentBlock OwnEnvironmentBlock() {
  return EnvironmentBlockAt(ReadMemoryWord(Dos().OwnPspSegment(), kPspEnvironment));
}

uint16_t EndOfEntries(const EnvironmentBlock& block) {
  return WalkEnvironmentEntries(block.bytes, block.size, [](uint16_t, uint16_t) { return true; });
}

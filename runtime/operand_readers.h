// The four operand readers. Each reads at `pc` and advances it; `pc` wraps at
// 16 bits, so no read can leave the image.
#pragma once

#include <cstdint>

#include "runtime/activation.h"
#include "runtime/counted_string.h"
#include "runtime/script_image.h"

// Inline: the loop reads an opcode per instruction.
inline uint8_t ReadScriptByte(Activation& a) {
  return ImageByte(a.pc++);
}
inline uint16_t ReadScriptWord(Activation& a) {
  uint16_t word = ImageWord(a.pc);
  a.pc = static_cast<uint16_t>(a.pc + 2);
  return word;
}
// The CountedString at `pc`, cut to `capacity`; `pc` passes every stored byte.
void ReadScriptRawText(Activation& a, uint8_t capacity, CountedString<127>& result);
// As ReadScriptRawText, then expanded and cut to `capacity` again.
void ReadScriptText(Activation& a, uint8_t capacity, CountedString<127>& result);

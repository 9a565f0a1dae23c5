// The compiled script: a writable 65,536-byte array. Byte 0 is the option
// byte; instructions begin at offset 1. Bytes past the loaded image are 0, so
// a script that runs off its end meets End. Where it lives is the target's
// (platform/script_memory.h); the core reads and writes it through
// ImageByte and StoreImageByte.
#pragma once

#include <cstdint>

#include "platform/script_memory.h"

extern bool UseShellAlways;

// The little-endian word at `at`; its second byte wraps to offset 0 after
// the image's last.
inline uint16_t ImageWord(uint16_t at) {
  return static_cast<uint16_t>(ImageByte(at) | (ImageByte(static_cast<uint16_t>(at + 1)) << 8));
}
inline void StoreImageWord(uint16_t at, uint16_t value) {
  StoreImageByte(at, static_cast<uint8_t>(value & 0xFF));
  StoreImageByte(static_cast<uint16_t>(at + 1), static_cast<uint8_t>(value >> 8));
}

#if !defined(BATRUN_DOS)
// Copies an image in (cut to 65,536 bytes) and zeroes the rest.
void LoadScriptImage(const uint8_t* bytes, uint32_t length);
#endif

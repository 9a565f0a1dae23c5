// The compiled script: a writable 65,536-byte array. Byte 0 is the option
// byte; instructions begin at offset 1. Bytes past the loaded image are 0, so
// a script that runs off its end meets End.
#pragma once

#include <cstdint>

constexpr uint32_t kScriptImageSize = 65536;

extern uint8_t ScriptImage[kScriptImageSize];
extern bool UseShellAlways;

// The little-endian word at `at`; its second byte wraps to offset 0 after
// the image's last.
inline uint16_t ImageWord(uint16_t at) {
  return static_cast<uint16_t>(ScriptImage[at] | (ScriptImage[static_cast<uint16_t>(at + 1)] << 8));
}
inline void StoreImageWord(uint16_t at, uint16_t value) {
  ScriptImage[at] = static_cast<uint8_t>(value & 0xFF);
  ScriptImage[static_cast<uint16_t>(at + 1)] = static_cast<uint8_t>(value >> 8);
}

// Copies an image in (cut to 65,536 bytes) and zeroes the rest.
void LoadScriptImage(const uint8_t* bytes, uint32_t length);

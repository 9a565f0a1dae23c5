// Where the script image lives: ImageByte and StoreImageByte read and write
// it at a ScriptOffset. On the host it is a 65,536-byte array; on DOS it is a
// segment of its own (platform/dos/script_segment.h). Either way bytes past
// the loaded image read as 0 and bytes written there read back.
#pragma once

#include <cstdint>

#include "runtime/counted_string.h"

#if defined(BATRUN_DOS)
#include "platform/dos/script_segment.h"
#else
constexpr uint32_t kScriptImageSize = 65536;
extern uint8_t ScriptImage[kScriptImageSize];

inline uint8_t ImageByte(uint16_t at) {
  return ScriptImage[at];
}
inline void StoreImageByte(uint16_t at, uint8_t value) {
  ScriptImage[at] = value;
}
#endif

// `count` bytes from `at` on, wrapping to offset 0 after the image's last.
inline void CopyImageBytes(uint16_t at, uint8_t* to, uint16_t count) {
#if !defined(BATRUN_DOS)
  if (at + static_cast<uint32_t>(count) <= kScriptImageSize) {
    CopyBytes(to, ScriptImage + at, count);
    return;
  }
#endif
  for (uint16_t i = 0; i < count; ++i) to[i] = ImageByte(static_cast<uint16_t>(at + i));
}

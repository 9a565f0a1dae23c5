// The script image on DOS: a segment of its own, reached through GS. The
// segment holds the image and room past it for what Count writes there (a
// Count near the end keeps its words at most 261 bytes past the image's last
// byte); reads beyond the segment's bytes give 0, and writes there, which no
// instruction can make, are dropped.
#pragma once

#include <cstdint>

constexpr uint32_t kScriptImageSize = 65536;
constexpr uint16_t kScriptImageSlack = 272;

// Bytes the segment holds (up to 65,536); set by the DOS start-up.
extern uint32_t ScriptSegmentBytes;

inline __seg_gs uint8_t* ScriptSegmentAt(uint16_t at) {
  return reinterpret_cast<__seg_gs uint8_t*>(static_cast<uintptr_t>(at));
}
inline uint8_t ImageByte(uint16_t at) {
  return at < ScriptSegmentBytes ? *ScriptSegmentAt(at) : 0;
}
inline void StoreImageByte(uint16_t at, uint8_t value) {
  if (at < ScriptSegmentBytes) *ScriptSegmentAt(at) = value;
}

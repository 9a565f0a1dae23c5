#include "runtime/script_image.h"

bool UseShellAlways = false;

#if !defined(BATRUN_DOS)
uint8_t ScriptImage[kScriptImageSize];

namespace {
// Static storage starts zeroed, so the first load leaves the bytes past the
// image alone; only a later load (tests run many scripts) clears them.
bool imageLoadedBefore = false;
}  // namespace

void LoadScriptImage(const uint8_t* bytes, uint32_t length) {
  if (length > kScriptImageSize) length = kScriptImageSize;
  for (uint32_t i = 0; i < length; ++i) ScriptImage[i] = bytes[i];
  if (imageLoadedBefore)
    for (uint32_t i = length; i < kScriptImageSize; ++i) ScriptImage[i] = 0;
  imageLoadedBefore = true;
}
#endif

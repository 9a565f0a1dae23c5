#include "runtime/script_image.h"

uint8_t ScriptImage[kScriptImageSize];
bool UseShellAlways = false;

void LoadScriptImage(const uint8_t* bytes, uint32_t length) {
  if (length > kScriptImageSize) length = kScriptImageSize;
  for (uint32_t i = 0; i < length; ++i) ScriptImage[i] = bytes[i];
  for (uint32_t i = length; i < kScriptImageSize; ++i) ScriptImage[i] = 0;
}

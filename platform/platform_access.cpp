#include "platform/dos_platform.h"

namespace {
DosPlatform* current = nullptr;
}  // namespace

DosPlatform& Dos() {
  return *current;
}
void SetPlatform(DosPlatform* platform) {
  current = platform;
}

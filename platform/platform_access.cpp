/*
 * Holds the current platform pointer, which starts null until SetPlatform replaces it.
 */
#include "platform/dos_platform.h"

DosPlatform* CurrentPlatform = nullptr;

void SetPlatform(DosPlatform* platform) {
  CurrentPlatform = platform;
}

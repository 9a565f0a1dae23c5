/*
 * Both exits close the script output first; a platform call that returned would be undefined
 * behaviour.
 */
#include "runtime/terminate.h"

#include "platform/dos_platform.h"
#include "runtime/layer_services.h"

void Terminate(uint8_t code) {
  CloseScriptOutput();
  Dos().Exit(code);
  __builtin_unreachable();
}

void RuntimeError(uint8_t code) {
  CloseScriptOutput();
  Dos().RuntimeError(code);
  __builtin_unreachable();
}

/*
 * Both exits close the script output before the platform call, because control never comes back
 * afterwards.
 */
#include "runtime/terminate.h"

#include "console/script_output.h"
#include "platform/dos_platform.h"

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

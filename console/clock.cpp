#include "console/clock.h"

#include "console/console_services.h"
#include "runtime/handlers.h"
#include "runtime/operand_readers.h"

ClockState TheClock{0, 1, 1, 7, 0};

void ResetClock() { TheClock = ClockState{0, 1, 1, 7, 0}; }

void ShowClock() {}

uint8_t ReadKeyWithClock() {
  for (;;) {
    uint8_t c = ReadRawKey();
    if (c != 0) return c;
    ReadRawKey();
  }
}

void Clock(Activation& a) {
  TheClock.enabled = ReadScriptByte(a);
  if (TheClock.enabled == 0) return;
  TheClock.column = ReadScriptByte(a);
  TheClock.row = ReadScriptByte(a);
  uint8_t foreground = ReadScriptByte(a);
  uint8_t background = ReadScriptByte(a);
  TheClock.attribute = static_cast<uint8_t>(foreground | (background * 16));
  TheClock.lastShown = 0;
}

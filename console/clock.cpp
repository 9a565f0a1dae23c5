#include "console/clock.h"

#include "console/console_services.h"
#include "platform/dos_platform.h"
#include "runtime/handlers.h"
#include "runtime/layer_services.h"
#include "runtime/number_text.h"
#include "runtime/operand_readers.h"

ClockState TheClock{0, 1, 1, 7, 0};
void (*BeforeInstruction)() = nullptr;

void ResetClock() {
  TheClock = ClockState{0, 1, 1, 7, 0};
  BeforeInstruction = nullptr;
}

void ShowClock() {
  DosTime now = Dos().GetTime();
  uint16_t t = static_cast<uint16_t>(now.hour * 100 + now.minute);
  if (t == TheClock.lastShown) return;
  TheClock.lastShown = t;
  // t in decimal, zero-padded to four digits, a colon before the third.
  CountedString<5> text;
  text.Clear();
  AppendDecimal(t / 100 % 100, 2, text);
  text.Append(':');
  AppendDecimal(t % 100, 2, text);
  uint8_t column = CursorColumn();
  uint8_t row = CursorRow();
  uint8_t attribute = TextAttribute;
  TextAttribute = TheClock.attribute;
  MoveCursorTo(TheClock.column, TheClock.row);
  ConsoleWrite(text.View());
  MoveCursorTo(column, row);
  TextAttribute = attribute;
}

uint16_t ReadAnyKeyWithClock() {
  for (;;) {
    if (TheClock.enabled != 0) ShowClock();
    if (!KeyAvailable()) {
      // Sleeps until a key or the next minute instead of polling without
      // pause; a DOS build returns at once.
      Dos().WaitForKeyOrMinute();
      continue;
    }
    uint8_t c = ReadRawKey();
    if (c != 0) return c;
    return static_cast<uint16_t>(kScanKey | ReadRawKey());
  }
}

uint8_t ReadKeyWithClock() {
  for (;;) {
    uint16_t key = ReadAnyKeyWithClock();
    if (key < kScanKey) return static_cast<uint8_t>(key);
  }
}

void Clock(Activation& a) {
  TheClock.enabled = ReadScriptByte(a);
  BeforeInstruction = TheClock.enabled != 0 ? ShowClock : nullptr;
  if (TheClock.enabled == 0) return;
  TheClock.column = ReadScriptByte(a);
  TheClock.row = ReadScriptByte(a);
  uint8_t foreground = ReadScriptByte(a);
  uint8_t background = ReadScriptByte(a);
  TheClock.attribute = static_cast<uint8_t>((foreground | (background * 16)) & 0xFF);
  TheClock.lastShown = 0;
}

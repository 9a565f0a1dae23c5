#include "console/clock.h"

#include "console/console_services.h"
#include "platform/dos_platform.h"
#include "runtime/handlers.h"
#include "runtime/operand_readers.h"

ClockState TheClock{0, 1, 1, 7, 0};

void ResetClock() {
  TheClock = ClockState{0, 1, 1, 7, 0};
}

void ShowClock() {
  DosTime now = Dos().GetTime();
  uint16_t t = static_cast<uint16_t>(now.hour * 100 + now.minute);
  if (t == TheClock.lastShown) return;
  TheClock.lastShown = t;
  // t in decimal, zero-padded to four digits, a colon before the third.
  uint8_t text[5];
  text[0] = static_cast<uint8_t>('0' + t / 1000 % 10);
  text[1] = static_cast<uint8_t>('0' + t / 100 % 10);
  text[2] = ':';
  text[3] = static_cast<uint8_t>('0' + t / 10 % 10);
  text[4] = static_cast<uint8_t>('0' + t % 10);
  uint8_t column = CursorColumn();
  uint8_t row = CursorRow();
  uint8_t attribute = TextAttribute;
  TextAttribute = TheClock.attribute;
  MoveCursorTo(TheClock.column, TheClock.row);
  ConsoleWrite(ByteView{text, 5});
  MoveCursorTo(column, row);
  TextAttribute = attribute;
}

uint8_t ReadKeyWithClock() {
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
    ReadRawKey();  // the scan code of a key without a character
  }
}

void Clock(Activation& a) {
  TheClock.enabled = ReadScriptByte(a);
  if (TheClock.enabled == 0) return;
  TheClock.column = ReadScriptByte(a);
  TheClock.row = ReadScriptByte(a);
  uint8_t foreground = ReadScriptByte(a);
  uint8_t background = ReadScriptByte(a);
  TheClock.attribute = static_cast<uint8_t>((foreground | (background * 16)) & 0xFF);
  TheClock.lastShown = 0;
}

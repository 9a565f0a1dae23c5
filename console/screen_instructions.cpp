// ClearEol, ClearScreen, Color, ShowDate, Wait and Locate.
#include "console/console_services.h"
#include "console/script_output.h"
#include "platform/dos_platform.h"
#include "runtime/handlers.h"
#include "runtime/operand_readers.h"

void ClearEol(Activation&) {
  ClearToWindowEdge();
}

void ClearScreen(Activation&) {
  ClearConsoleWindow();
}

void Color(Activation& a) {
  uint8_t foreground = ReadScriptByte(a);
  uint8_t background = ReadScriptByte(a);
  SetForegroundColor(foreground);
  SetBackgroundColor(background);
}

void ShowDate(Activation& a) {
  DosDate date = Dos().GetDate();
  uint32_t v = static_cast<uint32_t>(date.day) * 10000 + static_cast<uint32_t>(date.month) * 100 +
               date.year % 100;
  uint8_t digits[10];
  uint8_t count = 0;
  do {
    digits[count++] = static_cast<uint8_t>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  CountedString<10> text;
  text.Clear();
  if (count < 6) text.Append('0');
  while (count > 0) text.Append(digits[--count]);
  // Insert "." before the fifth character, then before the third.
  CountedString<10> dotted;
  dotted.Clear();
  for (uint8_t i = 0; i < text.length; ++i) {
    if (i == 2 || i == 4) dotted.Append('.');
    dotted.Append(text.text[i]);
  }
  uint8_t column = ReadScriptByte(a);
  uint8_t row = ReadScriptByte(a);
  MoveCursorTo(column, row);
  WriteScriptText(dotted.View());
}

void Wait(Activation& a) {
  uint32_t remaining = static_cast<uint32_t>(ReadScriptByte(a)) * 1000;
  while (remaining > 0) {
    uint16_t step = remaining > 65535 ? 65535 : static_cast<uint16_t>(remaining);
    DelayMilliseconds(step);
    remaining -= step;
  }
}

void Locate(Activation& a) {
  uint8_t column = ReadScriptByte(a);
  uint8_t row = ReadScriptByte(a);
  MoveCursorTo(column, row);
}

// ClearEol, ClearScreen, Color, ShowDate, Wait and Locate.
#include "console/console_services.h"
#include "console/script_output.h"
#include "platform/dos_platform.h"
#include "runtime/handlers.h"
#include "runtime/number_text.h"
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
  // Packs the date into one number whose decimal digits are day, month and two-digit year: 5 March
  // 2024 gives 50324, which becomes "050324" and then "05.03.24".
  uint32_t v = static_cast<uint32_t>(date.day) * 10000 + static_cast<uint32_t>(date.month) * 100 +
               date.year % 100;
  // A day below 10 gets its leading zero; nothing else is padded.
  CountedString<10> text;
  text.Clear();
  if (v < 100000) text.Append('0');
  AppendDecimal(v, 1, text);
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
  // The text goes through ScriptOutput, so when that is attached to a file the cursor move above
  // does not affect where it lands.
  WriteScriptText(dotted.View());
}

void Wait(Activation& a) {
  uint32_t remaining = static_cast<uint32_t>(ReadScriptByte(a)) * 1000;
  while (remaining > 0) {
    // A delay takes 16 bits, so 255 seconds, 255000 ms, runs as three steps of 65535 and one of
    // 58395; 0 seconds skips the loop.
    uint16_t step = remaining > 65535 ? 65535 : static_cast<uint16_t>(remaining);
    DelayMilliseconds(step);
    remaining -= step;
  }
}

void Locate(Activation& a) {
  // Separate statements fix the operand order, column first; as call arguments the two reads could
  // run in either order.
  uint8_t column = ReadScriptByte(a);
  uint8_t row = ReadScriptByte(a);
  MoveCursorTo(column, row);
}

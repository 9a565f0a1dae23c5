// Echo, Pause and Beep.
#include "console/script_output.h"
#include "runtime/handlers.h"
#include "runtime/operand_readers.h"

namespace {
constexpr uint8_t kEscape = 0x1B;
}  // namespace

void Echo(Activation& a) {
  CountedString<127> text;
  ReadScriptText(a, 127, text);
  RedirectOutput(text);
  WriteScriptText(text.View());
  if (text.length == 0 || text.text[0] != kEscape) WriteScriptLineEnd();
}

void Pause(Activation& a) {
  CountedString<127> text;
  ReadScriptText(a, 127, text);
}

void Beep(Activation&) { WriteScriptChar(0x07); }

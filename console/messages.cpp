// Echo, Pause and Beep.
#include "console/clock.h"
#include "console/fixed_messages.h"
#include "console/script_output.h"
#include "runtime/encoding.h"
#include "runtime/handlers.h"
#include "runtime/hot_path.h"
#include "runtime/operand_readers.h"
#include "variables/variable_instructions.h"

namespace {
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kBell = 0x07;
}  // namespace

BATRUN_HOT void Echo(Activation& a) {
  CountedString<127> text;
  ReadScriptText(a, TextCapacity(kEcho), text);
  RedirectOutput(text);
  WriteScriptText(text.View());
  if (text.length == 0 || text.text[0] != kEscape) WriteScriptLineEnd();
}

void Pause(Activation& a) {
  CountedString<127> text;
  ReadScriptText(a, TextCapacity(kPause), text);
  RedirectOutput(text);
  if (text.length == 0) text.Assign(LiteralText(kDefaultPausePrompt));
  WriteScriptText(text.View());
  // A pipe is no device, yet whoever reads it should see the prompt while
  // the program waits; a file's bytes come out the same either way.
  FlushScriptOutput();
  ReadKeyWithClock();
  WriteScriptLineEnd();
}

void Beep(Activation&) {
  WriteScriptChar(kBell);
}

void ReportEnvironmentFull() {
  WriteScriptLine(LiteralText(kEnvironmentFull));
}

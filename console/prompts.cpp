// GetKey and Input.
#include "console/clock.h"
#include "console/script_output.h"
#include "console/standard_input.h"
#include "runtime/handlers.h"
#include "runtime/operand_readers.h"

void GetKey(Activation& a) {
  CountedString<127> prompt;
  ReadScriptText(a, 127, prompt);
  ReadScriptByte(a);
  ReadScriptByte(a);
}

void Input(Activation& a) {
  CountedString<127> prompt;
  ReadScriptText(a, 127, prompt);
  ReadScriptByte(a);
  ReadScriptByte(a);
}

// Set, Shift and AssignVariable.
#include "runtime/handlers.h"
#include "runtime/operand_readers.h"
#include "variables/variable_instructions.h"

void Set(Activation& a) {
  CountedString<127> text;
  ReadScriptRawText(a, 127, text);
}

void Shift(Activation&) {}

void AssignVariable(uint8_t, ByteView) {}

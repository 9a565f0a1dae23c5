// Set, Shift and AssignVariable.
#include "variables/variable_instructions.h"

#include "environment/master_environment.h"
#include "runtime/encoding.h"
#include "runtime/handlers.h"
#include "runtime/operand_readers.h"
#include "variables/expand_text.h"
#include "variables/variable_store.h"

// "%%" and a letter (letter form), or NAME=value; references anywhere in the
// text are expanded, the name's included.
void Set(Activation& a) {
  CountedString<127> text;
  ReadScriptRawText(a, TextCapacity(kSet), text);
  if (text.length >= 2 && text.text[0] == '%' && text.text[1] == '%') {
    CountedString<127> rest;
    rest.Assign(text.text + 2, text.length - 2);
    ExpandText(rest);
    text = rest;
    // Nothing after "%%" names no letter: no letter variable changes.
    if (text.length > 0) {
      uint8_t skip = text.length < 2 ? text.length : 2;
      SetLetterVariable(text.text[0],
                        ByteView{text.text + skip, static_cast<uint16_t>(text.length - skip)});
    }
  } else {
    ExpandText(text);
  }
  if (!SetMasterVariable(text.View())) ReportEnvironmentFull();
}

// Slot 0's text goes; the other nine references move down one slot.
void Shift(Activation&) {
  StoreParameter(0, ByteView{nullptr, 0});
  for (uint8_t i = 0; i < 9; ++i) ParameterSlots[i] = ParameterSlots[i + 1];
  ParameterSlots[9] = nullptr;
}

void AssignVariable(uint8_t letter, ByteView value) {
  CountedString<255> text;
  text.Clear();
  text.Append(letter);
  text.Append('=');
  text.Append(ByteView{value.data, static_cast<uint16_t>(value.length < 127 ? value.length : 127)});
  if (SetMasterVariable(text.View()))
    SetLetterVariable(letter, value);
  else
    ReportEnvironmentFull();
}

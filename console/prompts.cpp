// GetKey and Input. Their prompts are never redirected: a ">" in them is
// written like any other character.
#include "console/clock.h"
#include "console/script_output.h"
#include "console/standard_input.h"
#include "runtime/encoding.h"
#include "runtime/handlers.h"
#include "runtime/operand_readers.h"
#include "variables/national_upcase.h"
#include "variables/variable_instructions.h"
#include "variables/variable_store.h"

namespace {

void WritePrompt(Activation& a, Opcode code) {
  CountedString<127> prompt;
  ReadScriptText(a, TextCapacity(code), prompt);
  WriteScriptText(prompt.View());
  // On a device the prompt is out already; a pipe gets it before the wait.
  FlushScriptOutput();
}

}  // namespace

void GetKey(Activation& a) {
  WritePrompt(a, kGetKey);
  uint8_t key = ReadKeyWithClock();
  // The letter and the switch are read only once the key is in.
  uint8_t letter = ReadScriptByte(a);
  uint8_t upperCase = ReadScriptByte(a);
  if (upperCase != 0) key = NationalUpCase(key);
  WriteScriptChar(key);
  WriteScriptLineEnd();
  AssignVariable(letter, ByteView{&key, 1});
}

void Input(Activation& a) {
  WritePrompt(a, kInput);
  CountedString<127> answer;
  ReadInputLine(answer);
  uint8_t letter = ReadScriptByte(a);
  uint8_t upperCase = ReadScriptByte(a);
  if (upperCase != 0) NationalUpCaseText(answer.text, answer.length);
  AssignVariable(letter, answer.View());
}

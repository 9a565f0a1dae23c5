// Goto and Jump, Call, Return, Exit and If.
#include "platform/dos_platform.h"
#include "runtime/encoding.h"
#include "runtime/execute_from.h"
#include "runtime/handlers.h"
#include "runtime/hot_path.h"
#include "runtime/operand_readers.h"
#include "runtime/script_image.h"
#include "runtime/terminate.h"

BATRUN_HOT void Goto(Activation& a) {
  a.pc = ReadScriptWord(a);
}

void Call(Activation& a) {
  // The operand is read first, so a.pc is past it when ExecuteFrom returns and this activation
  // goes on.
  ScriptOffset target = ReadScriptWord(a);
  ExecuteFrom(target);
}

void Return(Activation& a) {
  a.returnFlag = true;
}

void Exit(Activation& a) {
  Terminate(ReadScriptByte(a));
}

namespace {

bool FileExists(const CountedString<127>& pattern) {
  // At most the first 79 characters of the pattern are searched for.
  ByteView first79{pattern.text, static_cast<uint16_t>(pattern.length < 79 ? pattern.length : 79)};
  FindState search{};
  bool found = Dos().FindFirst(first79, kAttrArchive, search) == kDosOk;
  Dos().FindClose(search);
  return found;
}

bool Condition(Activation& a) {
  IfForm form = IfFormOf(a.opcode);
  uint8_t capacity = IfCondition(form).operands[0].capacity;
  switch (form) {
    // True from the operand upwards: operand 2 holds for error levels 2, 3 and so on.
    case IfForm::ErrorLevel: return ReadScriptByte(a) <= a.errorLevel;
    case IfForm::Exists: {
      CountedString<127> pattern;
      ReadScriptText(a, capacity, pattern);
      return FileExists(pattern);
    }
    case IfForm::Compare: {
      CountedString<127> first;
      CountedString<127> second;
      // Both texts are read before comparing, which leaves a.pc at the length byte that If reads
      // next, whatever the result.
      ReadScriptText(a, capacity, first);
      ReadScriptText(a, IfCondition(form).operands[1].capacity, second);
      return first.Equals(second.View());
    }
  }
  return false;
}

}  // namespace

void If(Activation& a) {
  bool negate = IfNegated(a.opcode);
  bool result = Condition(a) != negate;
  // This byte counts the guarded bytes after it. With a.pc at 100 and a length of 5, a true result
  // goes on at 101 and a false one at 106.
  uint8_t guardedLength = ImageByte(a.pc);
  a.pc = static_cast<uint16_t>(a.pc + (result ? 1 : 1 + guardedLength));
}

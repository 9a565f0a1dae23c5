// ForFiles: a body run once for every file that matches a mask.
#include "runtime/handlers.h"
#include "runtime/operand_readers.h"

void ForFiles(Activation& a) {
  ScriptOffset exitAddress = ReadScriptWord(a);
  ReadScriptByte(a);
  CountedString<127> mask;
  ReadScriptText(a, 67, mask);
  a.pc = exitAddress;
}

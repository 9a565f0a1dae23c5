// Count: a body run a given number of times.
#include "runtime/handlers.h"
#include "runtime/operand_readers.h"

void Count(Activation& a) {
  CountedString<127> specification;
  ReadScriptRawText(a, 5, specification);
  ReadScriptWord(a);
  ReadScriptWord(a);
  a.pc = ReadScriptWord(a);
}

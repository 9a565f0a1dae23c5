// Run: resolves a command line and starts it.
#include "runtime/handlers.h"
#include "runtime/operand_readers.h"

void RunCommand(Activation& a) {
  CountedString<127> line;
  ReadScriptText(a, 79, line);
}

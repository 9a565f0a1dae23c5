// The framed menu.
#include "runtime/handlers.h"
#include "runtime/operand_readers.h"

void Menu(Activation& a) {
  for (int i = 0; i < 4; ++i) ReadScriptByte(a);
  CountedString<127> title;
  ReadScriptText(a, 127, title);
}

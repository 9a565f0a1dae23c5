/*
 * Prints one line through int 21h, then exits with code 7.
 */
#include "platform/dos/dos_interrupt.h"

extern "C" [[noreturn]] void DosMain() {
  static const char kHello[] = "hello\r\n";
  DosRegisters r = DataRegisters();
  r.bx = 1;
  // Five letters, CR and LF; the NUL is left out.
  r.cx = 7;
  r.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(kHello));
  Int21(0x4000, r);
  Int21(0x4C07);
  for (;;) {
  }
}

// What compiled C++ asks of its runtime library beyond the byte routines:
// the deleting destructor of a class with a virtual destructor names
// operator delete, and an abstract class's vtable names the pure-virtual
// trap. Nothing on DOS deletes through them or calls a pure virtual.
#include <cstddef>

#include "platform/dos/dos_interrupt.h"

void operator delete(void*) noexcept {}
void operator delete(void*, size_t) noexcept {}

extern "C" void __cxa_pure_virtual() {
  Int21(0x4CFF);
  for (;;) {
  }
}

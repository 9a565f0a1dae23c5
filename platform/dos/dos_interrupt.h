// Interrupt calls from C++ on real-mode DOS (crt0.S), and what start-up
// records about the program.
#pragma once

#include <cstdint>

struct DosRegisters {
  uint16_t ax, bx, cx, dx, si, di, ds, es;
  uint16_t flags;  // out only
};

constexpr uint16_t kCarryFlag = 0x0001;

extern "C" {
void DosInterrupt(uint8_t number, DosRegisters* registers);
void DosBreakHandler();
void DosCriticalErrorHandler();
bool DosTakeBreak();

extern uint16_t DosPspSegment;
extern uint16_t DosDataSegment;
// From the linker script: the heap and the stack's floor, as data offsets.
extern uint8_t __heap_start[];
extern uint8_t __heap_end[];
extern uint8_t __stack_floor[];
}

// A register block with DS and ES at the data group.
inline DosRegisters DataRegisters() {
  DosRegisters r{};
  r.ds = DosDataSegment;
  r.es = DosDataSegment;
  return r;
}

inline DosRegisters Int21(uint16_t ax, DosRegisters r = DataRegisters()) {
  r.ax = ax;
  DosInterrupt(0x21, &r);
  return r;
}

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
// From the linker script: the region the heap and the stack share, as data
// offsets.
extern uint8_t __heap_start[];
extern uint8_t __heap_end[];
}

// Room kept between the heap and the stack of an Activation: the deepest
// path one instruction takes (a Run through COMSPEC down to the interrupt
// call, about 1.6 KB) and what the interrupts it meets push.
constexpr uint16_t kActivationRoom = 1792;

// Just past the highest heap block in use (dos_heap.cpp): the stack's floor
// lies kActivationRoom above it.
uintptr_t HeapTop();
// Notes where a new Activation's frame lies (at its stack check).
void NoteActivation(uintptr_t frame);

// The DTA pool (dos_files.cpp) holds nothing before the first search:
// start-up reads the command tail into it (kCommandTailBytes), and the
// arguments are copied out of it before the script runs.
constexpr uint16_t kCommandTailBytes = 128;
uint8_t* DtaPoolBeforeFirstSearch();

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

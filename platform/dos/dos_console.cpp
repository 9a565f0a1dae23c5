// The console over the BIOS: video through int 10h on page 0, keys through
// int 16h, delays through int 15h (the BIOS tick count where that fails).
// Ctrl-Break that the handlers noted is acted on at every key test and read.
#include "platform/dos/dos_interrupt.h"
#include "platform/dos/dos_machine.h"

namespace {

// Segment 40h is the BIOS data area. The three constants after it are offsets there: the column
// count, the number of the last row, and the timer tick count.
constexpr uint16_t kBiosData = 0x40;
constexpr uint16_t kBiosColumns = 0x4A;
constexpr uint16_t kBiosRowsLessOne = 0x84;
constexpr uint16_t kBiosTicks = 0x6C;
constexpr uint16_t kZeroFlag = 0x0040;

// Loads AX, raises the interrupt and hands back the registers it left. `r` is a copy, so a caller
// sees results only through the return value.
DosRegisters Bios(uint8_t number, uint16_t ax, DosRegisters r = DataRegisters()) {
  r.ax = ax;
  DosInterrupt(number, &r);
  return r;
}

}  // namespace

uint8_t DosMachine::ScreenColumns() {
  // Zero, or a width that does not fit the byte returned, falls back to 80 columns.
  uint16_t columns = Memory(kBiosData, kBiosColumns, 2).Word(0);
  return columns == 0 || columns > 255 ? 80 : static_cast<uint8_t>(columns);
}

uint8_t DosMachine::ScreenRows() {
  uint8_t rows = Memory(kBiosData, kBiosRowsLessOne, 1).Get(0);
  // The BIOS stores the last row's number, so 24 gives 25 rows. 255 is refused because adding one
  // would wrap to 0.
  return rows == 0 || rows == 255 ? 25 : static_cast<uint8_t>(rows + 1);
}

void DosMachine::SetCursorPosition(uint8_t column, uint8_t row) {
  DosRegisters r = DataRegisters();
  r.bx = 0;
  r.dx = static_cast<uint16_t>(row << 8 | column);
  Bios(0x10, 0x0200, r);
}

void DosMachine::GetCursorPosition(uint8_t* column, uint8_t* row) {
  DosRegisters r = DataRegisters();
  r.bx = 0;
  r = Bios(0x10, 0x0300, r);
  *column = static_cast<uint8_t>(r.dx & 0xFF);
  *row = static_cast<uint8_t>(r.dx >> 8);
}

bool DosMachine::ReadAttributeAtCursor(uint8_t* attribute) {
  DosRegisters r = DataRegisters();
  r.bx = 0;
  r = Bios(0x10, 0x0800, r);
  *attribute = static_cast<uint8_t>(r.ax >> 8);
  return true;
}

void DosMachine::WriteCells(uint8_t column, uint8_t row, uint8_t character, uint8_t attribute,
                            uint16_t count) {
  // Function 09h writes at the cursor and does not move it, so the cursor goes to the target cell
  // first and back to its old place afterwards.
  uint8_t oldColumn, oldRow;
  GetCursorPosition(&oldColumn, &oldRow);
  SetCursorPosition(column, row);
  DosRegisters r = DataRegisters();
  r.bx = attribute;
  r.cx = count;
  Bios(0x10, static_cast<uint16_t>(0x0900 | character), r);
  SetCursorPosition(oldColumn, oldRow);
}

void DosMachine::ScrollUp(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t lines,
                          uint8_t attribute) {
  DosRegisters r = DataRegisters();
  // BH holds the attribute for the blank lines scrolled in. A `lines` of 0 makes the BIOS clear
  // the whole window.
  r.bx = static_cast<uint16_t>(attribute << 8);
  r.cx = static_cast<uint16_t>(top << 8 | left);
  r.dx = static_cast<uint16_t>(bottom << 8 | right);
  Bios(0x10, static_cast<uint16_t>(0x0600 | lines), r);
}

bool DosMachine::KeyAvailable() {
  TakeBreak();
  // Function 01h only peeks: the zero flag is set when no key waits, and a waiting key stays in
  // the buffer for ReadKey.
  return (Bios(0x16, 0x0100).flags & kZeroFlag) == 0;
}

uint16_t DosMachine::ReadKey() {
  TakeBreak();
  uint16_t key = Bios(0x16, 0x0000).ax;
  TakeBreak();  // Ctrl-Break leaves a zero word in the buffer
  return static_cast<uint16_t>((key & 0xFF) | (key & 0xFF00));
}

void DosMachine::DelayMilliseconds(uint16_t milliseconds) {
  if (milliseconds == 0) return;
  // Function 86h takes microseconds in CX:DX: 1000 ms is 1,000,000, or F4240h, so CX is 000Fh and
  // DX 4240h.
  uint32_t microseconds = static_cast<uint32_t>(milliseconds) * 1000;
  DosRegisters r = DataRegisters();
  r.cx = static_cast<uint16_t>(microseconds >> 16);
  r.dx = static_cast<uint16_t>(microseconds & 0xFFFF);
  if ((Bios(0x15, 0x8600, r).flags & kCarryFlag) == 0) return;
  // The tick count runs at about 18.2 a second: 55 ms a tick.
  FarBytes ticks = Memory(kBiosData, kBiosTicks, 2);
  // Only the low word of the count is read. The unsigned 16-bit difference in the loop stays right
  // when that word rolls over from FFFFh to 0. The wait is rounded up to whole ticks, so 100 ms
  // waits for 2.
  uint16_t start = ticks.Word(0);
  uint16_t wanted = static_cast<uint16_t>((milliseconds + 54) / 55);
  while (static_cast<uint16_t>(ticks.Word(0) - start) < wanted) {
  }
}

// The clock's wait polls: nothing blocks on DOS.
void DosMachine::WaitForKeyOrMinute() {}

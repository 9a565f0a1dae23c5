// Process, memory and program services over int 21h: the command tail, the
// exit, the memory structures, program execution with its two parsed FCBs,
// the saved vector set and the resident interpreter's hook.
#include "platform/dos/dos_interrupt.h"
#include "platform/dos/dos_machine.h"
#include "platform/dos_layout.h"

namespace {

// The vectors the program finds at start and gives back around a launch.
constexpr uint8_t kSavedVectors[] = {0x00, 0x02, 0x1B, 0x23, 0x24, 0x34, 0x35, 0x36, 0x37,
                                     0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x75};
constexpr uint8_t kVectorCount = sizeof kSavedVectors;
FarAddress savedVectors[kVectorCount];
bool vectorsSaved = false;

void (*breakHandler)() = nullptr;

void SetVector(uint8_t number, FarAddress handler) {
  DosRegisters r = DataRegisters();
  r.ds = handler.segment;
  r.dx = handler.offset;
  Int21(static_cast<uint16_t>(0x2500 | number), r);
}

uint16_t CodeSegment() {
  uint16_t segment;
  asm volatile("movw %%cs, %0" : "=r"(segment));
  return segment;
}

void RestoreVectors() {
  if (!vectorsSaved) return;
  for (uint8_t i = 0; i < kVectorCount; ++i) SetVector(kSavedVectors[i], savedVectors[i]);
  vectorsSaved = false;
}

void WriteStandardError(const char* text, uint16_t length) {
  DosRegisters r = DataRegisters();
  r.bx = kStandardError;
  r.cx = length;
  r.dx = NearOffset(text);
  Int21(0x4000, r);
}

// An FCB in the program's own PSP (at `fcb`, cleared to the next one or to
// the tail) filled from the next name of the tail by function 29h (leading
// separators skipped); returns where the parse stopped. The PSP's two FCB
// areas are free once start-up has read the tail, and EXEC copies from them
// only what fits there, as an interpreter's do.
uint16_t ParseName(uint16_t at, uint16_t fcb, uint16_t end) {
  FarBytes area = Dos().Memory(DosPspSegment, fcb, static_cast<uint16_t>(end - fcb));
  for (uint16_t i = 0; i < end - fcb; ++i) area.Put(i, 0);
  DosRegisters r = DataRegisters();
  r.si = at;
  r.es = DosPspSegment;
  r.di = fcb;
  r = Int21(0x2901, r);
  return r.si;
}

}  // namespace

void SaveVectorsAndInstallHandlers() {
  for (uint8_t i = 0; i < kVectorCount; ++i)
    savedVectors[i] = Dos().GetInterruptVector(kSavedVectors[i]);
  vectorsSaved = true;
  uint16_t code = CodeSegment();
  FarAddress onBreak{code, NearOffset(reinterpret_cast<const void*>(&DosBreakHandler))};
  SetVector(0x1B, onBreak);
  SetVector(0x23, onBreak);
  SetVector(0x24,
            FarAddress{code, NearOffset(reinterpret_cast<const void*>(&DosCriticalErrorHandler))});
}

void TakeBreak() {
  if (DosTakeBreak() && breakHandler != nullptr) breakHandler();
}

// Asked once, at start-up, before any search.
ByteView DosMachine::CommandTail() {
  FarBytes tail = Memory(DosPspSegment, kPspCommandTail, kCommandTailBytes);
  uint8_t length = tail.Get(0);
  if (length > 126) length = 126;
  uint8_t* commandTail = DtaPoolBeforeFirstSearch();
  tail.CopyOut(1, commandTail, length);
  return ByteView{commandTail, length};
}

// The BIOS data area's break flag: the BIOS sets bit 7 at every Ctrl-Break
// and nothing clears it. Left set, an interpreter that looks at it (FreeCOM
// does, after each program) takes the break as its own: it asks whether to
// end the batch file and reports its own exit code instead of this one.
constexpr uint16_t kBiosDataSegment = 0x0040;
constexpr uint16_t kBiosBreakFlag = 0x0071;
constexpr uint8_t kBiosBreakBit = 0x80;

void DosMachine::Exit(uint8_t code) {
  RestoreVectors();
  FarBytes flag = Memory(kBiosDataSegment, kBiosBreakFlag, 1);
  flag.Put(0, static_cast<uint8_t>(flag.Get(0) & ~kBiosBreakBit));
  Int21(static_cast<uint16_t>(0x4C00 | code));
  for (;;) {
  }
}

void DosMachine::RuntimeError(uint8_t code) {
  char text[] = "Runtime error 000\r\n";
  text[14] = static_cast<char>('0' + code / 100);
  text[15] = static_cast<char>('0' + code / 10 % 10);
  text[16] = static_cast<char>('0' + code % 10);
  WriteStandardError(text, sizeof text - 1);
  Exit(code);
}

void DosMachine::InstructionBoundary() {
  TakeBreak();
}

void DosMachine::SetBreakHandler(void (*handler)()) {
  breakHandler = handler;
}

// Asked as each Activation starts, just under its frame.
uintptr_t DosMachine::StackFloor() {
  NoteActivation(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
  return HeapTop() + kActivationRoom;
}

const TargetRules& DosMachine::Rules() {
  return kDosRules;
}

FarAddress DosMachine::ListOfLists() {
  DosRegisters r = Int21(0x5200);
  return FarAddress{r.es, r.bx};
}

uint16_t DosMachine::OwnPspSegment() {
  return DosPspSegment;
}

FarBytes DosMachine::Memory(uint16_t segment, uint16_t offset, uint16_t length) {
  if (static_cast<uint32_t>(offset) + length > 0x10000) return FarBytes{};
  return FarBytes{segment, offset, true};
}

uint16_t DosMachine::ReleaseBlock(uint16_t segment) {
  DosRegisters r = DataRegisters();
  r.es = segment;
  r = Int21(0x4900, r);
  return (r.flags & kCarryFlag) != 0 ? r.ax : 0;
}

uint16_t DosMachine::Execute(ByteView program, const uint8_t* tail, uint16_t environmentSegment) {
  AsciizPath path(program);
  uint16_t next = ParseName(NearOffset(tail + 1), kPspFirstFcb, kPspSecondFcb);
  ParseName(next, kPspSecondFcb, kPspCommandTail);
  struct [[gnu::packed]] {
    uint16_t environment;
    uint16_t tailOffset, tailSegment;
    uint16_t firstOffset, firstSegment;
    uint16_t secondOffset, secondSegment;
  } block{environmentSegment, NearOffset(tail), DosDataSegment, kPspFirstFcb,
          DosPspSegment,      kPspSecondFcb,    DosPspSegment};
  DosRegisters r = DataRegisters();
  r.dx = path.Offset();
  r.bx = NearOffset(&block);
  r = Int21(0x4B00, r);
  return (r.flags & kCarryFlag) != 0 ? r.ax : 0;
}

uint16_t DosMachine::ChildReturnCode() {
  return Int21(0x4D00).ax;
}

FarAddress DosMachine::GetInterruptVector(uint8_t number) {
  DosRegisters r = Int21(static_cast<uint16_t>(0x3500 | number));
  return FarAddress{r.es, r.bx};
}

void DosMachine::ExchangeVectors() {
  for (uint8_t i = 0; i < kVectorCount; ++i) {
    FarAddress current = GetInterruptVector(kSavedVectors[i]);
    SetVector(kSavedVectors[i], savedVectors[i]);
    savedVectors[i] = current;
  }
}

void DosMachine::CallResidentInterpreter(const uint8_t* line) {
  // The hook may destroy every register, the stack and the data segment:
  // DosInterrupt keeps them in the code segment and puts them back.
  DosRegisters r = DataRegisters();
  r.si = NearOffset(line);
  DosInterrupt(kResidentInterpreterVector, &r);
}

DosDate DosMachine::GetDate() {
  DosRegisters r = Int21(0x2A00);
  return DosDate{r.cx, static_cast<uint8_t>(r.dx >> 8), static_cast<uint8_t>(r.dx & 0xFF),
                 static_cast<uint8_t>(r.ax & 0xFF)};
}

DosTime DosMachine::GetTime() {
  DosRegisters r = Int21(0x2C00);
  return DosTime{static_cast<uint8_t>(r.cx >> 8), static_cast<uint8_t>(r.cx & 0xFF),
                 static_cast<uint8_t>(r.dx >> 8), static_cast<uint8_t>(r.dx & 0xFF)};
}

AsciizPath::AsciizPath(ByteView path) {
  uint16_t length = path.length < 127 ? path.length : 127;
  for (uint16_t i = 0; i < length; ++i) text[i] = path.data[i];
  text[length] = 0;
}

#include "runtime/execute_from.h"

#include "console/clock.h"
#include "console/script_output.h"
#include "platform/dos_platform.h"
#include "runtime/encoding.h"
#include "runtime/operand_readers.h"
#include "runtime/terminate.h"

void End(Activation&) {}

void ExecuteFrom(ScriptOffset start) {
  if (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < Dos().StackFloor())
    RuntimeError(202);
  Activation a{start, 0, 0, false};
  for (;;) {
    Dos().InstructionBoundary();
    if (TheClock.enabled != 0) ShowClock();
    if (Dos().tracing) Dos().TraceInstruction(a.pc);
    a.opcode = ReadScriptByte(a);
    if (const Instruction* instruction = DecodeOpcode(a.opcode)) instruction->handler(a);
    RestoreOutput();
    if (a.opcode == 0x00 || a.returnFlag) break;
  }
}

void RestoreOutput() {
  FlushScriptOutput();
  if (OutputRedirected) {
    CloseScriptOutput();
    AttachStandardOutputForAppending();
    OutputRedirected = false;
  }
}

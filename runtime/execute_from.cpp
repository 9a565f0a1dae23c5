#include "runtime/execute_from.h"

#include "platform/dos_platform.h"
#include "runtime/encoding.h"
#include "runtime/hot_path.h"
#include "runtime/layer_services.h"
#include "runtime/operand_readers.h"
#include "runtime/terminate.h"

void End(Activation&) {}

BATRUN_HOT void ExecuteFrom(ScriptOffset start) {
  // The Activation's own address tells how deep the stack is: it lives in
  // memory anyway, since every handler takes it by reference.
  Activation a{start, 0, 0, false};
  DosPlatform& dos = Dos();
  if (reinterpret_cast<uintptr_t>(&a) < dos.StackFloor()) RuntimeError(202);
  for (;;) {
    dos.InstructionBoundary();
    if (BeforeInstruction != nullptr) [[unlikely]]
      BeforeInstruction();
    if (dos.tracing) [[unlikely]]
      dos.TraceInstruction(a.pc);
    a.opcode = ReadScriptByte(a);
    if (const Instruction* instruction = DecodeOpcode(a.opcode)) instruction->handler(a);
    RestoreOutput();
    if (a.opcode == 0x00 || a.returnFlag) break;
  }
}

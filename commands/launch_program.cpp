#include "commands/launch_program.h"

#include "environment/environment_block.h"
#include "environment/master_index.h"
#include "platform/dos_layout.h"
#include "platform/dos_platform.h"
#include "runtime/encoding.h"
#include "runtime/script_image.h"
#include "variables/expand_text.h"
#include "variables/lookup_environment.h"

namespace {

constexpr uint16_t kMaxProgramPath = 79;
constexpr uint16_t kMaxCommandTail = 126;

// The first segment of the ROM BIOS area. A vector that points there is the
// machine's own default handler, not a resident interpreter's hook, whatever
// its first byte (an emulator's, for one, is no IRET and runs nothing).
constexpr uint16_t kRomBiosSegment = 0xF000;

bool ResidentHookPresent() {
  FarAddress hook = Dos().GetInterruptVector(kResidentInterpreterVector);
  if (hook.segment >= kRomBiosSegment) return false;
  FarBytes first = Dos().Memory(hook.segment, hook.offset, 1);
  return !first.IsNull() && first.Get(0) != kIretInstruction;
}

// Program execution, then the exit-code word. A start that fails stores the
// DOS error code instead, so that it never reads as success.
uint16_t StartProgram(ByteView program, ByteView tail) {
  // A path cut to fit would name another file: such a start fails as a
  // path that does not exist.
  if (program.length > kMaxProgramPath) {
    if (Dos().tracing) Dos().TraceProgram(program, false, kDosPathNotFound);
    return kDosPathNotFound;
  }
  uint8_t commandTail[kMaxCommandTail + 2];
  uint16_t kept = tail.length < kMaxCommandTail ? tail.length : kMaxCommandTail;
  commandTail[0] = static_cast<uint8_t>(kept);
  for (uint16_t i = 0; i < kept; ++i) commandTail[1 + i] = tail.data[i];
  commandTail[1 + kept] = '\r';
  uint16_t environment = ReadMemoryWord(Dos().OwnPspSegment(), kPspEnvironment);
  uint16_t error = Dos().Execute(program, commandTail, environment);
  uint16_t code = error != kDosOk ? error : Dos().ChildReturnCode();
  if (Dos().tracing) Dos().TraceProgram(program, error == kDosOk, code);
  return code;
}

void AppendCommandLine(CountedString<255>& text, ByteView command, ByteView argumentTail) {
  text.Append(command);
  text.Append(' ');
  text.Append(argumentTail);
}

}  // namespace

void PassToShell(ByteView line) {
  // One length byte, the characters and the carriage return in 128 bytes:
  // the carriage return must stay inside, so at most 126 characters.
  CountedString<127> buffer;
  buffer.Assign(line);
  buffer.CutTo(126);
  buffer.text[buffer.length] = '\r';
  // The real-mode hook may destroy the stack and data segment registers; the
  // platform call saves and restores whatever its machine needs.
  Dos().CallResidentInterpreter(&buffer.length);
}

namespace {

// The two interpreter ways, each in a frame of its own (noinline), so that a
// direct start does not carry their texts on the stack.
[[gnu::noinline]] uint16_t StartThroughInterpreter(ByteView command, ByteView argumentTail) {
  CountedString<255> comspec;
  LookupEnvironment(LiteralText("COMSPEC"), comspec);
  CountedString<255> tail;
  tail.Assign("/C ");
  AppendCommandLine(tail, command, argumentTail);
  return StartProgram(comspec.View(), tail.View());
}

[[gnu::noinline]] void HandToResidentInterpreter(ByteView command, ByteView argumentTail) {
  CountedString<255> line;
  line.Clear();
  AppendCommandLine(line, command, argumentTail);
  PassToShell(line.View());
}

}  // namespace

void LaunchProgram(Activation& a, ByteView command, ByteView argumentTail) {
  Dos().ExchangeVectors();
  bool hookPresent = ResidentHookPresent();
  if ((a.opcode & kRunInterpreter) == 0) {
    a.errorLevel = StartProgram(command, argumentTail);
  } else if (!hookPresent || UseShellAlways) {
    a.errorLevel = StartThroughInterpreter(command, argumentTail);
  } else {
    HandToResidentInterpreter(command, argumentTail);
    a.errorLevel = 0;
  }
  Dos().ExchangeVectors();
  // The program or the resident interpreter may have edited the master block.
  if (Dos().Rules().programsShareMemory) ForgetMasterIndex();
}

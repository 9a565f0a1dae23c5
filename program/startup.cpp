#include "program/startup.h"

#include "console/clock.h"
#include "console/console_services.h"
#include "console/script_output.h"
#include "console/standard_input.h"
#include "environment/environment_block.h"
#include "environment/master_environment.h"
#include "platform/dos_layout.h"
#include "platform/dos_platform.h"
#include "runtime/execute_from.h"
#include "runtime/script_image.h"
#include "runtime/terminate.h"
#include "variables/variable_store.h"

namespace {

bool IsArgumentSeparator(uint8_t c) {
  return c <= 32;
}

// Argument 0: the program's path, which DOS writes behind the environment
// block: after the empty entry, a count word, then the path and a NUL.
void ReadProgramPath(CountedString<127>& path) {
  path.Clear();
  EnvironmentBlock block = OwnEnvironmentBlock();
  if (block.bytes.IsNull()) return;
  uint16_t i = EndOfEntries(block);
  i = static_cast<uint16_t>(i + 1);  // past the empty entry's NUL
  if (i + 2 > block.size) return;
  uint16_t count = block.bytes.Word(i);
  if (count == 0) return;
  i = static_cast<uint16_t>(i + 2);
  uint16_t start = i;
  while (i < block.size && block.bytes.Get(i) != 0) ++i;
  uint16_t length = static_cast<uint16_t>(i - start < 127 ? i - start : 127);
  block.bytes.CopyOut(start, path.text, length);
  path.length = static_cast<uint8_t>(length);
}

void StoreArguments() {
  CountedString<127> path;
  ReadProgramPath(path);
  StoreParameter(0, path.View());
  if (Dos().ArgumentsAreSplit()) {
    ByteView argument;
    for (uint8_t slot = 1; slot <= 9 && Dos().Argument(slot, argument); ++slot) {
      if (argument.length > 127) argument.length = 127;
      StoreParameter(slot, argument);
    }
    return;
  }
  ByteView tail = Dos().CommandTail();
  uint8_t slot = 1;
  size_t i = 0;
  while (slot <= 9) {
    while (i < tail.length && IsArgumentSeparator(tail.data[i])) ++i;
    if (i >= tail.length) break;
    size_t start = i;
    while (i < tail.length && !IsArgumentSeparator(tail.data[i])) ++i;
    size_t length = i - start;
    if (length > 127) length = 127;
    StoreParameter(slot++, ByteView{tail.data + start, static_cast<uint16_t>(length)});
  }
}

}  // namespace

void StartUp() {
  // Console text goes through the BIOS: the console services never write
  // video memory, so there is no video mode to choose. The image is loaded.
  // The option byte: interpreter lines always start COMSPEC, never the
  // resident hook.
  UseShellAlways = ImageByte(0) != 0;
  EmptyParameterSlots();
  // The arguments, %0 included, are read before the program's own
  // environment block (which holds its path) is released.
  StoreArguments();
  LocateMasterEnvironment();
  EmptyLetterVariables();
  AttachScriptOutput(kStandardOutput);
  AttachStandardInput();
}

void RunScript() {
  InitialiseConsole();
  StartUp();
  ExecuteFrom(1);
  Terminate(0);
}

void ResetRuntimeState() {
  UseShellAlways = false;
  ResetVariableStore();
  ResetMasterEnvironment();
  ResetClock();
  ResetScriptOutput();
  ResetStandardInput();
  ResetConsole();
}

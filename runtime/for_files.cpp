// ForFiles: a body run once for every file that matches a mask.
#include "platform/dos_platform.h"
#include "runtime/encoding.h"
#include "runtime/execute_from.h"
#include "runtime/handlers.h"
#include "runtime/layer_services.h"
#include "runtime/loops.h"
#include "runtime/operand_readers.h"

// The found file's path: the mask's directory part, then the name, cut at
// the 127 characters a letter variable holds. (Cutting at the mask's capacity
// would hand the body a path that names no file once host names are long.)
void JoinFoundPath(ByteView mask, ByteView name, CountedString<127>& result) {
  bool slashSeparates = Dos().Rules().slashSeparates;
  uint16_t directoryLength = 0;
  for (uint16_t i = 0; i < mask.length; ++i)
    if (mask.data[i] == '\\' || (slashSeparates && mask.data[i] == '/'))
      directoryLength = static_cast<uint16_t>(i + 1);
  result.Assign(mask.data, directoryLength);
  result.Append(name);
}

constexpr uint8_t kMaskCapacity = TextCapacity(kForFiles);

namespace {

// Each pass of a body is an Activation nested in this loop's frame, so what
// the loop needs only before a pass lives in frames of their own (noinline)
// and not on the stack under every nested Activation.

// Reads the mask and makes it absolute before the search begins, so a body
// that changes directory changes neither the search nor the later paths.
[[gnu::noinline]] bool ReadSearchMask(Activation& a, CountedString<255>& searchMask) {
  CountedString<127> mask;
  ReadScriptText(a, kMaskCapacity, mask);
  if (!Dos().FullPath(mask.View(), searchMask)) return false;
  // A full path longer than the mask holds is cut to that length. Where
  // paths run long (the host's), cutting would make a pattern that matches
  // other files ("*.TXT" becoming "*.T"); there, since no instruction
  // changes the current directory, the mask as written names the same files.
  if (searchMask.length > kMaskCapacity) {
    if (Dos().Rules().longMaskAsWritten)
      searchMask.Assign(mask.View());
    else
      searchMask.CutTo(kMaskCapacity);
  }
  return true;
}

[[gnu::noinline]] void SetFoundPath(uint8_t letter, ByteView searchMask, ByteView name) {
  CountedString<127> path;
  JoinFoundPath(searchMask, name, path);
  SetLetterVariable(letter, path.View());
}

}  // namespace

void ForFiles(Activation& a) {
  ScriptOffset exitAddress = ReadScriptWord(a);
  uint8_t letter = ReadScriptByte(a);
  CountedString<255> searchMask;
  bool searchable = ReadSearchMask(a, searchMask);
  ScriptOffset body = a.pc;
  if (searchable) {
    FindState search{};
    uint16_t error = Dos().FindFirst(searchMask.View(), kAttrArchive, search);
    while (error == kDosOk) {
      SetFoundPath(letter, searchMask.View(), search.name.View());
      ExecuteFrom(body);
      error = Dos().FindNext(search);
    }
    Dos().FindClose(search);
  }
  a.pc = exitAddress;
}

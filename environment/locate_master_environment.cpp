#include "environment/environment_block.h"
#include "environment/master_environment.h"
#include "platform/dos_layout.h"
#include "platform/dos_platform.h"

uint16_t MasterSegment = kNoMasterSegment;
uint16_t MasterSize = 0;

void ResetMasterEnvironment() {
  MasterSegment = kNoMasterSegment;
  MasterSize = 0;
  ForgetMasterIndex();
}

namespace {

// A PSP (it starts with INT 20h) whose parent is itself: an interpreter.
bool IsOwnParent(uint16_t psp) {
  return ReadMemoryWord(psp, 0) == kPspSignature && ReadMemoryWord(psp, kPspParent) == psp;
}

}  // namespace

void LocateMasterEnvironment() {
  ForgetMasterIndex();
  FarAddress lists = Dos().ListOfLists();
  uint16_t m =
      ReadMemoryWord(lists.segment, static_cast<uint16_t>(lists.offset - kListOfListsFirstMcb));
  if (ReadMemoryByte(m, kMcbType) != kMcbMember) return;

  uint16_t ownPsp = Dos().OwnPspSegment();
  uint16_t ownEnvironment = ReadMemoryWord(ownPsp, kPspEnvironment);
  // The first interpreter is the first owner in the chain that is its own
  // parent (a secondary COMMAND /C is its own parent too, but its PSP comes
  // later); its block is the master wherever it lies. Interpreters that
  // keep their blocks at the top of memory put a secondary's block, and the
  // program's own, before the first interpreter's in the chain.
  //
  // Without such an owner, the first environment block in the chain is the
  // master. The program's own block lies before the interpreter's only
  // when DOS put the program's environment into a hole under the
  // interpreter (one that moved its own block leaves such a hole); adopting
  // it then would lose every variable the script sets, so the walk passes
  // over it and comes back to it only when the chain ends without another.
  // A damaged chain that wraps around memory or leaves it before any of
  // these blocks is taken as no chain at all.
  uint16_t interpreter = 0, firstControl = 0, ownControl = 0;
  for (uint32_t steps = 0;; ++steps) {
    bool last = (firstControl != 0 || ownControl != 0) && ReadMemoryByte(m, kMcbType) == kMcbLast;
    uint32_t next = static_cast<uint32_t>(m) + ReadMemoryWord(m, kMcbParagraphs) + 1;
    if (last || next > 0xFFFF || steps > 0xFFFF ||
        Dos().Memory(static_cast<uint16_t>(next), 0, kParagraphBytes).IsNull()) {
      m = firstControl != 0 ? firstControl : ownControl;
      if (m == 0) return;
      break;
    }
    m = static_cast<uint16_t>(next);
    uint16_t owner = ReadMemoryWord(m, kMcbOwner);
    if (owner == kMcbFree) continue;
    if (interpreter == 0 && IsOwnParent(owner)) interpreter = owner;
    if (static_cast<uint16_t>(m + 1) != ReadMemoryWord(owner, kPspEnvironment)) continue;
    if (owner == interpreter) break;
    if (static_cast<uint16_t>(m + 1) == ownEnvironment) {
      if (ownControl == 0) ownControl = m;
    } else if (firstControl == 0) {
      firstControl = m;
    }
  }

  MasterSegment = static_cast<uint16_t>(m + 1);
  MasterSize = static_cast<uint16_t>(ReadMemoryWord(m, kMcbParagraphs) * kParagraphBytes);
  // When the walk ends at the program's own block (the program is the first
  // interpreter), that block is adopted and kept: releasing it would leave
  // the master in memory that DOS may hand out again.
  if (MasterSegment != ownEnvironment) Dos().ReleaseBlock(ownEnvironment);
  WriteMemoryWord(ownPsp, kPspEnvironment, MasterSegment);
}

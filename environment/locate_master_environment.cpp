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

void LocateMasterEnvironment() {
  ForgetMasterIndex();
  FarAddress lists = Dos().ListOfLists();
  uint16_t m =
      ReadMemoryWord(lists.segment, static_cast<uint16_t>(lists.offset - kListOfListsFirstMcb));
  if (ReadMemoryByte(m, kMcbType) != kMcbMember) return;

  uint16_t ownPsp = Dos().OwnPspSegment();
  uint16_t ownEnvironment = ReadMemoryWord(ownPsp, kPspEnvironment);
  // A sound chain ends at the program's own block at the latest; a damaged
  // one that wraps around memory or leaves it is taken as no chain at all.
  for (uint32_t steps = 0;; ++steps) {
    uint32_t next = static_cast<uint32_t>(m) + ReadMemoryWord(m, kMcbParagraphs) + 1;
    if (next > 0xFFFF || steps > 0xFFFF ||
        Dos().Memory(static_cast<uint16_t>(next), 0, kParagraphBytes).IsNull())
      return;
    m = static_cast<uint16_t>(next);
    uint16_t owner = ReadMemoryWord(m, kMcbOwner);
    if (owner == kMcbFree) continue;
    if (static_cast<uint16_t>(m + 1) == ReadMemoryWord(owner, kPspEnvironment)) break;
  }

  MasterSegment = static_cast<uint16_t>(m + 1);
  MasterSize = static_cast<uint16_t>(ReadMemoryWord(m, kMcbParagraphs) * kParagraphBytes);
  // When the walk ends at the program's own block (the program is the first
  // interpreter), that block is adopted and kept: releasing it would leave
  // the master in memory that DOS may hand out again.
  if (MasterSegment != ownEnvironment) Dos().ReleaseBlock(ownEnvironment);
  WriteMemoryWord(ownPsp, kPspEnvironment, MasterSegment);
}

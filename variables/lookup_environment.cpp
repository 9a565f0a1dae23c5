/*
 * Finds a variable by building the key NAME= and comparing it with the start of entries in the
 * program's own environment block. When that block is the master block, its index is asked first;
 * the walk over the entries runs only if the index cannot tell. Values are cut at 255 bytes.
 */
#include "variables/lookup_environment.h"

#include "environment/environment_block.h"
#include "environment/environment_entries.h"
#include "environment/master_environment.h"
#include "platform/dos_layout.h"
#include "platform/dos_platform.h"
#include "variables/expand_text.h"

void LookupEnvironment(ByteView name, CountedString<255>& value) {
  value.Clear();
  CountedString<32> key;
  // 31 characters leave room for the '=', which keeps PAT from matching PATH=.
  key.Assign(name.data, name.length < 31 ? name.length : 31);
  UpperCaseName(key.text, key.length);
  key.Append('=');

  EnvironmentBlock block = OwnEnvironmentBlock();
  // The master block (as it is after start-up) has an index of its entries.
  MasterBlockView master = MasterBlock();
  if (!block.bytes.IsNull() && block.size == master.size &&
      ReadMemoryWord(Dos().OwnPspSegment(), kPspEnvironment) == master.segment) {
    IndexedEntry entry = FindIndexedEntry(master, key.text, key.length);
    if (entry.answer == IndexAnswer::kFound) {
      uint16_t length = static_cast<uint16_t>(entry.end - 1 - entry.start - key.length);
      if (length > 255) length = 255;
      block.bytes.CopyOut(static_cast<uint16_t>(entry.start + key.length), value.text, length);
      value.length = static_cast<uint8_t>(length);
    }
    if (entry.answer != IndexAnswer::kUnknown) return;
  }

  // Entry by entry up to the empty entry; only an entry's start is compared.
  WalkEnvironmentEntries(block.bytes, block.size, [&](uint16_t start, uint16_t end) {
    uint16_t entryLength = static_cast<uint16_t>(end - start);
    if (entryLength < key.length || !block.bytes.Matches(start, key.text, key.length)) return true;
    uint16_t length = static_cast<uint16_t>(entryLength - key.length);
    if (length > 255) length = 255;
    block.bytes.CopyOut(static_cast<uint16_t>(start + key.length), value.text, length);
    value.length = static_cast<uint8_t>(length);
    // The first match ends the walk.
    return false;
  });
}

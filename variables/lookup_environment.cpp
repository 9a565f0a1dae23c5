#include <string.h>

#include "environment/environment_block.h"
#include "environment/master_environment.h"
#include "variables/expand_text.h"

void LookupEnvironment(ByteView name, CountedString<255>& value) {
  value.Clear();
  CountedString<32> key;
  key.Assign(name.data, name.length < 31 ? name.length : 31);
  for (uint8_t i = 0; i < key.length; ++i)
    if (key.text[i] >= 'a' && key.text[i] <= 'z')
      key.text[i] = static_cast<uint8_t>(key.text[i] - 0x20);
  key.Append('=');

  EnvironmentBlock block = OwnEnvironmentBlock();
  // The master block (as it is after start-up) has an index of its entries.
  MasterBlockView master = MasterBlock();
  if (block.bytes != nullptr && block.bytes == master.bytes && block.size == master.size) {
    IndexedEntry entry = FindIndexedEntry(master, key.text, key.length);
    if (entry.answer == IndexAnswer::kFound)
      value.Assign(block.bytes + entry.start + key.length,
                   static_cast<uint16_t>(entry.end - 1 - entry.start - key.length));
    if (entry.answer != IndexAnswer::kUnknown) return;
  }

  // Entry by entry up to the empty entry; only an entry's start is compared.
  uint16_t i = 0;
  while (i < block.size && block.bytes[i] != 0) {
    const void* nul = memchr(block.bytes + i, 0, block.size - i);
    uint16_t end = nul != nullptr
                       ? static_cast<uint16_t>(static_cast<const uint8_t*>(nul) - block.bytes)
                       : block.size;
    uint16_t entryLength = static_cast<uint16_t>(end - i);
    if (entryLength >= key.length && memcmp(block.bytes + i, key.text, key.length) == 0) {
      value.Assign(block.bytes + i + key.length, entryLength - key.length);
      return;
    }
    if (end >= block.size) return;
    i = static_cast<uint16_t>(end + 1);
  }
}

#include <string.h>

#include "environment/environment_block.h"
#include "environment/environment_entries.h"
#include "variables/expand_text.h"

void LookupEnvironment(ByteView name, CountedString<255>& value) {
  value.Clear();
  CountedString<32> key;
  key.Assign(name.data, name.length < 31 ? name.length : 31);
  UpperCaseName(key.text, key.length);
  key.Append('=');

  // Entry by entry up to the empty entry; only an entry's start is compared.
  EnvironmentBlock block = OwnEnvironmentBlock();
  WalkEnvironmentEntries(block.bytes, block.size, [&](uint16_t start, uint16_t end) {
    uint16_t entryLength = static_cast<uint16_t>(end - start);
    if (entryLength < key.length || memcmp(block.bytes + start, key.text, key.length) != 0)
      return true;
    value.Assign(block.bytes + start + key.length, entryLength - key.length);
    return false;
  });
}

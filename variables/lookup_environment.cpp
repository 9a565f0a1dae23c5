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
    if (entryLength < key.length || !block.bytes.Matches(start, key.text, key.length)) return true;
    uint16_t length = static_cast<uint16_t>(entryLength - key.length);
    if (length > 255) length = 255;
    block.bytes.CopyOut(static_cast<uint16_t>(start + key.length), value.text, length);
    value.length = static_cast<uint8_t>(length);
    return false;
  });
}

#include "environment/environment_block.h"
#include "variables/expand_text.h"

void LookupEnvironment(ByteView name, CountedString<255>& value) {
  value.Clear();
  CountedString<32> key;
  key.Assign(name.data, name.length < 31 ? name.length : 31);
  for (uint8_t i = 0; i < key.length; ++i)
    if (key.text[i] >= 'a' && key.text[i] <= 'z') key.text[i] = static_cast<uint8_t>(key.text[i] - 0x20);
  key.Append('=');

  EnvironmentBlock block = OwnEnvironmentBlock();
  uint16_t i = 0;
  while (i < block.size && block.bytes[i] != 0) {
    uint16_t start = i;
    while (i < block.size && block.bytes[i] != 0) ++i;
    uint16_t entryLength = static_cast<uint16_t>(i - start);
    if (entryLength >= key.length) {
      bool matches = true;
      for (uint8_t k = 0; k < key.length && matches; ++k) matches = block.bytes[start + k] == key.text[k];
      if (matches) {
        value.Assign(block.bytes + start + key.length, entryLength - key.length);
        return;
      }
    }
    ++i;
  }
}

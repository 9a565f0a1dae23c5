#include "environment/environment_block.h"
#include "variables/expand_text.h"

void LookupEnvironment(ByteView name, CountedString<255>& value) {
  value.Clear();
  CountedString<32> key;
  key.Assign(name.data, name.length < 31 ? name.length : 31);
  for (uint8_t i = 0; i < key.length; ++i)
    if (key.text[i] >= 'a' && key.text[i] <= 'z')
      key.text[i] = static_cast<uint8_t>(key.text[i] - 0x20);
  key.Append('=');

  // Entry by entry up to the empty entry; only an entry's start is compared.
  EnvironmentBlock block = OwnEnvironmentBlock();
  uint16_t i = 0;
  while (i < block.size && block.bytes.Get(i) != 0) {
    int32_t nul = block.bytes.Find(i, 0, static_cast<uint16_t>(block.size - i));
    uint16_t end = nul >= 0 ? static_cast<uint16_t>(nul) : block.size;
    uint16_t entryLength = static_cast<uint16_t>(end - i);
    if (entryLength >= key.length && block.bytes.Matches(i, key.text, key.length)) {
      uint16_t length = static_cast<uint16_t>(entryLength - key.length);
      if (length > 255) length = 255;
      block.bytes.CopyOut(static_cast<uint16_t>(i + key.length), value.text, length);
      value.length = static_cast<uint8_t>(length);
      return;
    }
    if (end >= block.size) return;
    i = static_cast<uint16_t>(end + 1);
  }
}

// Any bytes a terminal may send decode without reading past them, each step
// takes at least one byte once nothing more is coming, and no key is the
// word 0 that stands for Ctrl-Break.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "platform/host/keyboard_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (bool complete : {false, true}) {
    size_t at = 0;
    while (at < size) {
      DecodedKey key = DecodeTerminalKey(data + at, size - at, complete, CodePage::Cp865);
      if (key.consumed > size - at) std::abort();
      if (key.hasKey && key.key == 0) std::abort();
      if (key.consumed == 0) {
        if (complete) std::abort();
        break;
      }
      at += key.consumed;
    }
  }
  return 0;
}

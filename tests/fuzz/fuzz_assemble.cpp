// Any text given to the assembler ends in an image or in messages, never in
// a crash; an image it makes disassembles back to the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/assembler.h"
#include "tools/disassembler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string source(reinterpret_cast<const char*>(data), size);
  std::vector<uint8_t> image;
  std::vector<std::string> messages;
  if (!Assemble(source, "fuzz.bsa", image, messages)) {
    if (!image.empty() || messages.empty()) std::abort();
    return 0;
  }
  std::vector<uint8_t> again;
  messages.clear();
  if (!Assemble(Disassemble(image), "again.bsa", again, messages) || again != image) std::abort();
  return 0;
}

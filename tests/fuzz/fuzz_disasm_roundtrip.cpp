// Any image, disassembled and assembled again, gives back the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/assembler.h"
#include "tools/disassembler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 65536) return 0;  // an image holds its option byte, at most 64 KiB
  std::vector<uint8_t> image(data, data + size);
  std::string source = Disassemble(image);
  std::vector<uint8_t> again;
  std::vector<std::string> messages;
  bool ok = Assemble(source, "fuzz.bsa", again, messages);
  if (!ok || again != image) {
    for (const std::string& m : messages) std::fprintf(stderr, "%s\n", m.c_str());
    std::fprintf(stderr, "%s", source.c_str());
    std::abort();
  }
  return 0;
}

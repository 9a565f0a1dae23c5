// The packed program's own end, read from its ELF header: bytes past it
// without a trailer are a damaged script, in either byte order an ELF file
// may have (s390x's is high byte first).
#include "tools/embedded_script.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A 64-bit ELF file of a header and one empty section entry after it: its
// own bytes end at 128.
std::vector<uint8_t> ElfFile(bool big) {
  std::vector<uint8_t> file(128, 0);
  auto put = [&](size_t at, int bytes, uint64_t value) {
    for (int i = 0; i < bytes; ++i)
      file[at + static_cast<size_t>(big ? bytes - 1 - i : i)] =
          static_cast<uint8_t>(value >> (8 * i));
  };
  file[0] = 0x7F, file[1] = 'E', file[2] = 'L', file[3] = 'F';
  file[4] = 2;            // 64-bit
  file[5] = big ? 2 : 1;  // byte order
  put(0x28, 8, 64);       // section entries at 64
  put(0x36, 2, 56);       // program entry size
  put(0x3A, 2, 64);       // section entry size
  put(0x3C, 2, 1);        // one section entry
  return file;
}

TEST(EmbeddedScript, BytesPastTheElfFilesOwnEndInEitherByteOrder) {
  for (bool big : {false, true}) {
    std::vector<uint8_t> image;
    PackedOptions options;
    std::vector<uint8_t> file = ElfFile(big);
    EXPECT_EQ(ParseEmbeddedScript(file, image, options), EmbeddedScript::None) << big;
    file.insert(file.end(), {'E', 'c', 'h', 'o'});
    EXPECT_EQ(ParseEmbeddedScript(file, image, options), EmbeddedScript::Damaged) << big;
  }
}

}  // namespace

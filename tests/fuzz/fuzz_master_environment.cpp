// Edits of a master block with arbitrary contents and size by arbitrary
// texts: nothing outside the block changes, a list that ended inside the
// block still does, and the block searched through its index ends up with
// the same bytes and answers as a copy whose every search walks it.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "environment/master_environment.h"
#include "platform/fake_platform.h"

namespace {

constexpr uint16_t kSegment = 0x2000;
constexpr uint16_t kWalkedSegment = 0x3000;
constexpr uint16_t kSlack = 64;

bool Terminated(const uint8_t* block, uint16_t size) {
  uint32_t i = 0;
  while (i < size && block[i] != 0) {
    while (i < size && block[i] != 0) ++i;
    if (i < size) ++i;
  }
  return i < size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FakePlatform* dos = new FakePlatform;
  if (size < 2) return 0;
  SetPlatform(dos);
  uint16_t blockSize = static_cast<uint16_t>((data[0] | data[1] << 8) % 700);
  data += 2;
  size -= 2;
  uint8_t* memory = dos->Memory(kSegment, 0, static_cast<uint16_t>(blockSize + kSlack)).bytes;
  std::memset(memory, 0, blockSize);
  std::memset(memory + blockSize, 0xA5, kSlack);
  size_t fill = size < blockSize ? size : blockSize;
  std::memcpy(memory, data, fill);
  data += fill;
  size -= fill;
  uint8_t* walked = dos->Memory(kWalkedSegment, 0, static_cast<uint16_t>(blockSize + 1)).bytes;
  std::memcpy(walked, memory, blockSize);
  MasterSize = blockSize;
  ForgetMasterIndex();

  // The rest: texts, each a length byte and its bytes.
  while (size > 0) {
    uint16_t length = data[0];
    if (length > size - 1) length = static_cast<uint16_t>(size - 1);
    bool wasTerminated = Terminated(memory, blockSize);
    ByteView text{data + 1, length};
    MasterSegment = kWalkedSegment;
    MasterIndexEnabled = false;
    bool plain = SetMasterVariable(text);
    MasterSearch plainFound = FindMasterVariable(text);
    MasterSegment = kSegment;
    MasterIndexEnabled = true;
    if (SetMasterVariable(text) != plain) std::abort();
    MasterSearch found = FindMasterVariable(text);
    if (found.found != plainFound.found || found.entryStart != plainFound.entryStart ||
        found.entryEnd != plainFound.entryEnd || std::memcmp(memory, walked, blockSize) != 0)
      std::abort();
    if (wasTerminated && !Terminated(memory, blockSize)) std::abort();
    for (uint16_t i = 0; i < kSlack; ++i)
      if (memory[blockSize + i] != 0xA5) std::abort();
    data += length + 1;
    size -= length + 1;
  }
  ResetMasterEnvironment();
  return 0;
}

// Every image that a C++ test runs, on the test double or through RunBatrun,
// must come back byte for byte from disassembly and reassembly. (The script
// tests' images are checked by the disassembler's test of every script.)
#include <gtest/gtest.h>

#include "platform/fake_platform.h"
#include "tools/assembler.h"
#include "tools/disassembler.h"

namespace {

void CheckRoundTrip(const std::vector<uint8_t>& image) {
  if (image.empty()) return;
  std::string source = Disassemble(image);
  std::vector<uint8_t> again;
  std::vector<std::string> messages;
  if (!Assemble(source, "disassembled.bsa", again, messages) || again != image) {
    std::string errors;
    for (const std::string& m : messages)
      if (m.find(": warning: ") == std::string::npos) errors += m + "\n";
    ADD_FAILURE() << "the image of this test does not survive disasm and asm:\n"
                  << errors << source;
  }
}

class RoundTripEveryImage : public testing::Environment {
 public:
  void SetUp() override { FakePlatform::imageObserver = CheckRoundTrip; }
  void TearDown() override { FakePlatform::imageObserver = nullptr; }
};

[[maybe_unused]] testing::Environment* const kRoundTrip =
    testing::AddGlobalTestEnvironment(new RoundTripEveryImage);

}  // namespace

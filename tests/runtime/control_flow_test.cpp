// Goto, Call and If at the level of the handlers; the behaviour of the
// steering instructions is in tests/scripts/runtime/.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake_platform.h"
#include "runtime/handlers.h"
#include "runtime/script_image.h"
#include "tests/support/image_bytes.h"

namespace {

// The level is compared with the Activation's whole 16-bit error level.
TEST(If, ErrorLevelComparesAsUnsigned16Bit) {
  FakePlatform dos;
  SetPlatform(&dos);
  for (uint16_t errorLevel : {0, 3, 255, 256, 0xFFFF}) {
    for (uint8_t level : {0, 1, 3, 4, 255}) {
      for (bool negate : {false, true}) {
        ImageBytes image;
        image.Byte(negate ? 0xAB : 0x2B).Byte(level).Byte(7);
        LoadScriptImage(image.bytes.data(), static_cast<uint32_t>(image.bytes.size()));
        Activation a{2, image.bytes[1], errorLevel, false};
        If(a);
        bool runs = (level <= errorLevel) != negate;
        EXPECT_EQ(a.pc, runs ? 4 : 4 + 7) << errorLevel << " " << int(level) << " " << negate;
      }
    }
  }
}

TEST(If, FalseConditionPassesOverOnePlusLBytesForEveryL) {
  FakePlatform dos;
  SetPlatform(&dos);
  for (int length = 0; length <= 255; ++length) {
    for (uint8_t opcode : {0x0B, 0x8B}) {
      ImageBytes image;
      image.Byte(opcode).Text("a").Text("b").Byte(static_cast<uint8_t>(length));
      LoadScriptImage(image.bytes.data(), static_cast<uint32_t>(image.bytes.size()));
      Activation a{2, opcode, 0, false};
      If(a);
      uint16_t lengthByte = 6;
      EXPECT_EQ(a.pc, opcode == 0x8B ? lengthByte + 1 : lengthByte + 1 + length) << length;
    }
  }
}

// A Goto in the image's last byte reads its target across the wrap, from
// bytes 0 and 1; the loop decodes whatever it finds there.
TEST(Goto, TargetReadAcrossTheWrapOfPc) {
  std::vector<uint8_t> full(65536, 0);
  full[0] = 0x00;  // option byte: the target's low byte
  full[1] = 0x0A;  // Goto 0xFFFF; also the target's high byte
  full[2] = 0xFF;
  full[3] = 0xFF;
  full[0xFFFF] = 0x0A;  // Goto, target 0x0A00
  full[0x0A00] = 0x08;  // Echo "w"
  full[0x0A01] = 1;
  full[0x0A02] = 'w';
  FakePlatform dos;
  EXPECT_EQ(dos.RunImage(full), 0);
  EXPECT_EQ(dos.standardOutput, "w\r\n");
}

}  // namespace

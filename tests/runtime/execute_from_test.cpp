// The loop where a script cannot reach: the wrap of pc over a full 64 KB
// image, what a reloaded image keeps, and the in-memory double's step
// budget and nesting limit (the fuzz targets rely on both). What the loop
// does with a script's bytes is in tests/scripts/runtime/loop_bytes.bsa.
#include <gtest/gtest.h>

#include <string>

#include "platform/fake_platform.h"
#include "runtime/script_image.h"
#include "tests/support/image_bytes.h"

namespace {

std::string Printed(const std::vector<uint8_t>& image) {
  FakePlatform dos;
  dos.RunImage(image);
  EXPECT_FALSE(dos.budgetExhausted);
  return dos.standardOutput;
}

TEST(ExecuteFrom, PcWrapsAt16Bits) {
  // Goto 0xFFFD; there an Echo whose 5 characters run over the end of the
  // image into its start, then End at offset 4.
  std::vector<uint8_t> image(65536, 0);
  image[0] = 'W';
  image[1] = 0x0A;
  image[2] = 0xFD;
  image[3] = 0xFF;
  image[4] = 0x00;
  image[0xFFFD] = 0x08;
  image[0xFFFE] = 5;
  image[0xFFFF] = 'X';
  EXPECT_EQ(Printed(image), std::string("XW\x0A\xFD\xFF\r\n"));
}

TEST(ExecuteFrom, ReloadedImageIsZeroPastItsEnd) {
  std::vector<uint8_t> big(4000, 0x20);
  big.push_back(0x08);
  big.push_back(0);
  Printed(big);
  // The bytes of the longer image before must be gone.
  EXPECT_EQ(Printed(ImageBytes().Echo("short").bytes), "short\r\n");
  EXPECT_EQ(ScriptImage[200], 0);
}

TEST(ExecuteFrom, StepBudgetStopsAnEndlessScript) {
  FakePlatform dos;
  dos.stepBudget = 1000;
  dos.RunImage(ImageBytes().Byte(0x0A).Word(1).bytes);
  EXPECT_TRUE(dos.budgetExhausted);
  EXPECT_EQ(dos.steps, 1001u);
}

// A script that calls itself without end stops at the nesting limit, well
// within the default step budget.
TEST(ExecuteFrom, NestingLimitEndsWithRuntimeError202) {
  FakePlatform dos;
  EXPECT_EQ(dos.RunImage(ImageBytes().Byte(0x13).Word(1).bytes), 202);
  EXPECT_EQ(dos.standardError, "Runtime error 202\n");
  EXPECT_FALSE(dos.budgetExhausted);
  // Bounded by stack room, the host still nests at least as deep as the
  // 1,000 Activations it always allowed.
  EXPECT_GE(dos.steps, 1000u);
}

}  // namespace

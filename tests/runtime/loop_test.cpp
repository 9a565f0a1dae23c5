#include <gtest/gtest.h>

#include <string>

#include "platform/fake_platform.h"
#include "runtime/script_image.h"
#include "tests/support/image_bytes.h"

namespace {

std::string Printed(const std::vector<uint8_t>& image, int* exitCode = nullptr) {
  FakePlatform dos;
  int code = dos.Run(image);
  if (exitCode != nullptr) *exitCode = code;
  EXPECT_FALSE(dos.budgetExhausted);
  return dos.standardOutput;
}

TEST(Loop, EchoWritesTextAndLineEnd) {
  EXPECT_EQ(Printed(ImageBytes().Echo("Hello").End().bytes), "Hello\r\n");
  EXPECT_EQ(Printed(ImageBytes().Echo("\x1b[2J").Echo("").End().bytes), "\x1b[2J\r\n");
}

// Bytes that select no instruction are passed over one at a time.
TEST(Loop, BytesThatSelectNoInstructionArePassedOver) {
  for (uint8_t b : {0x20, 0x40, 0x80, 0xE0, 0x17, 0x18, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x3F, 0x5F,
                    0x9F, 0xBF, 0xDF, 0x37, 0xF8}) {
    EXPECT_EQ(Printed(ImageBytes().Byte(b).Echo("next").End().bytes), "next\r\n") << int(b);
  }
}

TEST(Loop, ModifierBitsLeaveEchoAsItIs) {
  for (uint8_t b : {0x28, 0x48, 0x88, 0xE8})
    EXPECT_EQ(Printed(ImageBytes().Byte(b).Text("same").End().bytes), "same\r\n") << int(b);
}

// Run (0x7F, 0xFF) takes its text operand: were it passed over, the length
// byte 8 would run as an Echo of the characters after it.
TEST(Loop, RunBytesTakeTheirCommandLine) {
  for (uint8_t b : {0x7F, 0xFF}) {
    std::string out = Printed(ImageBytes().Byte(b).Text("12345678").Echo("after").End().bytes);
    EXPECT_EQ(out.find("2345678"), std::string::npos) << int(b);
    EXPECT_EQ(out.substr(out.size() - 7), "after\r\n") << int(b);
  }
}

TEST(Loop, TextLengthsAndCuts) {
  // An empty text is one byte.
  EXPECT_EQ(Printed(ImageBytes().Echo("").Echo("x").End().bytes), "\r\nx\r\n");
  // A stored length above 127 is cut on reading; pc passes every byte.
  std::string long200(200, 'L');
  EXPECT_EQ(Printed(ImageBytes().Echo(long200).Echo("after").End().bytes),
            std::string(127, 'L') + "\r\nafter\r\n");
  // Expansion beyond 127 is cut too, and does not move the next operand.
  EXPECT_EQ(
      Printed(ImageBytes().Echo(std::string(120, 'e') + "%0").Echo("after").End().bytes),
      std::string(120, 'e') + std::string("C:\\TOOLS\\RUN.EXE").substr(0, 7) + "\r\nafter\r\n");
}

TEST(Loop, PcWrapsAt16Bits) {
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

TEST(Loop, RunningOffTheEndMeetsEnd) {
  int code = -1;
  EXPECT_EQ(Printed(ImageBytes().Echo("last").bytes, &code), "last\r\n");
  EXPECT_EQ(code, 0);
}

TEST(Loop, ReloadedImageIsZeroPastItsEnd) {
  std::vector<uint8_t> big(4000, 0x20);
  big.push_back(0x08);
  big.push_back(0);
  Printed(big);
  // The bytes of the longer image before must be gone.
  EXPECT_EQ(Printed(ImageBytes().Echo("short").bytes), "short\r\n");
  EXPECT_EQ(ScriptImage[200], 0);
}

TEST(Loop, StepBudgetStopsAnEndlessScript) {
  FakePlatform dos;
  dos.stepBudget = 1000;
  dos.Run(ImageBytes().Byte(0x0A).Word(1).bytes);
  EXPECT_TRUE(dos.budgetExhausted);
  EXPECT_EQ(dos.steps, 1001u);
}

}  // namespace

namespace {

// Before any program has run, the error level is 0.
TEST(Loop, ErrorLevelStartsAtZero) {
  ImageBytes image;
  image.Byte(0x2B).Byte(0).Byte(6).Echo("zero");
  image.Byte(0x2B).Byte(1).Byte(5).Echo("one");
  EXPECT_EQ(Printed(image.End().bytes), "zero\r\n");
}

// A script that calls itself without end stops at the nesting limit.
TEST(Loop, NestingLimitEndsWithRuntimeError202) {
  FakePlatform dos;
  dos.stepBudget = 1000000;
  EXPECT_EQ(dos.Run(ImageBytes().Byte(0x13).Word(1).bytes), 202);
  EXPECT_EQ(dos.standardError, "Runtime error 202\n");
  // Bounded by stack room, the host still nests at least as deep as the
  // 1,000 Activations it always allowed.
  EXPECT_GE(dos.steps, 1000u);
}

}  // namespace

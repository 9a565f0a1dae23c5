// Goto, Jump, Call, Return, Exit and the three forms of If.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake_platform.h"
#include "runtime/handlers.h"
#include "runtime/script_image.h"
#include "tests/support/batrun_process.h"
#include "tests/support/image_bytes.h"

namespace {

// An If: the opcode byte, the condition operands, then L and the guarded
// instruction.
ImageBytes& AddIf(ImageBytes& image, uint8_t opcode, const std::vector<std::string>& texts,
                  const std::vector<uint8_t>& guarded) {
  image.Byte(opcode);
  for (const std::string& text : texts) image.Text(text);
  image.Byte(static_cast<uint8_t>(guarded.size()));
  image.bytes.insert(image.bytes.end(), guarded.begin(), guarded.end());
  return image;
}

// An Echo as a guarded instruction: its bytes without the option byte.
std::vector<uint8_t> Guarded(const std::string& text) {
  std::vector<uint8_t> bytes = ImageBytes().Echo(text).bytes;
  bytes.erase(bytes.begin());
  return bytes;
}

void PatchWord(ImageBytes& image, uint16_t at, uint16_t value) {
  image.bytes[at] = static_cast<uint8_t>(value & 0xFF);
  image.bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

struct IfCase {
  const char* what;
  uint8_t opcode;
  std::vector<std::string> texts;  // one byte text for the error-level form
  bool runs;
};

TEST(If, FormsAndNegationFollowTheOpcodeBits) {
  const std::vector<IfCase> cases = {
      {"equal texts", 0x0B, {"abc", "abc"}, true},
      {"case differs", 0x0B, {"abc", "ABC"}, false},
      {"nothing trimmed", 0x0B, {"a ", "a"}, false},
      {"two empty texts", 0x0B, {"", ""}, true},
      {"unset variable is empty", 0x0B, {"%UNSET%", ""}, true},
      {"negated compare", 0x8B, {"abc", "ABC"}, true},
      {"negated equal", 0x8B, {"abc", "abc"}, false},
      {"level 0", 0x2B, {std::string(1, '\0')}, true},
      {"negated level 0", 0xAB, {std::string(1, '\0')}, false},
      {"level 1 before any program", 0x2B, {std::string(1, '\1')}, false},
      {"0x20 wins over 0x40", 0x6B, {std::string(1, '\0')}, true},
      {"0x20 wins over 0x40, negated", 0xEB, {std::string(1, '\0')}, false},
      {"exists, nothing there", 0x4B, {"NOFILE.TXT"}, false},
      {"negated exists", 0xCB, {"NOFILE.TXT"}, true},
  };
  for (const IfCase& c : cases) {
    ImageBytes image;
    if (c.opcode & 0x20) {
      image.Byte(c.opcode).Byte(static_cast<uint8_t>(c.texts[0][0]));
      std::vector<uint8_t> guarded = Guarded("T");
      image.Byte(static_cast<uint8_t>(guarded.size()));
      image.bytes.insert(image.bytes.end(), guarded.begin(), guarded.end());
    } else {
      AddIf(image, c.opcode, c.texts, Guarded("T"));
    }
    image.Echo("after").End();
    FakePlatform dos;
    EXPECT_EQ(dos.Run(image.bytes), 0) << c.what;
    EXPECT_EQ(dos.standardOutput, c.runs ? "T\r\nafter\r\n" : "after\r\n") << c.what;
  }
}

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

TEST(If, FalseIfPassesOverAWholeInnerIf) {
  for (bool outerHolds : {false, true}) {
    ImageBytes inner;
    AddIf(inner, 0x0B, {"x", "x"}, Guarded("inner"));
    std::vector<uint8_t> innerBytes(inner.bytes.begin() + 1, inner.bytes.end());
    ImageBytes image;
    AddIf(image, 0x0B, {"a", outerHolds ? "a" : "b"}, innerBytes);
    image.Echo("after").End();
    FakePlatform dos;
    dos.Run(image.bytes);
    EXPECT_EQ(dos.standardOutput, outerHolds ? "inner\r\nafter\r\n" : "after\r\n");
  }
}

TEST(Goto, GotoJumpAndModifiedGotoAllMovePc) {
  for (uint8_t opcode : {0x0A, 0x1A, 0x2A, 0xFA}) {
    ImageBytes image;
    image.Byte(opcode).Word(0);
    image.Echo("skipped");
    uint16_t target = image.Here();
    image.Echo("target").End();
    PatchWord(image, 2, target);
    FakePlatform dos;
    dos.Run(image.bytes);
    EXPECT_EQ(dos.standardOutput, "target\r\n") << int(opcode);
  }
}

// Targets are not checked: the loop decodes what it finds there.
TEST(Goto, TargetsInsideAnInstructionOrPastTheImageDecodeWhatIsThere) {
  ImageBytes image;
  image.Byte(0x0A).Word(0);
  uint16_t echo = image.Here();
  image.Echo(std::string("\x08\x03hid", 5));  // an Echo text that holds an Echo
  image.End();
  PatchWord(image, 2, static_cast<uint16_t>(echo + 2));
  FakePlatform dos;
  EXPECT_EQ(dos.Run(image.bytes), 0);
  EXPECT_EQ(dos.standardOutput, "hid\r\n");

  // Past the loaded bytes everything is 0: End.
  ImageBytes far;
  far.Byte(0x0A).Word(0xFFF0);
  EXPECT_EQ(dos.Run(far.bytes), 0);

  // A Goto in the last byte reads its target across the wrap: bytes 0 and 1.
  std::vector<uint8_t> full(65536, 0);
  full[0] = 0x00;  // option byte: target low
  full[1] = 0x0A;  // Goto 0xFFFF; also the target's high byte
  full[2] = 0xFF;
  full[3] = 0xFF;
  full[0xFFFF] = 0x0A;  // Goto, target 0x0A00
  full[0x0A00] = 0x08;  // Echo "w"
  full[0x0A01] = 1;
  full[0x0A02] = 'w';
  EXPECT_EQ(dos.Run(full), 0);
  EXPECT_EQ(dos.standardOutput, "w\r\n");
}

TEST(Call, SubroutineEndingInEndOrReturnComesBackAfterTheCall) {
  for (uint8_t last : {0x00, 0x14}) {
    ImageBytes image;
    image.Byte(0x13).Word(0).Echo("back").Byte(0x13).Word(0).Echo("again").End();
    uint16_t subroutine = image.Here();
    image.Echo("sub").Byte(last);
    PatchWord(image, 2, subroutine);
    PatchWord(image, 11, subroutine);
    FakePlatform dos;
    EXPECT_EQ(dos.Run(image.bytes), 0);
    EXPECT_EQ(dos.standardOutput, "sub\r\nback\r\nsub\r\nagain\r\n") << int(last);
  }
}

TEST(Call, ReturnAtTopLevelEndsTheScriptWithZero) {
  FakePlatform dos;
  EXPECT_EQ(dos.Run(ImageBytes().Echo("a").Byte(0x14).Echo("never").End().bytes), 0);
  EXPECT_EQ(dos.standardOutput, "a\r\n");
}

TEST(Exit, EndsTheProgramFromANestedSubroutineWithBufferedOutputWritten) {
  ImageBytes image;
  image.Byte(0x13).Word(0).Echo("never").End();
  uint16_t outer = image.Here();
  image.Echo("outer").Byte(0x13).Word(0).Echo("never").Byte(0x14);
  uint16_t inner = image.Here();
  image.Echo("inner").Byte(0x15).Byte(7).Echo("never");
  PatchWord(image, 2, outer);
  PatchWord(image, static_cast<uint16_t>(outer + 8), inner);
  FakePlatform dos;
  EXPECT_EQ(dos.Run(image.bytes), 7);
  EXPECT_EQ(dos.standardOutput, "outer\r\ninner\r\n");
}

// A script that calls itself without end stops with runtime error 202.
TEST(Call, EndlessRecursionEndsWithRuntimeError202) {
  ImageBytes image;
  image.Byte(0x13).Word(1);
  FakePlatform dos;
  EXPECT_EQ(dos.Run(image.bytes), 202);
  EXPECT_EQ(dos.standardError, "Runtime error 202\n");
  EXPECT_FALSE(dos.budgetExhausted);

  // And on the host's own stack, in a real process.
  TempDirectory directory;
  ProcessResult result = RunBatrun(directory, image.bytes);
  EXPECT_EQ(result.exitCode, 202);
  EXPECT_EQ(result.standardError, "Runtime error 202\n");
}

// The file-exists form on real files: ordinary files only, any case, the
// first 79 characters of the text.
TEST(If, FileExistsSearchesRealFiles) {
  TempDirectory directory;
  directory.File("Alpha.txt");
  directory.File(".hidden.txt");
  directory.File("sub/inner.dat");
  directory.Directory("onlydir.txt");
  std::string long79(79, 'n');
  directory.File(long79);
  const std::vector<std::pair<std::string, bool>> cases = {
      {"alpha.txt", true},
      {"ALPHA.TXT", true},
      {"*.TXT", true},
      {"A?PHA.*", true},
      {"SUB\\*.DAT", true},
      {"sub/../sub/inner.dat", true},
      {"C:" + directory.work + "\\alpha.txt", true},
      {"sub", false},
      {"onlydir.*", false},
      {".hidden.txt", false},
      {"missing\\*.*", false},
      {"*.", true},  // names without a dot: the 79 n's
      {long79 + "zzz", true},
  };
  ImageBytes image;
  for (const auto& [pattern, found] : cases)
    AddIf(image, 0x4B, {pattern}, Guarded("yes " + pattern));
  image.End();
  ProcessResult result = RunBatrun(directory, image.bytes);
  std::string expected;
  for (const auto& [pattern, found] : cases)
    if (found) expected += "yes " + pattern + "\r\n";
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.standardOutput, expected);
}

}  // namespace

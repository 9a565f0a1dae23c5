/*
 * Checks what StartUp leaves in global state: the parameter slots, filled from the program path
 * and command tail, and UseShellAlways, taken from the image's option byte. The tests set up a
 * FakePlatform, call Prepare with a two-byte image, then StartUp, and read the globals afterwards.
 * The last test runs whole images through RunImage instead.
 */
#include "program/startup.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fake_platform.h"
#include "runtime/script_image.h"
#include "tests/support/image_bytes.h"
#include "variables/variable_store.h"

namespace {

std::string Slot(int d) {
  ByteView text = SlotText(ParameterSlots[d]);
  return std::string(reinterpret_cast<const char*>(text.data), text.length);
}

// The ten slots after StartUp splits `tail`.
std::vector<std::string> Split(const std::string& tail) {
  FakePlatform dos;
  dos.commandTail = tail;
  dos.Prepare({0, 0});
  StartUp();
  std::vector<std::string> slots;
  for (int d = 0; d < 10; ++d) slots.push_back(Slot(d));
  return slots;
}

TEST(StartUp, SplitsTheCommandTail) {
  using S = std::vector<std::string>;
  const std::string path = "C:\\TOOLS\\RUN.EXE";
  // Control bytes such as 01h and 1Fh separate words as a space does, but 80h and FFh do not, so a
  // signed comparison would fail here. Quotes do not group, words past the ninth are dropped, and
  // the 130-character word loses its last three rather than spilling them into %2.
  const struct {
    std::string tail;
    S slots;  // %1 onwards; the rest empty
  } cases[] = {
      {"", {}},
      {"a b c d e f g h i j k l", {"a", "b", "c", "d", "e", "f", "g", "h", "i"}},
      {"\"two words\"", {"\"two", "words\""}},
      {"one\ttwo", {"one", "two"}},
      {"  lead  and trail  ", {"lead", "and", "trail"}},
      {"a\x01"
       "b\x1f"
       "c\rd\ne",
       {"a", "b", "c", "d", "e"}},
      {"\x80\xff!~ 45%", {"\x80\xff!~", "45%"}},
      {std::string(130, 'x') + " y", {std::string(127, 'x'), "y"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> slots = Split(c.tail);
    EXPECT_EQ(slots[0], path);
    for (size_t d = 1; d < 10; ++d)
      EXPECT_EQ(slots[d], d <= c.slots.size() ? c.slots[d - 1] : "") << "tail: " << c.tail;
  }
}

TEST(StartUp, ProgramPathIsCutTo127) {
  FakePlatform dos;
  dos.programPath = "C:\\" + std::string(200, 'P');
  dos.Prepare({0, 0});
  StartUp();
  EXPECT_EQ(Slot(0), dos.programPath.substr(0, 127));
}

TEST(StartUp, OptionByteSetsUseShellAlways) {
  // 80h has bit 0 clear, so testing that bit alone would fail.
  for (uint8_t option : {0x00, 0x01, 0x80, 0xFF}) {
    FakePlatform dos;
    dos.Prepare({option, 0});
    StartUp();
    EXPECT_EQ(UseShellAlways, option != 0) << int(option);
  }
}

TEST(StartUp, FirstInstructionEndWritesNothingAndExitsZero) {
  FakePlatform dos;
  dos.commandTail = "a b";
  // An image too short to hold an instruction ends like one with End at offset 1.
  for (const std::vector<uint8_t>& image :
       {std::vector<uint8_t>{0x00, 0x00}, std::vector<uint8_t>{0x01, 0x00},
        std::vector<uint8_t>{0x00}, std::vector<uint8_t>{}}) {
    EXPECT_EQ(dos.RunImage(image), 0);
    EXPECT_EQ(dos.standardOutput, "");
    EXPECT_EQ(dos.standardError, "");
    EXPECT_EQ(dos.steps, 1u);
  }
}

}  // namespace

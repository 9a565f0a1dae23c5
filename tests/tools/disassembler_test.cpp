#include "tools/disassembler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/image_bytes.h"
#include "tools/assembler.h"

namespace {

// Disassembles, reassembles and compares; returns the source for a look.
std::string RoundTrip(const std::vector<uint8_t>& image) {
  std::string source = Disassemble(image);
  std::vector<uint8_t> again;
  std::vector<std::string> messages;
  bool ok = Assemble(source, "disassembled.bsa", again, messages);
  std::string errors;
  for (const std::string& m : messages)
    if (m.find(": warning: ") == std::string::npos) errors += m + "\n";
  EXPECT_TRUE(ok) << errors << source;
  EXPECT_EQ(again, image) << source;
  return source;
}

TEST(Disassembler, PrintsLabelsBlocksAndIfForms) {
  std::vector<uint8_t> image;
  std::vector<std::string> messages;
  ASSERT_TRUE(
      Assemble("start:\n"
               "    If not exist \"*.txt\" Goto done\n"
               "    If[0x6B] errorlevel 2 If \"a\" == \"%1\" Run shell \"ls\"\n"
               "    ForFiles F \"*.txt\"\n"
               "      Count \"%%N\"\n"
               "        Echo \"%%F\"\n"
               "      EndCount\n"
               "    EndFor\n"
               "    Menu 10 5 20 \"Pick\"\n"
               "      \"1. Again\" start\n"
               "      \"2. Out\" 0x9999 3\n"
               "    EndMenu\n"
               "done:\n"
               "    Set[15] \"A=1\"\n"
               "    End\n",
               "t.bsa", image, messages));
  std::string source = RoundTrip(image);
  for (const char* line :
       {"L0001:\n", "    If not exist \"*.txt\" Goto L",
        "    If[0x6B] errorlevel 2 If \"a\" == \"%1\" Run shell \"ls\"\n",
        "    ForFiles F \"*.txt\"\n", "      Count \"%%N\"\n", "        Echo \"%%F\"\n",
        "      EndCount\n", "    EndFor\n", "    Menu 10 5 20 \"Pick\"\n",
        "      \"1. Again\" L0001\n", "      \"2. Out\" 0x9999 3\n", "    EndMenu\n",
        "    Set[0x0F] \"A=1\"\n"})
    EXPECT_NE(source.find(line), std::string::npos) << line << "\n" << source;
}

TEST(Disassembler, BytesWhereNoInstructionFits) {
  ImageBytes image;
  image.Byte(0x17);          // selects no instruction
  image.Byte(0x0A).Word(7);  // Goto into the middle of the Echo below
  image.Echo("abc");         // offsets 4 to 8; 7 is inside
  image.Byte(0x0B).Text("x").Text("y").Byte(2).Byte(0x08).Byte(
      5);                                           // guarded part is no instruction
  image.Byte(0x09).Word(0x20).Byte('A').Text("m");  // exit that is no block shape
  image.Byte(0x08).Byte(9).Byte('a');               // runs past the end
  std::string source = RoundTrip(image.bytes);
  EXPECT_NE(source.find("byte 23\n"), std::string::npos) << source;
  EXPECT_NE(source.find("Goto L0007"), std::string::npos) << source;
  EXPECT_NE(source.find("If \"x\" == \"y\" byte 8 5"), std::string::npos) << source;
  EXPECT_NE(source.find("ForFiles 0x0020 A \"m\""), std::string::npos) << source;
}

TEST(Disassembler, NearMissesOfTheBlockShapesStayRaw) {
  std::vector<std::vector<uint8_t>> images = {
      // Count whose words are not 0, and one whose Jump goes elsewhere.
      ImageBytes().Byte(0x19).Text("3").Word(1).Word(3).Word(12).Byte(0x1A).Word(1).End().bytes,
      ImageBytes().Byte(0x19).Text("3").Word(0).Word(0).Word(12).Byte(0x1A).Word(2).End().bytes,
      // ForFiles whose last body byte is a Return with a modifier.
      ImageBytes().Byte(0x09).Word(9).Byte('F').Text("x").Byte(0x34).End().bytes,
      // Blocks that overlap instead of nesting.
      ImageBytes()
          .Byte(0x09)
          .Word(12)
          .Byte('F')
          .Text("x")
          .Byte(0x09)
          .Word(13)
          .Byte('G')
          .Text("")
          .Byte(0x14)
          .Byte(0x14)
          .End()
          .bytes,
      // A Menu with 22 items, and one with no items at all.
      [] {
        ImageBytes m;
        m.Byte(0x16).Bytes({1, 1, 22, 10}).Text("t");
        for (int i = 0; i < 22; ++i) m.Byte(0).Text("i").Word(1);
        return m.bytes;
      }(),
      ImageBytes().Byte(0x16).Bytes({1, 1, 0, 10}).Text("t").End().bytes,
      // Texts with every byte value, a Clock with switch 9, letters that are no letters.
      [] {
        ImageBytes t;
        std::string all;
        for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
        t.Byte(0x08).Text(all.substr(0, 128)).Byte(0x08).Text(all.substr(128));
        t.Bytes({0x02, 9, 1, 2, 3, 4}).Byte(0x11).Text("").Bytes({0, 0}).Byte(0x00);
        return t.bytes;
      }(),
      std::vector<uint8_t>{0xFF},  // only the option byte
  };
  for (const std::vector<uint8_t>& image : images) RoundTrip(image);
}

TEST(Disassembler, RandomImagesRoundTrip) {
  std::mt19937 random(12345);
  // Bytes drawn mostly from real opcodes and small lengths, so that
  // instructions, Ifs and blocks occur often.
  const uint8_t kLikely[] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x0B, 0x14, 0x16, 0x19, 0x1A,
                             0x2B, 0x4B, 0x7F, 0xCB, 0xFF, 1,    2,    3,    4,    5};
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> image(1 + random() % 80);
    for (uint8_t& b : image)
      b = random() % 3 == 0 ? static_cast<uint8_t>(random()) : kLikely[random() % sizeof kLikely];
    RoundTrip(image);
    if (HasFailure()) break;
  }
}

// A nest thousands of blocks deep (asm makes one from 20 KB of source)
// comes out in text linear in the image, well inside what asm reads.
TEST(Disassembler, DeepNestsStayLinear) {
  std::string source;
  for (int i = 0; i < 2900; ++i) source += "Count \"1\"\n";
  source += "Echo \"x\"\n";
  for (int i = 0; i < 2900; ++i) source += "EndCount\n";
  std::vector<uint8_t> image;
  std::vector<std::string> messages;
  ASSERT_TRUE(Assemble(source + "End\n", "deep.bsa", image, messages));
  std::string text = RoundTrip(image);
  EXPECT_LT(text.size(), 20 * image.size());
}

TEST(Disassembler, EveryExampleAndScriptTestRoundTrips) {
  namespace fs = std::filesystem;
  int count = 0;
  for (const char* folder : {"examples", "tests/scripts"}) {
    fs::path root = fs::path(BATRUN_SOURCE_DIR) / folder;
    if (!fs::exists(root)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (entry.path().extension() != ".bsa") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      std::vector<uint8_t> image;
      std::vector<std::string> messages;
      ASSERT_TRUE(Assemble(text.str(), entry.path().string(), image, messages))
          << (messages.empty() ? "" : messages.front());
      SCOPED_TRACE(entry.path().string());
      RoundTrip(image);
      ++count;
    }
  }
  EXPECT_GT(count, 0);
}

}  // namespace

// What terminals send for keys, as BIOS keys.
#include "platform/host/keyboard_decoder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds DecodeTerminalKey byte strings and checks how many bytes it takes, whether they make a
// key, and the 16-bit key word. Keys without a character carry their scan code in the high byte
// and zero in the low one; characters sit in the low byte. With complete false, an unfinished
// sequence takes nothing and waits for more; with it true, the Escape is taken as a key by itself.
DecodedKey Decode(const std::string& bytes, bool complete = false,
                  CodePage codePage = CodePage::Cp865) {
  return DecodeTerminalKey(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), complete,
                           codePage);
}

TEST(KeyboardDecoder, FunctionAndCursorKeysOfTheCommonTerminals) {
  struct Case {
    const char* bytes;
    uint8_t scan;
  } cases[] = {
      {"\x1bOP", 0x3B},    {"\x1bOQ", 0x3C},    {"\x1bOR", 0x3D},     {"\x1bOS", 0x3E},
      {"\x1b[11~", 0x3B},  {"\x1b[15~", 0x3F},  {"\x1b[17~", 0x40},   {"\x1b[21~", 0x44},
      {"\x1b[23~", 0x85},  {"\x1b[24~", 0x86},  {"\x1b[[A", 0x3B},    {"\x1b[[E", 0x3F},
      {"\x1b[A", 0x48},    {"\x1b[B", 0x50},    {"\x1b[C", 0x4D},     {"\x1b[D", 0x4B},
      {"\x1bOA", 0x48},    {"\x1bOD", 0x4B},    {"\x1b[H", 0x47},     {"\x1b[F", 0x4F},
      {"\x1b[1~", 0x47},   {"\x1b[4~", 0x4F},   {"\x1b[7~", 0x47},    {"\x1b[8~", 0x4F},
      {"\x1b[2~", 0x52},   {"\x1b[3~", 0x53},   {"\x1b[5~", 0x49},    {"\x1b[6~", 0x51},
      {"\x1b[1;5C", 0x4D}, {"\x1b[1;2P", 0x3B}, {"\x1b[15;3~", 0x3F}, {"\x1b[Z", 0x0F},
  };
  for (const Case& c : cases) {
    std::string bytes = c.bytes;
    // The extra x shows that decoding stops where the sequence ends. A modifier parameter changes
    // nothing: "\x1b[1;5C" gives 0x4D00, as "\x1b[C" does.
    DecodedKey key = Decode(bytes + "x");
    EXPECT_EQ(key.consumed, bytes.size()) << bytes.substr(1);
    EXPECT_TRUE(key.hasKey) << bytes.substr(1);
    EXPECT_EQ(key.key, c.scan << 8) << bytes.substr(1);
  }
}

TEST(KeyboardDecoder, UnfinishedSequencesWaitThenAreTheEscapeKey) {
  for (const char* part : {"\x1b", "\x1b[", "\x1bO", "\x1b[1", "\x1b[[", "\x1b[15;"}) {
    EXPECT_EQ(Decode(part).consumed, 0u) << part + 1;
    // Only the Escape is taken, so for "\x1b[1" the "[1" stays behind for later calls.
    DecodedKey key = Decode(part, true);
    EXPECT_EQ(key.consumed, 1u);
    EXPECT_EQ(key.key, 0x1B);
  }
  DecodedKey escape = Decode("\x1bx");  // Escape, then an x of its own
  EXPECT_EQ(escape.consumed, 1u);
  EXPECT_EQ(escape.key, 0x1B);
}

TEST(KeyboardDecoder, UnknownSequencesGiveNoKey) {
  DecodedKey key = Decode("\x1b[99~");
  // All five bytes go, or the remainder would be read as typed characters.
  EXPECT_EQ(key.consumed, 5u);
  EXPECT_FALSE(key.hasKey);
}

TEST(KeyboardDecoder, CharactersAndControls) {
  EXPECT_EQ(Decode("a").key, 'a');
  EXPECT_EQ(Decode("\r").key, '\r');
  EXPECT_EQ(Decode("\x7f").key, 0x08);                  // Backspace
  // Built with an explicit length, since a literal would end at the NUL and arrive empty.
  EXPECT_EQ(Decode(std::string(1, '\0')).key, 0x0300);  // never the Ctrl-Break word 0
  EXPECT_EQ(Decode("\x1bOM").key, '\r');                // keypad Enter
}

TEST(KeyboardDecoder, Utf8BecomesCodePageBytes) {
  struct Case {
    const char* utf8;
    CodePage codePage;
    int byte;  // -1: no key
  } cases[] = {{"\xc3\xb8", CodePage::Cp865, 0x9B},   {"\xc3\x98", CodePage::Cp865, 0x9D},
               {"\xc3\xa6", CodePage::Cp865, 0x91},   {"\xc3\xa5", CodePage::Cp865, 0x86},
               {"\xc3\xb8", CodePage::Cp850, 0x9B},   {"\xc3\xb8", CodePage::Cp437, -1},
               {"\xe2\x82\xac", CodePage::Cp865, -1}, {"\xc2\xa2", CodePage::Cp437, 0x9B}};
  // A character the code page lacks is still taken whole. The letter U+00F8 is 0x9B in 865 and
  // 850, but 437 has the cent sign there, so it gives no key.
  for (const Case& c : cases) {
    DecodedKey key = Decode(c.utf8, false, c.codePage);
    EXPECT_EQ(key.consumed, std::string(c.utf8).size());
    EXPECT_EQ(key.hasKey, c.byte >= 0) << c.utf8;
    if (c.byte >= 0) {
      // Comparing the whole word also checks that the high byte is zero.
      EXPECT_EQ(key.key, c.byte) << c.utf8;
    }
  }
  EXPECT_EQ(Decode("\xc3").consumed, 0u);            // the rest is still to come
  DecodedKey overlong = Decode("\xf0\x80\x80\x80");  // NUL in four bytes: no key at all
  EXPECT_EQ(overlong.consumed, 4u);
  EXPECT_FALSE(overlong.hasKey);
}

}  // namespace

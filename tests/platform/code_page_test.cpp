/*
 * Checks that code page bytes and Unicode map onto each other both ways, and that UTF-8 decoding
 * returns the bytes taken, or 0 for malformed input.
 */
#include "platform/code_page.h"

#include <gtest/gtest.h>

TEST(CodePage, UpperHalfIsABijectionInEveryCodePage) {
  for (CodePage page : {CodePage::Cp865, CodePage::Cp437, CodePage::Cp850}) {
    for (int b = 0; b < 256; ++b) {
      uint8_t back = 0;
      // Two bytes sharing one Unicode value would come back as the same byte, failing for one of
      // them.
      ASSERT_TRUE(UnicodeToCodePage(page, CodePageToUnicode(page, static_cast<uint8_t>(b)), back));
      EXPECT_EQ(back, b);
    }
  }
}

TEST(CodePage, NorwegianLettersDifferFrom437) {
  uint8_t byte = 0;
  ASSERT_TRUE(UnicodeToCodePage(CodePage::Cp865, 0x00F8, byte));  // ø
  EXPECT_EQ(byte, 0x9B);
  ASSERT_TRUE(UnicodeToCodePage(CodePage::Cp437, 0x00A2, byte));  // ¢
  EXPECT_EQ(byte, 0x9B);
  EXPECT_FALSE(UnicodeToCodePage(CodePage::Cp437, 0x00F8, byte));
  EXPECT_FALSE(UnicodeToCodePage(CodePage::Cp865, 0x20AC, byte));  // €
  // On screen 01h is a smiling face and 7Fh a house.
  EXPECT_EQ(ScreenGlyph(CodePage::Cp865, 0x01), 0x263Au);
  EXPECT_EQ(ScreenGlyph(CodePage::Cp865, 0x7F), 0x2302u);
}

TEST(CodePage, Utf8RejectsMalformedSequences) {
  uint32_t cp = 0;
  EXPECT_EQ(DecodeUtf8("\xC3\xB8", 2, cp), 2u);
  EXPECT_EQ(cp, 0xF8u);
  EXPECT_EQ(DecodeUtf8("\xC0\xAF", 2, cp), 0u);      // overlong
  EXPECT_EQ(DecodeUtf8("\xED\xA0\x80", 3, cp), 0u);  // surrogate
  EXPECT_EQ(DecodeUtf8("\xE2\x94", 2, cp), 0u);      // cut short
  char out[4];
  // 2502h encodes as E2 94 82; the sequence cut short above is its first two bytes.
  EXPECT_EQ(EncodeUtf8(0x2502, out), 3u);
  EXPECT_EQ(DecodeUtf8(out, 3, cp), 3u);
  EXPECT_EQ(cp, 0x2502u);
}

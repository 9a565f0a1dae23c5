/*
 * Lowers 61h to 7Dh by 20h, so 7Bh becomes 5Bh, and maps three 8-bit letters singly; other bytes
 * stay unchanged.
 */
#include "variables/national_upcase.h"

uint8_t NationalUpCase(uint8_t c) {
  if (c < 0x61) return c;
  if (c <= 0x7D) return static_cast<uint8_t>(c - 0x20);
  switch (c) {
    case 0x91: return 0x92;  // æ
    case 0x9B: return 0x9D;  // ø
    case 0x86: return 0x8F;  // å
    default: return c;
  }
}

void NationalUpCaseText(uint8_t* text, uint16_t length) {
  for (uint16_t i = 0; i < length; ++i) text[i] = NationalUpCase(text[i]);
}

// Numbers in texts: the value of one digit, and a number written in decimal.
#pragma once

#include <cstdint>

#include "runtime/counted_string.h"

// 0-9 for '0'-'9', else -1.
inline int DecimalDigitValue(uint8_t c) {
  return c >= '0' && c <= '9' ? c - '0' : -1;
}

// 0-15 for '0'-'9', 'A'-'F' and 'a'-'f', else -1.
inline int HexDigitValue(uint8_t c) {
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return DecimalDigitValue(c);
}

// Appends `value` in decimal, with leading zeros up to `minimumDigits`.
template <uint16_t N>
void AppendDecimal(uint32_t value, uint8_t minimumDigits, CountedString<N>& text) {
  uint8_t digits[10];
  uint8_t count = 0;
  do {
    digits[count++] = static_cast<uint8_t>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (uint8_t i = count; i < minimumDigits; ++i) text.Append('0');
  while (count > 0) text.Append(digits[--count]);
}

// Upper-casing as the national code page has it: 'a' to 'z' and the three
// characters after them (the national letters of the 7-bit set), and the
// lower-case national letters of the 8-bit code page.
#pragma once

#include <cstdint>

uint8_t NationalUpCase(uint8_t c);
void NationalUpCaseText(uint8_t* text, uint16_t length);

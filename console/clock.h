// The on-screen clock and the key wait that keeps it current.
#pragma once

#include <cstdint>

struct ClockState {
  uint8_t enabled;
  uint8_t column;
  uint8_t row;
  uint8_t attribute;
  uint16_t lastShown;
};

extern ClockState TheClock;

void ShowClock();
// Waits for a key that has a character and returns it (never 0).
uint8_t ReadKeyWithClock();
// Waits for any key: its character, or kScanKey plus the scan code of a key
// without one (a cursor key, F1).
constexpr uint16_t kScanKey = 0x100;
uint16_t ReadAnyKeyWithClock();
void ResetClock();

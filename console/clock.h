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
void ResetClock();

// Standard output on a console screen: the ANSI driver's escape sequences,
// then the BIOS teletype (CR, LF, BS, BEL and tab are controls; every other
// byte is a glyph written in the driver's attribute; the screen scrolls below
// its last row). It needs only the video services of the platform it draws
// on, the bell and a way to answer a cursor report, so every platform with a
// screen shares it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dos_platform.h"

// What the driver needs beyond the screen.
struct AnsiOutlet {
  void (*bell)() = nullptr;
  // The reply to a cursor-position request, fed back as typed keys.
  void (*reply)(const char* bytes, size_t count) = nullptr;
};

class AnsiDriver {
 public:
  void Write(DosPlatform& screen, const AnsiOutlet& outlet, const uint8_t* bytes, uint16_t count);
  uint8_t Attribute() const { return attribute_; }

 private:
  enum class State { Text, Escape, Sequence };
  void Byte(uint8_t c);
  void TeletypeChar(uint8_t c);
  void LineFeed(uint8_t column, uint8_t row);
  void Perform(uint8_t final);
  void SelectGraphicRendition();
  void Clamp(int column, int row);
  int Parameter(int index, int fallback) const;

  DosPlatform* screen_ = nullptr;
  const AnsiOutlet* outlet_ = nullptr;
  State state_ = State::Text;
  uint8_t attribute_ = 0x07;
  uint8_t savedColumn_ = 0, savedRow_ = 0;
  int parameters_[16] = {};
  int count_ = 0;         // parameters seen
  bool private_ = false;  // "=" or "?" after the "[": a mode the screen ignores
};

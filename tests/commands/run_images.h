// Image pieces for the Run tests.
#pragma once

#include <string>

#include "tests/support/image_bytes.h"

inline ImageBytes& RunLine(ImageBytes& image, const std::string& line, bool interpreter = false) {
  return image.Byte(interpreter ? 0xFF : 0x7F).Text(line);
}

// Echoes `text` when the error level is exactly `level` (0-254): an If
// ERRORLEVEL guarding an If NOT ERRORLEVEL guarding the Echo.
inline ImageBytes& EchoIfLevelIs(ImageBytes& image, uint8_t level, const std::string& text) {
  uint8_t echoLength = static_cast<uint8_t>(2 + text.size());
  image.Byte(0x2B).Byte(level).Byte(static_cast<uint8_t>(3 + echoLength));
  image.Byte(0xAB).Byte(static_cast<uint8_t>(level + 1)).Byte(echoLength);
  return image.Echo(text);
}

// Echoes `text` when the error level is at least `level`.
inline ImageBytes& EchoIfLevelAtLeast(ImageBytes& image, uint8_t level, const std::string& text) {
  image.Byte(0x2B).Byte(level).Byte(static_cast<uint8_t>(2 + text.size()));
  return image.Echo(text);
}

// Small helpers for tests that lay down image bytes by hand.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Builds an expected image from left to right; each call appends and returns the object, so that
// calls chain.
struct ImageBytes {
  std::vector<uint8_t> bytes{0};  // the option byte

  ImageBytes& Byte(uint8_t b) {
    bytes.push_back(b);
    return *this;
  }
  ImageBytes& Bytes(std::initializer_list<uint8_t> list) {
    bytes.insert(bytes.end(), list);
    return *this;
  }
  // Low byte first: 0x1234 becomes 34 12.
  ImageBytes& Word(uint16_t w) {
    bytes.push_back(static_cast<uint8_t>(w & 0xFF));
    bytes.push_back(static_cast<uint8_t>(w >> 8));
    return *this;
  }
  // One length byte, then the characters, so a text must not exceed 255 bytes.
  ImageBytes& Text(const std::string& text) {
    bytes.push_back(static_cast<uint8_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
  }
  ImageBytes& Echo(const std::string& text) { return Byte(0x08).Text(text); }
  ImageBytes& End() { return Byte(0x00); }
  // The address of the next byte; 1 at the start, after the option byte.
  uint16_t Here() const { return static_cast<uint16_t>(bytes.size()); }
};

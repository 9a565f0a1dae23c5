// Turns the bytes a terminal sends for keys into BIOS keys: the character in
// the low byte and the scan code in the high; function and cursor keys have
// character 0. Knows the sequences of xterm, VTE, tmux and the Linux console.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/code_page.h"

struct DecodedKey {
  size_t consumed;  // 0: the bytes so far begin a sequence that is not complete
  bool hasKey;      // false for a sequence that names no key the BIOS knows
  uint16_t key;
};

// `complete`: no more bytes are coming soon, so a lone or cut-off escape
// sequence is taken as the Escape key. UTF-8 characters become bytes of the
// code page; ones it lacks give no key.
DecodedKey DecodeTerminalKey(const uint8_t* bytes, size_t length, bool complete, CodePage codePage);

// The BIOS key of a key without a character.
constexpr uint16_t ScanKey(uint8_t scanCode) {
  return static_cast<uint16_t>(scanCode << 8);
}

// The terminal's answer to a cursor query, ESC [ row ; column R, anywhere in
// what it sent: where it starts, how long it is, and the two numbers.
bool FindCursorReply(const std::string& bytes, size_t* start, size_t* length, int* row,
                     int* column);

// Standard input when it is also the key source (no terminal, no key file):
// keys and Input's lines read one buffer, and a line read hands over at most
// one line, so every byte reaches the instruction that asks for it.
#pragma once

#include <cstdint>

struct HostPlatform;

// One byte for a key; false at the end of the input. A Ctrl-C that
// interrupts the wait ends the program as Ctrl-Break.
bool SharedInputByte(HostPlatform& host, uint8_t& c);
// Whether a byte can be taken without waiting (the end counts).
bool SharedInputReady();
// Up to `count` bytes, through the first line end (CR, CR LF or LF) at most;
// 0 at the end of the input.
uint16_t SharedInputLine(uint8_t* buffer, uint16_t count);

// The compiled script: a writable 65,536-byte array. Byte 0 is the option
// byte; instructions begin at offset 1. Bytes past the loaded image are 0, so
// a script that runs off its end meets End.
#pragma once

#include <cstdint>

constexpr uint32_t kScriptImageSize = 65536;

extern uint8_t ScriptImage[kScriptImageSize];
extern bool UseShellAlways;

// Copies an image in (cut to 65,536 bytes) and zeroes the rest.
void LoadScriptImage(const uint8_t* bytes, uint32_t length);

// The compiled script: a writable 65,536-byte array. Byte 0 is the option
// byte; instructions begin at offset 1. Bytes past the loaded image are 0, so
// a script that runs off its end meets End.
#pragma once

#include <cstdint>

#include "platform/script_memory.h"

extern bool UseShellAlways;

#if !defined(BATRUN_DOS)
// Copies an image in (cut to 65,536 bytes) and zeroes the rest.
void LoadScriptImage(const uint8_t* bytes, uint32_t length);
#endif

// The DOS runtime that batrun carries for `pack --target dos`: an MZ
// executable without a script. Empty when batrun was built without the DOS
// toolchain.
#pragma once

#include <cstddef>
#include <cstdint>

extern const uint8_t kDosRuntime[];
extern const size_t kDosRuntimeSize;

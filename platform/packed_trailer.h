// The trailer behind a packed program's script, as pack writes it
// (tools/embedded_script.cpp) and the DOS runtime reads it: the image length,
// a CRC-32 of the image followed by the option word, the option word (each 4
// bytes, low byte first), then an 8-byte magic whose last byte is the format.
#pragma once

#include <cstddef>

constexpr char kTrailerMagic[8] = {'B', 'A', 'T', 'R', 'U', 'N', 0x1A, 0x03};
constexpr size_t kTrailerSize = 20;
constexpr size_t kTrailerLengthAt = 0;
constexpr size_t kTrailerCheckAt = 4;
constexpr size_t kTrailerOptionsAt = 8;
constexpr size_t kTrailerMagicAt = 12;

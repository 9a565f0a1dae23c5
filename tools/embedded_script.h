// Packed programs: a copy of the runtime with a script image appended, then
// a trailer (the image length as 4 bytes little-endian and an 8-byte magic).
// And the import of a script from a DOS executable of the original layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr char kTrailerMagic[8] = {'B', 'A', 'T', 'R', 'U', 'N', 0x1A, 0x01};
constexpr size_t kTrailerSize = 12;

enum class EmbeddedScript { None, Found, Damaged };

// Looks for a trailer at the end of the executable file `path`.
EmbeddedScript FindEmbeddedScript(const std::string& path, std::vector<uint8_t>& image);

// The runtime `runtime` (a file's bytes, its own trailer and image removed)
// with `image` appended.
std::vector<uint8_t> PackProgram(const std::vector<uint8_t>& runtime,
                                 const std::vector<uint8_t>& image);
// The runtime's bytes without any appended image.
std::vector<uint8_t> StripEmbeddedScript(const std::vector<uint8_t>& program);

// The script of a DOS MZ executable: from data-segment offset 0x410 to the
// end of the file, the data segment at header size + (SS - 0x77) * 16.
bool ImportLegacyScript(const std::vector<uint8_t>& executable, std::vector<uint8_t>& image,
                        std::string& error);

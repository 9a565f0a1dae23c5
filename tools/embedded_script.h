// Packed programs: a copy of the runtime with a script image appended, then
// a trailer: the image length, a CRC-32 of the image and the option word
// together, the option word (each 4 bytes little-endian), then an 8-byte
// magic whose last byte is the format.
// And the import of a script from a DOS executable of the original layout.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/packed_trailer.h"

// What a packed program keeps beside its script: the defaults of its run.
struct PackedOptions {
  bool lineFeedLineEnds = false;  // line ends to files and pipes are LF alone
  bool utf8Text = false;          // text to and from files and pipes is UTF-8
  bool menuArrowKeys = false;     // the Menu's highlight bar and cursor keys
};

// CRC-32 (the polynomial of zip and PNG) of `size` bytes.
uint32_t Crc32(const uint8_t* bytes, size_t size);

// The trailer that follows `image` in a packed program.
std::vector<uint8_t> Trailer(const std::vector<uint8_t>& image, const PackedOptions& options = {});

enum class EmbeddedScript { None, Found, Damaged, Unreadable };

// Reads `length` bytes at `offset` of the file; false when it cannot.
using FileReader = std::function<bool(uint64_t offset, uint64_t length, uint8_t* out)>;

// What an executable file of `size` bytes holds: an image with a sound
// trailer (Found); a trailer whose length or check does not hold, or bytes
// after the ELF file's own end without a trailer (Damaged: a packed program
// cut short); or nothing appended (None).
EmbeddedScript ParseEmbeddedScript(const FileReader& read, uint64_t size,
                                   std::vector<uint8_t>& image, PackedOptions& options);
EmbeddedScript ParseEmbeddedScript(const std::vector<uint8_t>& file, std::vector<uint8_t>& image,
                                   PackedOptions& options);

// Reads the executable file `path` and parses it; Unreadable when it cannot
// be read (`error` says why).
EmbeddedScript FindEmbeddedScript(const std::string& path, std::vector<uint8_t>& image,
                                  PackedOptions& options, std::string& error);

// The runtime `runtime` (a file's bytes, its own trailer and image removed)
// with `image` appended.
std::vector<uint8_t> PackProgram(const std::vector<uint8_t>& runtime,
                                 const std::vector<uint8_t>& image,
                                 const PackedOptions& options = {});
// The runtime's bytes without any appended image.
std::vector<uint8_t> StripEmbeddedScript(const std::vector<uint8_t>& program);

// Whether a file is a DOS executable: the MZ signature and room for its
// header. Such a file is no image (as an image, it would jump at once).
bool IsDosExecutable(const std::vector<uint8_t>& file);

// The script of a DOS MZ executable: from data-segment offset 0x410 to the
// end of the file, the data segment at header size + (SS - 0x77) * 16.
bool ImportLegacyScript(const std::vector<uint8_t>& executable, std::vector<uint8_t>& image,
                        std::string& error);

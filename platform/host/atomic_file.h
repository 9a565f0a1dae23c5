// Files that are complete or absent: written beside their place, then
// renamed over it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Writes `bytes` to `path` through a temporary file in the same directory;
// `mode` is applied less the umask. On failure the target is untouched and
// `error` says why. A target that exists and is no regular file (a device, a
// pipe) is written to directly instead.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned mode,
                         std::string& error);

inline bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                                unsigned mode, std::string& error) {
  return WriteFileAtomically(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), mode,
      error);
}

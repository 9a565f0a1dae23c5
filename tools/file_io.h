// Reading and writing whole files for the tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads a whole regular file. On failure `error` says why, in a few words.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error,
                   size_t limit = SIZE_MAX);

// Writes beside the target, then renames, so the target is complete or absent.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                         unsigned mode, std::string& error);

std::string AbsolutePath(const std::string& path);

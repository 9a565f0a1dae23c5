// Reading and writing whole files for the tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/atomic_file.h"

// Reads a whole regular file. On failure `error` says why, in a few words.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error,
                   size_t limit = SIZE_MAX);

std::string AbsolutePath(const std::string& path);

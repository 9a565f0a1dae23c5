// The assembler of .bsa source.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Assembles `source` (named `fileName` in messages). Errors and warnings go
// to `messages`, one line each, as "file:line:column: message"; the result is
// false when any of them is an error.
bool Assemble(const std::string& source, const std::string& fileName, std::vector<uint8_t>& image,
              std::vector<std::string>& messages);

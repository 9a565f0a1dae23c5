// The disassembler: any image into .bsa source.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Source that reassembles to exactly `image`, whatever its bytes.
std::string Disassemble(const std::vector<uint8_t>& image);

// The one instruction at `offset` as a source line, targets as numbers.
std::string DisassembleInstruction(const std::vector<uint8_t>& image, size_t offset);

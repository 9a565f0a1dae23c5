#include "tools/assembler.h"

std::string Disassemble(const std::vector<uint8_t>&) { return "; not built yet\n"; }

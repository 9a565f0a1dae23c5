#include "tools/assembler.h"

bool Assemble(const std::string&, const std::string& fileName, std::vector<uint8_t>&,
              std::vector<std::string>& messages) {
  messages.push_back(fileName + ":1:1: the assembler is not built yet");
  return false;
}

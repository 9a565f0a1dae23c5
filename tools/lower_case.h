// Names in the source are compared in any case: A to Z made a to z, every
// other byte as it is.
#pragma once

#include <string>

inline std::string Lower(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  return out;
}

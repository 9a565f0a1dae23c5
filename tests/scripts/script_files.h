// Files and bytes as the script drivers handle them: whole files written and
// read, bytes shown readably, output split into lines.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}

inline bool ReadFile(const std::filesystem::path& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  bytes = all.str();
  return true;
}

// Bytes as a readable line: printable ASCII as is, the rest escaped.
inline std::string Show(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == 0x1B) {
      out += "\\e";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// Splits after each "\n" so that every piece shows its own line end.
inline std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    end = end == std::string::npos ? bytes.size() : end + 1;
    lines.push_back(bytes.substr(start, end - start));
    start = end;
  }
  return lines;
}

// A failed run keeps its directory for a look, unless the test expects the
// failure (the drivers' own tests set BATRUN_SCRIPT_KEEP=0); else it goes.
// True when it is kept, and then says where.
inline bool KeepAfterFailure(const std::filesystem::path& root, bool failed) {
  const char* keep = std::getenv("BATRUN_SCRIPT_KEEP");
  if (!failed || (keep != nullptr && std::strcmp(keep, "0") == 0)) {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return false;
  }
  std::printf("(kept %s)\n", root.c_str());
  return true;
}

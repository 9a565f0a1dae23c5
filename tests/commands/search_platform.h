// The test double with a file table: GetFileAttributes answers from `files`
// and records every path it was asked about.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/fake_platform.h"

struct SearchPlatform : FakePlatform {
  std::map<std::string, uint16_t> files;  // DOS path as asked -> attributes
  std::vector<std::string> asked;

  DosResult GetFileAttributes(ByteView path) override {
    std::string name(reinterpret_cast<const char*>(path.data), path.length);
    asked.push_back(name);
    auto it = files.find(name);
    if (it == files.end()) return DosResult{0, kDosFileNotFound};
    return DosResult{it->second, kDosOk};
  }
};

inline ByteView View(const std::string& text) {
  return ByteView{reinterpret_cast<const uint8_t*>(text.data()),
                  static_cast<uint16_t>(text.size())};
}

#include "tools/embedded_script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/dos_layout.h"

namespace {

uint32_t Little32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

uint16_t Little16(const std::vector<uint8_t>& bytes, size_t at) {
  return LoadWord(bytes.data() + at);
}

bool HasTrailer(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= kTrailerSize &&
         std::memcmp(bytes.data() + bytes.size() - 8, kTrailerMagic, 8) == 0;
}

}  // namespace

EmbeddedScript FindEmbeddedScript(const std::string& path, std::vector<uint8_t>& image) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return EmbeddedScript::None;
  struct stat info;
  EmbeddedScript result = EmbeddedScript::None;
  uint8_t trailer[kTrailerSize];
  if (fstat(fd, &info) == 0 && info.st_size >= static_cast<off_t>(kTrailerSize) &&
      pread(fd, trailer, kTrailerSize, info.st_size - static_cast<off_t>(kTrailerSize)) ==
          static_cast<ssize_t>(kTrailerSize) &&
      std::memcmp(trailer + 4, kTrailerMagic, 8) == 0) {
    uint32_t length = Little32(trailer);
    result = EmbeddedScript::Damaged;
    if (length <= 65536 && length + kTrailerSize <= static_cast<uint64_t>(info.st_size)) {
      image.resize(length);
      off_t start = info.st_size - static_cast<off_t>(kTrailerSize) - length;
      if (length == 0 || pread(fd, image.data(), length, start) == static_cast<ssize_t>(length))
        result = EmbeddedScript::Found;
    }
  }
  close(fd);
  return result;
}

std::vector<uint8_t> StripEmbeddedScript(const std::vector<uint8_t>& program) {
  if (!HasTrailer(program)) return program;
  uint32_t length = Little32(program.data() + program.size() - kTrailerSize);
  if (length + kTrailerSize > program.size()) return program;
  return std::vector<uint8_t>(program.begin(),
                              program.end() - static_cast<long>(kTrailerSize + length));
}

std::vector<uint8_t> PackProgram(const std::vector<uint8_t>& runtime,
                                 const std::vector<uint8_t>& image) {
  std::vector<uint8_t> program = StripEmbeddedScript(runtime);
  program.insert(program.end(), image.begin(), image.end());
  uint32_t length = static_cast<uint32_t>(image.size());
  for (int i = 0; i < 4; ++i) program.push_back(static_cast<uint8_t>(length >> (8 * i)));
  program.insert(program.end(), kTrailerMagic, kTrailerMagic + 8);
  return program;
}

bool ImportLegacyScript(const std::vector<uint8_t>& executable, std::vector<uint8_t>& image,
                        std::string& error) {
  constexpr uint16_t kStackParagraphs = 0x77;
  constexpr uint32_t kScriptOffset = 0x410;
  if (executable.size() < 0x1C || executable[0] != 'M' || executable[1] != 'Z') {
    error = "not a DOS MZ executable";
    return false;
  }
  uint32_t headerBytes = static_cast<uint32_t>(Little16(executable, 8)) * 16;
  uint16_t stackSegment = Little16(executable, 0x0E);
  if (stackSegment < kStackParagraphs) {
    error = "initial stack segment below the data segment";
    return false;
  }
  uint32_t dataStart = headerBytes + static_cast<uint32_t>(stackSegment - kStackParagraphs) * 16;
  uint32_t scriptStart = dataStart + kScriptOffset;
  if (scriptStart > executable.size()) {
    error = "file ends before the script's place (file offset " + std::to_string(scriptStart) + ")";
    return false;
  }
  if (executable.size() - scriptStart > 65536) {
    error = "script longer than 65,536 bytes";
    return false;
  }
  image.assign(executable.begin() + scriptStart, executable.end());
  return true;
}

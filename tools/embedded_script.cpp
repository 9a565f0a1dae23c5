/*
 * Appends a script image to a program and gets it back out. Packing first strips the image a
 * runtime may already carry, then writes the new image and its trailer. Parsing works back from
 * the file's end: the trailer, the image before it, then the check over image and options. It
 * reads only through a FileReader, so bytes in memory and an open file share one parser. Without a
 * trailer, the ELF file's computed end tells a plain program from a damaged one.
 */
#include "tools/embedded_script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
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

constexpr std::array<uint32_t, 256> kCrcTable = [] {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    // Eight steps for each index, low bit first: index 128 only shifts for seven steps, down to 1,
    // and the eighth gives 0xEDB88320.
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

// A number of `bytes` bytes of an ELF file, in the byte order its header
// names: low byte first, or high byte first (`big`, as on s390x).
uint64_t ElfNumber(const uint8_t* at, int bytes, bool big) {
  uint64_t value = 0;
  // i counts from the value's lowest byte: for the bytes 12 34 with `big` set, at[1] gives 0x34
  // and at[0] gives 0x1200, together 0x1234.
  for (int i = 0; i < bytes; ++i)
    value |= static_cast<uint64_t>(at[big ? bytes - 1 - i : i]) << (8 * i);
  return value;
}

// Where an ELF file's own bytes end: past its header tables and the last
// section or segment with bytes in the file. 0 when it is no ELF file we can
// read (then nothing appended can be told from the program itself).
uint64_t ElfEnd(const FileReader& read, uint64_t size) {
  uint8_t header[64];
  if (size < 64 || !read(0, 64, header) ||
      std::memcmp(header,
                  "\x7F"
                  "ELF",
                  4) != 0 ||
      (header[5] != 1 && header[5] != 2))
    return 0;
  bool wide = header[4] == 2, big = header[5] == 2;
  auto word = [wide, big](const uint8_t* at) { return ElfNumber(at, wide ? 8 : 4, big); };
  auto half = [big](const uint8_t* at) { return ElfNumber(at, 2, big); };
  uint64_t phoff = word(header + (wide ? 0x20 : 0x1C)), shoff = word(header + (wide ? 0x28 : 0x20));
  uint64_t phentsize = half(header + (wide ? 0x36 : 0x2A)),
           phnum = half(header + (wide ? 0x38 : 0x2C));
  uint64_t shentsize = half(header + (wide ? 0x3A : 0x2E)),
           shnum = half(header + (wide ? 0x3C : 0x30));
  uint64_t end = std::max(phoff + phnum * phentsize, shoff + shnum * shentsize);
  // The tables' end stands alone when it already lies past the file, or when an entry size is too
  // small for the fields read below. An end past the file differs from its size, so without a
  // trailer the parser reports Damaged.
  if (end > size || phentsize < (wide ? 56u : 32u) || shentsize < (wide ? 64u : 40u)) return end;
  std::vector<uint8_t> table(std::max(phnum * phentsize, shnum * shentsize));
  if (read(phoff, phnum * phentsize, table.data()))
    for (uint64_t i = 0; i < phnum; ++i) {
      const uint8_t* entry = table.data() + i * phentsize;
      // The size counted is the one in the file, not in memory: a segment at 0x1000 with 0x200
      // file bytes ends at 0x1200, however much memory it takes.
      end = std::max(end, word(entry + (wide ? 8 : 4)) + word(entry + (wide ? 32 : 16)));
    }
  if (read(shoff, shnum * shentsize, table.data()))
    for (uint64_t i = 0; i < shnum; ++i) {
      const uint8_t* entry = table.data() + i * shentsize;
      if (ElfNumber(entry + 4, 4, big) == 8) continue;  // SHT_NOBITS holds no file bytes
      end = std::max(end, word(entry + (wide ? 24 : 16)) + word(entry + (wide ? 32 : 20)));
    }
  return end;
}

}  // namespace

uint32_t Crc32(const uint8_t* bytes, size_t size) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = kCrcTable[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

namespace {

// The option word's bits.
constexpr uint32_t kLineFeedLineEnds = 1;
constexpr uint32_t kUtf8Text = 2;
constexpr uint32_t kMenuArrowKeys = 4;

// The CRC-32 of the image followed by the option word's four bytes.
uint32_t ScriptCheck(const std::vector<uint8_t>& image, const uint8_t* optionBytes) {
  // The options are part of the check, so a changed option bit fails it just as a changed script
  // byte does.
  std::vector<uint8_t> checked(image);
  checked.insert(checked.end(), optionBytes, optionBytes + 4);
  return Crc32(checked.data(), checked.size());
}

}  // namespace

std::vector<uint8_t> Trailer(const std::vector<uint8_t>& image, const PackedOptions& options) {
  std::vector<uint8_t> trailer;
  uint32_t length = static_cast<uint32_t>(image.size());
  uint32_t word = (options.lineFeedLineEnds ? kLineFeedLineEnds : 0) |
                  (options.utf8Text ? kUtf8Text : 0) | (options.menuArrowKeys ? kMenuArrowKeys : 0);
  uint8_t optionBytes[4];
  for (int i = 0; i < 4; ++i) optionBytes[i] = static_cast<uint8_t>(word >> (8 * i));
  uint32_t crc = ScriptCheck(image, optionBytes);
  for (int i = 0; i < 4; ++i) trailer.push_back(static_cast<uint8_t>(length >> (8 * i)));
  for (int i = 0; i < 4; ++i) trailer.push_back(static_cast<uint8_t>(crc >> (8 * i)));
  trailer.insert(trailer.end(), optionBytes, optionBytes + 4);
  // The magic goes last so that the parser finds it at a fixed distance from the file's end; the
  // fields before it start at 0, 4 and 8.
  trailer.insert(trailer.end(), kTrailerMagic, kTrailerMagic + 8);
  return trailer;
}

EmbeddedScript ParseEmbeddedScript(const FileReader& read, uint64_t size,
                                   std::vector<uint8_t>& image, PackedOptions& options) {
  uint8_t trailer[kTrailerSize];
  if (size >= kTrailerSize && read(size - kTrailerSize, kTrailerSize, trailer) &&
      std::memcmp(trailer + 12, kTrailerMagic, 8) == 0) {
    uint32_t length = Little32(trailer);
    // Both bounds must hold before the resize and the read: the first caps the memory taken, the
    // second keeps the image's offset from wrapping below zero. With a 20-byte trailer, a 100-byte
    // file can hold at most 80 image bytes.
    if (length > 65536 || length > size - kTrailerSize) return EmbeddedScript::Damaged;
    image.resize(length);
    if (!read(size - kTrailerSize - length, length, image.data()) ||
        ScriptCheck(image, trailer + 8) != Little32(trailer + 4)) {
      // The caller must not be left with bytes that failed the check.
      image.clear();
      return EmbeddedScript::Damaged;
    }
    options.lineFeedLineEnds = (Little32(trailer + 8) & kLineFeedLineEnds) != 0;
    options.utf8Text = (Little32(trailer + 8) & kUtf8Text) != 0;
    options.menuArrowKeys = (Little32(trailer + 8) & kMenuArrowKeys) != 0;
    return EmbeddedScript::Found;
  }
  // No trailer: bytes past the program's own end are a packed script whose
  // trailer was cut off or damaged, not plain batrun.
  uint64_t end = ElfEnd(read, size);
  // An end below the size means extra bytes, one above it a file cut short; 0 means the end is
  // unknown, which counts as None.
  if (end != 0 && end != size) return EmbeddedScript::Damaged;
  return EmbeddedScript::None;
}

EmbeddedScript ParseEmbeddedScript(const std::vector<uint8_t>& file, std::vector<uint8_t>& image,
                                   PackedOptions& options) {
  FileReader read = [&file](uint64_t offset, uint64_t length, uint8_t* out) {
    // Two comparisons instead of offset + length, a sum that could wrap and pass.
    if (offset > file.size() || length > file.size() - offset) return false;
    std::copy_n(file.begin() + static_cast<long>(offset), length, out);
    return true;
  };
  return ParseEmbeddedScript(read, file.size(), image, options);
}

EmbeddedScript FindEmbeddedScript(const std::string& path, std::vector<uint8_t>& image,
                                  PackedOptions& options, std::string& error) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) {
    // errno becomes text before close, which may change it.
    error = std::strerror(errno);
    if (fd >= 0) close(fd);
    return EmbeddedScript::Unreadable;
  }
  auto readAt = [fd](uint64_t offset, uint64_t length, uint8_t* out) {
    while (length > 0) {
      ssize_t n = pread(fd, out, length, static_cast<off_t>(offset));
      // pread may return fewer bytes than asked, so the loop goes on after them; reaching the end
      // of the file early is a failure.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      out += n;
      offset += static_cast<uint64_t>(n);
      length -= static_cast<uint64_t>(n);
    }
    return true;
  };
  // The file's end is read in one piece on the first read: it holds the
  // trailer and, for many scripts, the script as well. (Small and on the
  // stack: a packed program's start touches no new page for it.)
  constexpr uint64_t kTailBytes = 1024;
  uint64_t size = static_cast<uint64_t>(info.st_size);
  uint64_t tailStart = size > kTailBytes ? size - kTailBytes : 0;
  uint8_t tail[kTailBytes];
  uint64_t tailLength = 0;
  bool tailAsked = false;
  FileReader read = [&](uint64_t offset, uint64_t length, uint8_t* out) {
    if (!tailAsked) {
      // Set before the read, so a failed one is not repeated: tailLength stays 0 and every request
      // goes to readAt.
      tailAsked = true;
      if (readAt(tailStart, size - tailStart, tail)) tailLength = size - tailStart;
    }
    // A 5000-byte file has its tail at 3976; with a 20-byte trailer, an image of up to 1004 bytes
    // comes from the tail, and a longer one is read from the file.
    if (tailLength != 0 && offset >= tailStart && length <= tailLength - (offset - tailStart)) {
      std::copy_n(tail + (offset - tailStart), length, out);
      return true;
    }
    return readAt(offset, length, out);
  };
  EmbeddedScript result = ParseEmbeddedScript(read, size, image, options);
  close(fd);
  return result;
}

std::vector<uint8_t> StripEmbeddedScript(const std::vector<uint8_t>& program) {
  std::vector<uint8_t> image;
  PackedOptions options;
  // Only a trailer that passed its check gives a length to cut by; in every other case the bytes
  // come back unchanged.
  if (ParseEmbeddedScript(program, image, options) != EmbeddedScript::Found) return program;
  return std::vector<uint8_t>(program.begin(),
                              program.end() - static_cast<long>(kTrailerSize + image.size()));
}

std::vector<uint8_t> PackProgram(const std::vector<uint8_t>& runtime,
                                 const std::vector<uint8_t>& image, const PackedOptions& options) {
  std::vector<uint8_t> program = StripEmbeddedScript(runtime);
  program.insert(program.end(), image.begin(), image.end());
  std::vector<uint8_t> trailer = Trailer(image, options);
  program.insert(program.end(), trailer.begin(), trailer.end());
  return program;
}

bool IsDosExecutable(const std::vector<uint8_t>& file) {
  return file.size() >= 0x1C && file[0] == 'M' && file[1] == 'Z';
}

bool ImportLegacyScript(const std::vector<uint8_t>& executable, std::vector<uint8_t>& image,
                        std::string& error) {
  constexpr uint16_t kStackParagraphs = 0x77;
  constexpr uint32_t kScriptOffset = 0x410;
  // Passing this test also guarantees 0x1C bytes, so the header words at 8 and 0x0E are in range.
  if (!IsDosExecutable(executable)) {
    error = "not a DOS MZ executable";
    return false;
  }
  uint32_t headerBytes = static_cast<uint32_t>(Little16(executable, 8)) * 16;
  uint16_t stackSegment = Little16(executable, 0x0E);
  if (stackSegment < kStackParagraphs) {
    error = "initial stack segment below the data segment";
    return false;
  }
  // A header of 32 paragraphs is 512 bytes; with SS 0x100 the data starts at 512 + 0x89 * 16 =
  // 2704 and the script at 2704 + 1040 = 3744.
  uint32_t dataStart = headerBytes + static_cast<uint32_t>(stackSegment - kStackParagraphs) * 16;
  uint32_t scriptStart = dataStart + kScriptOffset;
  if (scriptStart == executable.size()) {
    error = "holds no script (the file ends where the script would begin, file offset " +
            std::to_string(scriptStart) + ")";
    return false;
  }
  if (scriptStart > executable.size()) {
    error = "file ends before the script's place (file offset " + std::to_string(scriptStart) + ")";
    return false;
  }
  // The two tests above leave scriptStart below the file size, so this subtraction cannot wrap and
  // the image gets at least one byte.
  if (executable.size() - scriptStart > 65536) {
    error = "script longer than 65,536 bytes";
    return false;
  }
  image.assign(executable.begin() + scriptStart, executable.end());
  return true;
}

// Writes the DOS runtime's MZ executable from its flat load module (code,
// then the data group's initialised part). The load module starts with a
// short jump over three words that the linker filled in: the data group's
// paragraph (the initial SS), the initial SP, and the paragraphs the program
// needs beyond the load module (.bss, heap and stack). The header asks DOS
// for exactly those, so the rest of memory stays free for the programs the
// script starts. No relocations: the code finds its data group through SS.
//
//   batrun_make_mz LOAD_MODULE.bin -o RUNTIME.EXE
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr size_t kHeaderBytes = 32;

void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  bytes[at] = static_cast<uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

uint16_t Word(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || std::string(argv[2]) != "-o") {
    std::fprintf(stderr, "usage: batrun_make_mz LOAD_MODULE.bin -o RUNTIME.EXE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<uint8_t> module((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
  if (!in.eof() && in.fail()) {
    std::fprintf(stderr, "batrun_make_mz: cannot read %s\n", argv[1]);
    return 1;
  }
  if (module.size() < 8 || module[0] != 0xEB || module[1] != 0x06) {
    std::fprintf(stderr, "batrun_make_mz: %s does not start with the start-up record\n", argv[1]);
    return 1;
  }
  uint16_t stackSegment = Word(module, 2);
  uint16_t stackPointer = Word(module, 4);
  uint16_t extraParagraphs = Word(module, 6);

  std::vector<uint8_t> header(kHeaderBytes, 0);
  size_t total = kHeaderBytes + module.size();
  header[0] = 'M';
  header[1] = 'Z';
  PutWord(header, 0x02, total % 512);
  PutWord(header, 0x04, (total + 511) / 512);
  PutWord(header, 0x06, 0);                  // relocations
  PutWord(header, 0x08, kHeaderBytes / 16);  // header paragraphs
  PutWord(header, 0x0A, extraParagraphs);    // minimum allocation
  PutWord(header, 0x0C, extraParagraphs);    // maximum allocation
  PutWord(header, 0x0E, stackSegment);
  PutWord(header, 0x10, stackPointer);
  PutWord(header, 0x14, 0);     // IP
  PutWord(header, 0x16, 0);     // CS
  PutWord(header, 0x18, 0x1C);  // relocation table

  std::string temporary = std::string(argv[3]) + ".tmp";
  std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(header.data()),
            static_cast<std::streamsize>(header.size()));
  out.write(reinterpret_cast<const char*>(module.data()),
            static_cast<std::streamsize>(module.size()));
  out.close();
  if (!out || std::rename(temporary.c_str(), argv[3]) != 0) {
    std::remove(temporary.c_str());
    std::fprintf(stderr, "batrun_make_mz: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}

// The DOS program entry after crt0: the vectors saved and the handlers
// installed, the display put in a text mode, the script image read from the
// program's own file into a segment of its own, then the core's RunScript.
//
// The file is the runtime's load module, then the image, then pack's
// trailer (platform/packed_trailer.h). DOS loads only the load module; the
// image is read here.
#include "platform/dos/dos_interrupt.h"
#include "platform/dos/dos_machine.h"
#include "platform/dos/script_segment.h"
#include "platform/dos_layout.h"
#include "platform/packed_trailer.h"
#include "program/startup.h"

uint32_t ScriptSegmentBytes = 0;

namespace {

constexpr uint16_t kTrailerBytes = kTrailerSize;

[[noreturn]] void Fail(const char* message) {
  uint16_t length = 0;
  while (message[length] != 0) ++length;
  DosRegisters r = DataRegisters();
  r.bx = kStandardError;
  r.cx = length;
  r.dx = NearOffset(message);
  Int21(0x4000, r);
  Dos().Exit(1);
}

uint32_t Little32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

void UseTextMode() {
  DosRegisters r = DataRegisters();
  r.ax = 0x0F00;
  DosInterrupt(0x10, &r);
  uint8_t mode = static_cast<uint8_t>(r.ax & 0x7F);
  if (mode <= 3 || mode == 7) return;
  r = DataRegisters();
  r.ax = 0x0003;
  DosInterrupt(0x10, &r);
}

// The program's own path, which DOS writes after the environment's empty
// entry and a count word.
bool OwnPath(CountedString<127>& path) {
  uint16_t environment = Dos().Memory(DosPspSegment, kPspEnvironment, 2).Word(0);
  FarBytes block = Dos().Memory(environment, 0, kMaxEnvironmentBlock);
  uint16_t i = 0;
  while (i < 0x7F00 && block.Get(i) != 0) {
    while (i < 0x7F00 && block.Get(i) != 0) ++i;
    ++i;
  }
  if (i >= 0x7F00) return false;
  i = static_cast<uint16_t>(i + 1);
  if (block.Word(i) == 0) return false;
  i = static_cast<uint16_t>(i + 2);
  path.Clear();
  while (path.length < 127 && block.Get(i) != 0) path.Append(block.Get(i++));
  return path.length > 0;
}

uint32_t Crc32(uint32_t crc, uint8_t byte) {
  crc ^= byte;
  for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  return crc;
}

void SelectScriptSegment(uint16_t segment) {
  asm volatile("movw %0, %%gs" : : "r"(segment) : "memory");
}

// Reads the image into a segment of its own, with zeroed room after it.
void LoadImage() {
  CountedString<127> path;
  if (!OwnPath(path))
    Fail("batrun: cannot find this program's own file (needs DOS 3.0 or later)\r\n");
  DosResult file = Dos().OpenFile(path.View(), kOpenRead);
  if (file.error != 0) Fail("batrun: cannot open this program's own file to read its script\r\n");
  uint16_t handle = file.value;
  uint32_t size = 0;
  Dos().SeekFile(handle, 0, kSeekEnd, &size);
  uint8_t trailer[kTrailerBytes];
  bool found =
      size >= kTrailerBytes &&
      Dos().SeekFile(handle, static_cast<int32_t>(size - kTrailerBytes), kSeekStart, nullptr)
              .error == 0 &&
      Dos().ReadFile(handle, trailer, kTrailerBytes).value == kTrailerBytes;
  for (uint8_t i = 0; found && i < 8; ++i)
    found = trailer[kTrailerMagicAt + i] == static_cast<uint8_t>(kTrailerMagic[i]);
  if (!found) Fail("batrun: this program carries no script\r\n");
  uint32_t length = Little32(trailer + kTrailerLengthAt);
  if (length > kScriptImageSize || length + kTrailerBytes > size)
    Fail("batrun: the appended script is damaged (its trailer or its check does not hold)\r\n");

  uint32_t bytes = length + kScriptImageSlack;
  if (bytes > kScriptImageSize) bytes = kScriptImageSize;
  DosRegisters r = DataRegisters();
  r.bx = static_cast<uint16_t>((bytes + 15) / 16);
  r = Int21(0x4800, r);
  if ((r.flags & kCarryFlag) != 0) Fail("batrun: not enough memory for the script\r\n");
  uint16_t segment = r.ax;
  SelectScriptSegment(segment);
  ScriptSegmentBytes = bytes;

  Dos().SeekFile(handle, static_cast<int32_t>(size - kTrailerBytes - length), kSeekStart, nullptr);
  uint32_t done = 0;
  while (done < length) {
    uint32_t part = length - done < 0x8000 ? length - done : 0x8000;
    DosRegisters read = DataRegisters();
    read.ds = segment;
    read.bx = handle;
    read.cx = static_cast<uint16_t>(part);
    read.dx = static_cast<uint16_t>(done);
    read = Int21(0x3F00, read);
    if ((read.flags & kCarryFlag) != 0 || read.ax != part)
      Fail("batrun: cannot read this program's script\r\n");
    done += part;
  }
  Dos().CloseFile(handle);
  for (uint32_t i = length; i < bytes; ++i) StoreImageByte(static_cast<uint16_t>(i), 0);
  uint32_t crc = 0xFFFFFFFFu;
  for (uint32_t i = 0; i < length; ++i) crc = Crc32(crc, ImageByte(static_cast<uint16_t>(i)));
  for (uint8_t i = 0; i < 4; ++i) crc = Crc32(crc, trailer[kTrailerOptionsAt + i]);
  if ((crc ^ 0xFFFFFFFFu) != Little32(trailer + kTrailerCheckAt))
    Fail("batrun: the appended script is damaged (its trailer or its check does not hold)\r\n");
}

}  // namespace

extern "C" [[noreturn]] void DosMain() {
  // Only a vtable pointer: the machine keeps its state in its files' globals.
  DosMachine machine;
  SetPlatform(&machine);
  SaveVectorsAndInstallHandlers();
  UseTextMode();
  LoadImage();
  RunScript();
}

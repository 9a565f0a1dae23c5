#include "platform/host/host_platform.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/environment_export.h"
#include "platform/stack_floor.h"

extern char** environ;

volatile int HostBreakPending = 0;

namespace {

uint16_t EnvironmentRoom() {
  const char* setting = std::getenv("BATRUN_ENV_ROOM");
  if (setting == nullptr || *setting == '\0') return kDefaultEnvironmentRoom;
  char* end = nullptr;
  long room = std::strtol(setting, &end, 10);
  if (*end != '\0' || room < 0) return kDefaultEnvironmentRoom;
  return static_cast<uint16_t>(room > 32767 ? 32767 : room);
}

// The host's arguments joined with single spaces. A tail longer than the
// 16-bit length of a DOS text is shortened in a way start-up's split cannot
// tell apart: every word past 127 characters is cut there, every run of
// separators (codes 0-32) becomes its first byte, and words after the ninth
// go. So any argument list reaches the script as DOS would split it.
std::string JoinCommandTail(const std::vector<std::string>& arguments) {
  std::string joined;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += arguments[i];
  }
  if (joined.size() <= 0xFFFF) return joined;
  auto separator = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  std::string tail;
  size_t i = 0, words = 0;
  while (i < joined.size() && words < 9) {
    if (separator(joined[i])) {
      tail += joined[i];
      while (i < joined.size() && separator(joined[i])) ++i;
      continue;
    }
    size_t start = i;
    while (i < joined.size() && !separator(joined[i])) ++i;
    tail.append(joined, start, std::min<size_t>(i - start, 127));
    ++words;
  }
  return tail;
}

}  // namespace

HostPlatform::HostPlatform(const std::vector<std::string>& arguments,
                           const std::string& programPath) {
  // The platform is made near the bottom of the stack, before the script runs.
  stackFloor = HostStackFloor(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
  commandTail = JoinCommandTail(arguments);
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    entries.emplace_back(*entry);
  BuildDosMemory(memory, entries, EnvironmentRoom(), programPath);
  handles[kStandardInput] = 0;
  handles[kStandardOutput] = 1;
  handles[kStandardError] = 2;
  InitialiseConsoleBackEnd();
}

ByteView HostPlatform::CommandTail() {
  return ByteView{reinterpret_cast<const uint8_t*>(commandTail.data()),
                  static_cast<uint16_t>(commandTail.size() > 0xFFFF ? 0xFFFF : commandTail.size())};
}

void HostPlatform::Shutdown() {
  if (shutDown) return;
  shutDown = true;
  ShutdownConsoleBackEnd();
  ExportEnvironment(memory);
}

void HostPlatform::Exit(uint8_t code) {
  Shutdown();
  std::_Exit(code);
}

void HostPlatform::RuntimeError(uint8_t code) {
  Shutdown();
  std::fprintf(stderr, "Runtime error %u\n", static_cast<unsigned>(code));
  std::_Exit(code);
}

void HostPlatform::InstructionBoundary() {
  if (HostBreakPending && breakHandler != nullptr) {
    HostBreakPending = 0;
    breakHandler();
  }
}

FarBytes HostPlatform::Memory(uint16_t segment, uint16_t offset, uint16_t length) {
  return FarBytes{DosMemoryAt(memory, segment, offset, length)};
}

uint16_t HostPlatform::ReleaseBlock(uint16_t segment) {
  uint8_t* control = DosMemoryAt(memory, static_cast<uint16_t>(segment - 1), 0, 16);
  if (control == nullptr || (control[0] != 'M' && control[0] != 'Z')) return 9;
  control[1] = 0;
  control[2] = 0;
  return kDosOk;
}

void* HostPlatform::AllocateHeapBlock(uint16_t size) {
  return std::malloc(size);
}
void HostPlatform::ReleaseHeapBlock(void* block, uint16_t) {
  std::free(block);
}

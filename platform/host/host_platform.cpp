/*
 * Sets up the DOS-like process state on a POSIX host and answers the services whose results lie in
 * fields. The constructor turns the settings into line-end, charset and trace choices, builds the
 * simulated DOS memory from the host environment, and last prepares the console back end.
 * Afterwards the memory services work on that one DosMemory, while Exit and RuntimeError both pass
 * through Shutdown, which ends the console and writes the environment export.
 */
#include "platform/host/host_platform.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/directory_names.h"
#include "platform/host/environment_export.h"
#include "platform/host/host_settings.h"
#include "platform/host/text_charset.h"
#include "platform/stack_floor.h"
#include "runtime/hot_path.h"

extern char** environ;

volatile int HostBreakPending = 0;

// The whole text must be a number: "12x" and "-1" give the default, "0" gives no room, and "40000"
// is cut to 32767.
uint16_t EnvironmentRoomSetting(const char* setting) {
  if (setting == nullptr || *setting == '\0') return kDefaultEnvironmentRoom;
  char* end = nullptr;
  long room = std::strtol(setting, &end, 10);
  if (*end != '\0' || room < 0) return kDefaultEnvironmentRoom;
  return static_cast<uint16_t>(room > 32767 ? 32767 : room);
}

namespace {

// BATRUN_LINE_END: `lf` or `crlf` (in any case); unset, empty or anything
// else keeps the default.
bool LineFeedSetting(const char* setting, bool lineFeedDefault) {
  if (setting == nullptr) return lineFeedDefault;
  if (strcasecmp(setting, "lf") == 0) return true;
  if (strcasecmp(setting, "crlf") == 0) return false;
  return lineFeedDefault;
}

}  // namespace

HostPlatform::HostPlatform(const std::vector<std::string>& arguments,
                           const std::string& programPath, bool lineFeedDefault, bool utf8Default)
    : settings(ReadHostSettings(environ)), arguments(arguments) {
  lineFeedLineEnds = LineFeedSetting(settings.lineEnd, lineFeedDefault);
  HostCharset.utf8 = Utf8CharsetSetting(settings.charset, utf8Default);
  if (HostCharset.utf8) HostCharset.page = CodePageFromEnvironment();
  // Tracing is on for any value but an empty one or exactly "0", so "00" turns it on.
  tracing =
      settings.trace != nullptr && *settings.trace != '\0' && std::strcmp(settings.trace, "0") != 0;
  // The platform is made near the bottom of the stack, before the script runs.
  stackFloor = HostStackFloor(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
  // Decided before BuildDosMemory, which is handed this same `memory`.
  memory.keepMasterAtStart =
      settings.environmentFile != nullptr && *settings.environmentFile != '\0';
  BuildDosMemory(memory, environ, EnvironmentRoomSetting(settings.environmentRoom), programPath);
  if (memory.keepMasterAtStart) {
    const char* path = std::getenv("PATH");
    memory.hostPathAtStart = path != nullptr ? path : "";
  }
  InitialiseConsoleBackEnd();
}

ByteView HostPlatform::CommandTail() {
  return {};
}
bool HostPlatform::ArgumentsAreSplit() {
  return true;
}
uintptr_t HostPlatform::StackFloor() {
  return stackFloor;
}
const TargetRules& HostPlatform::Rules() {
  return kHostRules;
}
void HostPlatform::SetBreakHandler(void (*handler)()) {
  breakHandler = handler;
}
FarAddress HostPlatform::ListOfLists() {
  return memory.listOfLists;
}
uint16_t HostPlatform::OwnPspSegment() {
  return memory.ownPsp;
}
uint16_t HostPlatform::ChildReturnCode() {
  return lastReturnCode;
}
uint8_t HostPlatform::ScreenColumns() {
  EnsureConsole();
  return screen.columns;
}
uint8_t HostPlatform::ScreenRows() {
  EnsureConsole();
  return screen.rows;
}

// Counts from 1, so n = 1 reads arguments[0], and 0 or a number past the last gives false with
// `text` untouched. The view points into `arguments` and is cut at 65535 bytes, the most its
// length can hold.
bool HostPlatform::Argument(uint8_t n, ByteView& text) {
  if (n == 0 || n > arguments.size()) return false;
  const std::string& argument = arguments[n - 1];
  text = ByteView{reinterpret_cast<const uint8_t*>(argument.data()),
                  static_cast<uint16_t>(std::min<size_t>(argument.size(), 0xFFFF))};
  return true;
}

// The flag is set before the work, so a second call does nothing.
void HostPlatform::Shutdown() {
  if (shutDown) return;
  shutDown = true;
  ShutdownConsoleBackEnd();
  ExportEnvironment(memory, settings.environmentFile);
}

// _Exit runs no destructors or atexit handlers, so Shutdown has to be called here first.
void HostPlatform::Exit(uint8_t code) {
  Shutdown();
  std::_Exit(code);
}

void HostPlatform::RuntimeError(uint8_t code) {
  Shutdown();
  std::fprintf(stderr, "Runtime error %u\n", static_cast<unsigned>(code));
  std::_Exit(code);
}

BATRUN_HOT void HostPlatform::InstructionBoundary() {
  StartDirectoryRound();
  if (HostBreakPending && breakHandler != nullptr) {
    // Cleared before the call, so a Ctrl-C arriving while the handler runs stays pending for a
    // later boundary. With no handler set, the flag is left standing.
    HostBreakPending = 0;
    breakHandler();
  }
}

FarBytes HostPlatform::Memory(uint16_t segment, uint16_t offset, uint16_t length) {
  return FarBytes{DosMemoryAt(memory, segment, offset, length)};
}

uint16_t HostPlatform::ReleaseBlock(uint16_t segment) {
  return ReleaseDosBlock(memory, segment);
}

void* HostPlatform::AllocateHeapBlock(uint16_t size) {
  return std::malloc(size);
}
void HostPlatform::ReleaseHeapBlock(void* block, uint16_t) {
  std::free(block);
}

// Drops the variable from the entries that did not fit the block, so later children no longer get
// it from there. The "=" must follow the name directly: removing "FOO" takes "FOO=1" but leaves
// "FOOBAR=1". The name is noted in removedOverflow only if an entry went.
void HostPlatform::MasterVariableRemoved(ByteView name) {
  std::string key(reinterpret_cast<const char*>(name.data), name.length);
  auto& overflow = memory.overflow;
  auto gone = std::remove_if(overflow.begin(), overflow.end(), [&key](const std::string& entry) {
    return entry.size() > key.size() && entry.compare(0, key.size(), key) == 0 &&
           entry[key.size()] == '=';
  });
  if (gone == overflow.end()) return;
  overflow.erase(gone, overflow.end());
  memory.removedOverflow.push_back(key);
}

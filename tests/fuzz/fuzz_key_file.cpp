// A BATRUN_KEYS file of any bytes: each key read takes one byte, or two for
// a key without a character (0 and its scan code); Ctrl-C (03h) and the end
// of the file are Ctrl-Break. The file is an in-memory one; Ctrl-Break comes
// back here through the break handler instead of ending the process.
#include <sys/mman.h>
#include <unistd.h>

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/host_console.h"
#include "platform/host/host_platform.h"

namespace {

std::jmp_buf BreakPoint;

void OnBreak() {
  std::longjmp(BreakPoint, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int file = memfd_create("keys", MFD_CLOEXEC);
  static HostPlatform* host = [] {
    setenv("BATRUN_CONSOLE", "headless", 1);
    setenv("BATRUN_KEYS", ("/proc/self/fd/" + std::to_string(file)).c_str(), 1);
    auto* platform = new HostPlatform(std::vector<std::string>{}, "/fuzz");
    platform->SetBreakHandler(OnBreak);
    return platform;
  }();
  if (ftruncate(file, 0) != 0 || pwrite(file, data, size, 0) != static_cast<ssize_t>(size))
    std::abort();
  if (HostConsole.keyFd >= 0) close(HostConsole.keyFd);
  HostConsole.keyFd = -1;
  HostConsole.keysEnded = false;
  HostConsole.keys.clear();

  // Volatile: kept across the longjmp of Ctrl-Break.
  volatile size_t keys = 0;
  volatile bool available = true;
  if (setjmp(BreakPoint) == 0) {
    for (;;) {
      available = host->KeyAvailable();
      uint16_t key = host->ReadKey();
      if (key == 3) std::abort();  // Ctrl-C is Ctrl-Break, never a key
      keys = keys + 1;
      if (keys > size) std::abort();
    }
  }
  // Every read took at least one byte; the end of the keys was seen.
  if (keys > size || !available) std::abort();
  return 0;
}

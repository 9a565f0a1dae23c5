// Any bytes written to standard output on the console: the teletype and the
// ANSI driver keep the cursor on the screen, and the terminal renderer draws
// every change without a terminal to send it to (its output is dropped).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/host_console.h"
#include "platform/host/host_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static HostPlatform* host = [] {
    setenv("BATRUN_CONSOLE", "headless", 1);
    unsetenv("BATRUN_KEYS");
    auto* platform = new HostPlatform(std::vector<std::string>{}, "/fuzz");
    platform->EnsureConsole();
    // The renderer as on a terminal, writing nowhere; the cursor stays known,
    // so it is never asked of a terminal that is not there.
    HostConsole.mode = ConsoleMode::Terminal;
    HostConsole.renderer.fd = -1;
    return platform;
  }();
  HostConsole.cursorKnown = true;
  HostConsole.keys.clear();
  size_t at = 0;
  while (at < size) {
    uint16_t count = static_cast<uint16_t>(size - at < 4096 ? size - at : 4096);
    TeletypeWrite(*host, data + at, count);
    at += count;
    if (host->screen.cursorColumn >= host->screen.columns ||
        host->screen.cursorRow >= host->screen.rows)
      std::abort();
  }
  HostConsole.renderer.out.clear();
  return 0;
}

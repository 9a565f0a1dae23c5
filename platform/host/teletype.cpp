// Standard output on the host's console: the shared ANSI driver drawing on the
// host's screen model, its bell on the terminal, its cursor reply queued as
// keys; the renderer flushed once a write.
#include <string>

#include "platform/ansi_driver.h"
#include "platform/host/host_console.h"
#include "platform/host/host_platform.h"

namespace {

AnsiDriver Driver;

void TerminalBell() {
  if (HostConsole.mode == ConsoleMode::Terminal) HostConsole.renderer.Bell();
}

void ReplyAsKeys(const char* bytes, size_t count) {
  QueueKeyBytes(std::string(bytes, count));
}

const AnsiOutlet kHostOutlet{TerminalBell, ReplyAsKeys};

}  // namespace

void TeletypeWrite(HostPlatform& host, const uint8_t* bytes, uint16_t count) {
  ++HostConsole.batchDepth;
  Driver.Write(host, kHostOutlet, bytes, count);
  --HostConsole.batchDepth;
  FlushConsoleOutput();
}

#include "platform/host/child_terminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "platform/host/host_console.h"

namespace {

int terminal = -1;
struct termios held;

// A child writes on the terminal behind the screen model's back: what the
// model drew goes out first, the terminal in its default colours, and the
// cursor is read back from the terminal when next needed.
void ForgetConsoleAroundChild() {
  if (HostConsole.mode != ConsoleMode::Terminal) return;
  HostConsole.renderer.Raw("\x1b[0m");
  HostConsole.renderer.Flush();
  HostConsole.renderer.Forget();
  HostConsole.cursorKnown = false;
}

}  // namespace

void RecordStartTerminalMode() {
  if (terminal >= 0) return;
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  if (tcgetattr(fd, &held) != 0) {
    close(fd);
    return;
  }
  terminal = fd;
}

void ExchangeTerminalMode() {
  ForgetConsoleAroundChild();
  if (terminal < 0) return;
  struct termios current;
  if (tcgetattr(terminal, &current) != 0) return;
  if (std::memcmp(&current, &held, sizeof current) == 0) return;
  if (tcsetattr(terminal, TCSANOW, &held) != 0) return;
  held = current;
}

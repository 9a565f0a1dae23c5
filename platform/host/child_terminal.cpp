/*
 * Keeps a descriptor on the controlling terminal and one saved mode; an exchange applies that mode
 * and saves the one it replaced.
 */
#include "platform/host/child_terminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

namespace {

int terminal = -1;
struct termios held;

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
  if (terminal < 0) return;
  struct termios current;
  if (tcgetattr(terminal, &current) != 0) return;
  if (std::memcmp(&current, &held, sizeof current) == 0) return;
  if (tcsetattr(terminal, TCSANOW, &held) != 0) return;
  // Updated only after the switch succeeds, so a failed one loses neither mode.
  held = current;
}

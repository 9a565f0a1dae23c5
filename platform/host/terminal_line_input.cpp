#include "platform/host/terminal_line_input.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/code_page.h"
#include "platform/host/text_charset.h"

namespace {

// What is left of the line read last, in code-page bytes.
std::string pendingLine;

// The terminal's line mode: canonical with echo, signals, and output
// processing so that the echoed line end returns to the left margin.
bool EnterLineMode(int fd, struct termios& saved) {
  if (tcgetattr(fd, &saved) != 0) return false;
  struct termios line = saved;
  line.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | ISIG | IEXTEN;
  line.c_iflag |= ICRNL;
  line.c_iflag &= ~static_cast<tcflag_t>(INLCR | IGNCR);
  line.c_oflag |= OPOST | ONLCR;
  tcsetattr(fd, TCSANOW, &line);
  return true;
}

// UTF-8 as typed into code-page bytes; a character the code page lacks
// becomes "?", a malformed byte is kept as it is.
std::string ToCodePage(const std::string& typed) {
  std::string bytes;
  Utf8Reader reader;
  reader.Decode(CodePageFromEnvironment(), typed.data(), typed.size(), bytes);
  reader.Finish(bytes);
  return bytes;
}

// One line as the terminal delivers it, up to and including its line feed.
// The end-of-input key after some typing hands that text over as a line of
// its own; at the start of a line it gives nothing: the end of the input.
ssize_t ReadOneLine(int fd, std::string& typed) {
  char chunk[256];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0) return -1;
    typed.append(chunk, static_cast<size_t>(n));
    if (typed.empty()) return 0;
    if (typed.back() == '\n') break;
    if (n < static_cast<ssize_t>(sizeof chunk)) {
      typed += '\n';
      break;
    }
  }
  return static_cast<ssize_t>(typed.size());
}

}  // namespace

ssize_t ReadTerminalLine(int fd, uint8_t* buffer, uint16_t count) {
  if (pendingLine.empty()) {
    struct termios saved;
    bool switched = EnterLineMode(fd, saved);
    std::string typed;
    ssize_t n = ReadOneLine(fd, typed);
    int error = errno;
    if (switched) tcsetattr(fd, TCSANOW, &saved);
    if (n < 0) {
      errno = error;
      return -1;
    }
    pendingLine = ToCodePage(typed);
  }
  size_t n = pendingLine.size() < count ? pendingLine.size() : count;
  pendingLine.copy(reinterpret_cast<char*>(buffer), n);
  pendingLine.erase(0, n);
  return static_cast<ssize_t>(n);
}

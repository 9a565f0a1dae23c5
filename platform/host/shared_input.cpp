#include "platform/host/shared_input.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/host/host_console.h"
#include "platform/host/host_platform.h"
#include "platform/host/text_charset.h"

namespace {

struct SharedInputState {
  std::string bytes;  // read from standard input, not yet taken
  bool ended = false;
  Utf8Reader utf8;  // BATRUN_CHARSET=utf-8: what is read becomes code-page bytes
};

SharedInputState Shared;

// Adds what was read; false when nothing could be taken yet (a UTF-8
// sequence waits for its rest).
bool Take(const char* chunk, size_t count) {
  if (!HostCharset.utf8) {
    Shared.bytes.append(chunk, count);
    return true;
  }
  size_t had = Shared.bytes.size();
  Shared.utf8.Decode(HostCharset.page, chunk, count, Shared.bytes);
  return Shared.bytes.size() != had;
}

// Reads what standard input has into the buffer, waiting for at least one
// byte; false at its end. `host` given: an interrupting Ctrl-C is acted on.
bool Fill(HostPlatform* host) {
  if (Shared.ended) return false;
  char chunk[512];
  for (;;) {
    ssize_t n = read(0, chunk, sizeof chunk);
    if (n > 0) {
      if (Take(chunk, static_cast<size_t>(n))) return true;
      continue;
    }
    if (n < 0 && errno == EINTR) {
      if (host != nullptr) host->InstructionBoundary();
      continue;
    }
    Shared.ended = true;
    size_t had = Shared.bytes.size();
    Shared.utf8.Finish(Shared.bytes);
    return Shared.bytes.size() != had;
  }
}

bool Readable() {
  struct pollfd in {
    0, POLLIN, 0
  };
  return poll(&in, 1, 0) > 0;
}

}  // namespace

bool SharedInputByte(HostPlatform& host, uint8_t& c) {
  if (Shared.bytes.empty() && !Fill(&host)) return false;
  c = static_cast<uint8_t>(Shared.bytes[0]);
  Shared.bytes.erase(0, 1);
  return true;
}

bool SharedInputReady() {
  return !Shared.bytes.empty() || Shared.ended || Readable();
}

uint16_t SharedInputLine(uint8_t* buffer, uint16_t count) {
  if (count == 0 || (Shared.bytes.empty() && !Fill(nullptr))) return 0;
  size_t end = Shared.bytes.find_first_of("\r\n");
  size_t n = Shared.bytes.size();
  if (end != std::string::npos) {
    n = end + 1;
    // A carriage return takes the line feed after it along, when it is there
    // (or comes at once), so that line feed is not read as a key.
    if (Shared.bytes[end] == '\r') {
      if (n == Shared.bytes.size() && Readable()) Fill(nullptr);
      if (n < Shared.bytes.size() && Shared.bytes[n] == '\n') ++n;
    }
  }
  n = std::min<size_t>(n, count);
  std::copy_n(Shared.bytes.begin(), n, buffer);
  Shared.bytes.erase(0, n);
  return static_cast<uint16_t>(n);
}

// The BIOS keyboard services and the waits on the host. Keys come from the
// terminal (decoded from what it sends), from the BATRUN_KEYS file (a byte a
// key, 0 and a scan code for a key without a character) or from standard
// input. The end of the key source is Ctrl-Break, and so is Ctrl-C.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/host/host_console.h"
#include "platform/host/host_platform.h"
#include "platform/host/keyboard_decoder.h"
#include "platform/host/shared_input.h"
#include "platform/host/text_charset.h"

namespace {

// How long an escape waits for the rest of a sequence before it is the Esc key.
constexpr int kEscapeWaitMs = 60;
constexpr uint8_t kCtrlC = 0x03;

[[noreturn]] void Break(HostPlatform& host) {
  HostBreakPending = 0;
  if (host.breakHandler != nullptr) host.breakHandler();
  host.Exit(255);
  __builtin_unreachable();
}

int KeyDescriptor() {
  switch (HostConsole.keySource) {
    case KeySource::Terminal: return HostConsole.tty;
    case KeySource::StandardInput: return 0;
    case KeySource::KeyFile:
      if (HostConsole.keyFd < 0) {
        HostConsole.keyFd = open(HostConsole.keyFilePath.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info;
        if (HostConsole.keyFd >= 0 && fstat(HostConsole.keyFd, &info) == 0 &&
            S_ISDIR(info.st_mode)) {  // opens, but every read fails
          close(HostConsole.keyFd);
          HostConsole.keyFd = -1;
          errno = EISDIR;
        }
        if (HostConsole.keyFd < 0) {
          std::fprintf(stderr, "batrun: BATRUN_KEYS: cannot open %s: %s\n",
                       HostConsole.keyFilePath.c_str(), std::strerror(errno));
          HostConsole.keysEnded = true;
        }
      }
      return HostConsole.keyFd;
  }
  return -1;
}

// Waits up to `timeoutMs` (-1: for ever) for the key source to have bytes.
// A Ctrl-C that arrives meanwhile, or came just before, is acted on; a
// resize ends the wait, so the caller redraws and waits again.
bool PollKeys(HostPlatform& host, int fd, int timeoutMs) {
  sigset_t interrupt, old;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  sigaddset(&interrupt, SIGWINCH);
  sigprocmask(SIG_BLOCK, &interrupt, &old);
  if (HostBreakPending) {
    sigprocmask(SIG_SETMASK, &old, nullptr);
    Break(host);
  }
  if (HostResizePending) {
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return false;
  }
  struct pollfd in {
    fd, POLLIN, 0
  };
  struct timespec wait {
    timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1000000L
  };
  int n = fd < 0 ? 0 : ppoll(&in, 1, timeoutMs < 0 ? nullptr : &wait, &old);
  sigprocmask(SIG_SETMASK, &old, nullptr);
  if (HostBreakPending) Break(host);
  return n > 0;
}

// Decodes what the terminal sent into keys; an unfinished escape sequence
// waits until it is complete or kEscapeWaitMs have passed.
void DecodePending(bool timedOut) {
  std::string& bytes = HostConsole.pendingBytes;
  size_t at = 0;
  while (at < bytes.size()) {
    const uint8_t* b = reinterpret_cast<const uint8_t*>(bytes.data()) + at;
    DecodedKey key = DecodeTerminalKey(b, bytes.size() - at, timedOut, HostConsole.codePage);
    if (key.consumed == 0) break;
    if (key.hasKey) HostConsole.keys.push_back(key.key);
    at += key.consumed;
  }
  bytes.erase(0, at);
  if (!bytes.empty() && at > 0) HostConsole.pendingSince = MonotonicMilliseconds();
}

int EscapeWaitLeft() {
  if (HostConsole.pendingBytes.empty()) return -1;
  int64_t left = HostConsole.pendingSince + kEscapeWaitMs - MonotonicMilliseconds();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Reads what the terminal has (waiting up to `timeoutMs`) and decodes it.
void FillFromTerminal(HostPlatform& host, int timeoutMs) {
  if (PollKeys(host, HostConsole.tty, timeoutMs)) {
    uint8_t buffer[256];
    ssize_t n = read(HostConsole.tty, buffer, sizeof buffer);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
      HostConsole.keysEnded = true;  // the terminal hung up
      return;
    }
    if (n > 0) {
      RestoreTypedAhead(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
      if (HostConsole.pendingBytes.empty()) HostConsole.pendingSince = MonotonicMilliseconds();
      HostConsole.pendingBytes.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
    }
  }
  DecodePending(EscapeWaitLeft() == 0);
}

// One byte of a key file or standard input; false at its end.
bool ReadByte(HostPlatform& host, int fd, uint8_t* c) {
  for (;;) {
    if (fd < 0) return false;
    ssize_t n = read(fd, c, 1);
    if (n == 1) return true;
    if (n < 0 && errno == EINTR) {
      if (HostBreakPending) Break(host);
      continue;
    }
    return false;
  }
}

// BATRUN_CHARSET=utf-8: the key of a UTF-8 character in the key file that
// starts with `lead`. A byte that is no part of it is the next key.
uint16_t KeyFileCharacter(HostPlatform& host, int fd, uint8_t lead) {
  Utf8Reader reader;
  std::string key;
  char byte = static_cast<char>(lead);
  reader.Decode(HostCharset.page, &byte, 1, key);
  uint8_t c;
  while (key.empty() && ReadByte(host, fd, &c)) {
    byte = static_cast<char>(c);
    reader.Decode(HostCharset.page, &byte, 1, key);
  }
  reader.Finish(key);
  for (size_t i = key.size(); i-- > 1;) HostConsole.keys.push_front(static_cast<uint8_t>(key[i]));
  return static_cast<uint8_t>(key[0]);
}

int MillisecondsToNextMinute() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  int64_t ms = (60 - now.tv_sec % 60) * 1000 - now.tv_nsec / 1000000;
  return static_cast<int>(ms) + 5;  // a little past, so the minute has surely changed
}

}  // namespace

int64_t MonotonicMilliseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void QueueKeyBytes(const std::string& bytes) {
  for (unsigned char c : bytes) HostConsole.keys.push_back(c);
}

bool HostPlatform::KeyAvailable() {
  EnsureConsole();
  if (HostResizePending) TakeTerminalSize(*this);
  if (!HostConsole.keys.empty() || HostConsole.keysEnded) return true;
  if (HostConsole.keySource == KeySource::Terminal) {
    FillFromTerminal(*this, 0);
    return !HostConsole.keys.empty() || HostConsole.keysEnded;
  }
  if (HostConsole.keySource == KeySource::StandardInput) return SharedInputReady();
  int fd = KeyDescriptor();
  if (fd < 0) return true;  // ended: the next read breaks
  struct pollfd in {
    fd, POLLIN, 0
  };
  return poll(&in, 1, 0) > 0;
}

uint16_t HostPlatform::ReadKey() {
  EnsureConsole();
  if (HostConsole.keySource == KeySource::Terminal) {
    while (HostConsole.keys.empty() && !HostConsole.keysEnded) {
      FillFromTerminal(*this, EscapeWaitLeft());
      if (HostResizePending) TakeTerminalSize(*this);
    }
  }
  if (!HostConsole.keys.empty()) {
    uint16_t key = HostConsole.keys.front();
    HostConsole.keys.pop_front();
    return key;
  }
  if (HostConsole.keysEnded) Break(*this);
  int fd = KeyDescriptor();
  auto next = [&](uint8_t* c) {
    if (HostConsole.keySource == KeySource::StandardInput) return SharedInputByte(*this, *c);
    return ReadByte(*this, fd, c);
  };
  uint8_t c;
  if (!next(&c) || c == kCtrlC) Break(*this);
  // Standard input was decoded as it was read; a key file is decoded here.
  if (c >= 0x80 && HostCharset.utf8 && HostConsole.keySource == KeySource::KeyFile)
    return KeyFileCharacter(*this, fd, c);
  if (c != 0) return c;
  uint8_t scan;
  if (!next(&scan)) Break(*this);
  return ScanKey(scan);  // 0 and 0 is Ctrl-Break itself
}

void HostPlatform::WaitForKeyOrMinute() {
  EnsureConsole();
  if (KeyAvailable()) return;
  int timeout = MillisecondsToNextMinute();
  if (HostConsole.keySource == KeySource::Terminal) {
    int escape = EscapeWaitLeft();
    if (escape >= 0 && escape < timeout) timeout = escape;
    FillFromTerminal(*this, timeout);
    return;
  }
  if (HostConsole.keySource == KeySource::StandardInput && SharedInputReady()) return;
  PollKeys(*this, KeyDescriptor(), timeout);
}

// Sleeps; a Ctrl-C ends the wait and the program. The console starts first,
// so keys typed meanwhile wait unechoed as they do during any other wait.
void HostPlatform::DelayMilliseconds(uint16_t milliseconds) {
  EnsureConsole();
  if (HostBreakPending) Break(*this);
  struct timespec wait {
    milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L
  };
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    if (HostBreakPending) Break(*this);
  }
}

// The kernel's lists of ignored and caught signals on Linux: fields 33 and
// 34 of /proc/self/stat, after the command name in parentheses. One read
// costs a third of asking for every signal.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/host/signal_classes.h"
#include "platform/host/signal_plan.h"

bool ParseSignalClasses(const char* text, long pid, uint64_t& ignored, uint64_t& caught) {
  if (std::strtol(text, nullptr, 10) != pid) return false;
  // The command name may hold blanks and parentheses: it ends at the last ')'.
  const char* at = std::strrchr(text, ')');
  if (at == nullptr) return false;
  ++at;
  uint64_t ignoredField = 0, caughtField = 0, threads = 0;
  for (int field = 3; field <= 34; ++field) {
    char* end = nullptr;
    while (*at == ' ') ++at;
    if (*at == '\0') return false;
    uint64_t value = std::strtoull(at, &end, 10);
    if (field == 20) threads = value;
    if (field == 33) ignoredField = value;
    if (field == 34) caughtField = value;
    // Field 3 is a letter, the rest are numbers; skip to the next blank.
    at = end != at ? end : at + 1;
    while (*at != ' ' && *at != '\0') ++at;
  }
  // A process has a thread at least: a stand-in for the file that fills
  // only some fields with numbers (qemu's user mode) leaves the lists 0 too.
  if (threads == 0) return false;
  ignored = ignoredField;
  caught = caughtField;
  return true;
}

bool ReadSignalClasses(uint64_t& ignored, uint64_t& caught) {
  static int fd = open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[1024];
  ssize_t n = pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return false;
  text[n] = '\0';
  // The file was opened by this process: a copy made by fork reads another's.
  return ParseSignalClasses(text, getpid(), ignored, caught);
}

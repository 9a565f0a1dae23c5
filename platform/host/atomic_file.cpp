#include "platform/host/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool WriteAll(int fd, std::string_view bytes, std::string& error) {
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = std::strerror(n < 0 ? errno : EIO);
      return false;
    }
    written += static_cast<size_t>(n);
  }
  return true;
}

// A device or a pipe (/dev/null, /dev/stdout) is written to as it is: renamed
// over, it would be replaced by a regular file. O_NONBLOCK for the open only,
// so a FIFO without a reader fails at once instead of hanging.
bool WriteInPlace(const std::string& path, std::string_view bytes, std::string& error) {
  int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = errno == ENXIO ? "a pipe that no one reads" : std::strerror(errno);
    return false;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  bool ok = WriteAll(fd, bytes, error);
  if (close(fd) != 0 && ok) {
    error = std::strerror(errno);
    ok = false;
  }
  return ok;
}

// The temporary file's name: the target's own, cut to leave room for
// ".tmp-XXXXXX" within the 255 bytes a name may have, so any name that may
// be written may be written this way.
std::string TemporaryName(const std::string& path) {
  constexpr size_t kNameMost = 255;
  constexpr std::string_view kSuffix = ".tmp-XXXXXX";
  size_t slash = path.rfind('/');
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  size_t keep = std::min(path.size() - start, kNameMost - kSuffix.size());
  return path.substr(0, start + keep) + std::string(kSuffix);
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned mode,
                         std::string& error) {
  struct stat target;
  if (stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) {
    if (S_ISDIR(target.st_mode)) {
      error = "is a directory";
      return false;
    }
    return WriteInPlace(path, bytes, error);
  }
  std::string name = TemporaryName(path);
  int fd = mkstemp(name.data());
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  if (!WriteAll(fd, bytes, error)) {
    close(fd);
    unlink(name.c_str());
    return false;
  }
  mode_t mask = umask(0);
  umask(mask);
  if (fchmod(fd, static_cast<mode_t>(mode) & ~mask) != 0 || close(fd) != 0 ||
      rename(name.c_str(), path.c_str()) != 0) {
    error = std::strerror(errno);
    unlink(name.c_str());
    return false;
  }
  return true;
}

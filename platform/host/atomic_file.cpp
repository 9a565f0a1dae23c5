#include "platform/host/atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

bool WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned mode,
                         std::string& error) {
  std::string name = path + ".tmp-XXXXXX";
  int fd = mkstemp(name.data());
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = std::strerror(n < 0 ? errno : EIO);
      close(fd);
      unlink(name.c_str());
      return false;
    }
    written += static_cast<size_t>(n);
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

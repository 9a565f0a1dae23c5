/*
 * Reads whole files under a size limit and answers questions about paths: the absolute form, the
 * file a program was started from, and whether two names mean one file. Each ReadWholeFile exit
 * closes the descriptor.
 */
#include "tools/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error,
                   size_t limit) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    error = std::strerror(errno);
    close(fd);
    return false;
  }
  // A directory can be opened for reading too, so the type is checked on the open descriptor.
  if (!S_ISREG(info.st_mode)) {
    error = S_ISDIR(info.st_mode) ? "is a directory" : "not a regular file";
    close(fd);
    return false;
  }
  // Refuses early by the reported size; the loop checks again, because a file can grow while it is
  // read.
  if (static_cast<uint64_t>(info.st_size) > limit) {
    error = "too large (" + std::to_string(info.st_size) + " bytes, at most " +
            std::to_string(limit) + ")";
    close(fd);
    return false;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  bytes.clear();
  uint8_t chunk[65536];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
    if (bytes.size() > limit) {
      error = "too large (more than " + std::to_string(limit) + " bytes)";
      close(fd);
      return false;
    }
  }
  close(fd);
  return true;
}

// realpath fails for a path that does not exist. The current directory is then put in front as
// text, with any "." or ".." left in place.
std::string AbsolutePath(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) != nullptr) return resolved;
  if (!path.empty() && path[0] == '/') return path;
  char here[PATH_MAX];
  if (getcwd(here, sizeof here) == nullptr) return path;
  return std::string(here) + "/" + path;
}

std::string ProgramFileFromArgv0(const std::string& argv0, const char* path) {
  if (argv0.find('/') != std::string::npos) return AbsolutePath(argv0);
  std::string fallback;
  if (path == nullptr) {
    // The first call only asks for the length, which counts the closing NUL; the resize after the
    // second call drops it.
    fallback.resize(confstr(_CS_PATH, nullptr, 0));
    if (!fallback.empty()) confstr(_CS_PATH, fallback.data(), fallback.size());
    fallback.resize(std::strlen(fallback.c_str()));
    path = fallback.c_str();
  }
  // As the shell searched: each entry in turn (an empty one is the current
  // directory), the first executable regular file of that name.
  std::string entries = path;
  size_t start = 0;
  for (;;) {
    size_t end = entries.find(':', start);
    // "/bin::/usr/bin" yields "/bin", then an empty entry searched as ".", then "/usr/bin".
    std::string directory = entries.substr(start, end == std::string::npos ? end : end - start);
    std::string candidate = (directory.empty() ? "." : directory) + "/" + argv0;
    struct stat info;
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        access(candidate.c_str(), X_OK) == 0)
      return AbsolutePath(candidate);
    if (end == std::string::npos) return "";
    start = end + 1;
  }
}

// Device and inode together identify a file. If either path cannot be examined the answer is
// false, so an output that does not exist yet matches no input.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat first, second;
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

#include "platform/host/environment_export.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "environment/environment_entries.h"
#include "platform/host/atomic_file.h"
#include "platform/host/path_lists.h"

namespace {

struct Entry {
  std::string name;
  std::string value;
};

// The entries of a raw block up to its empty entry (or its end). An entry
// without "=" names no variable; of a name given twice the first counts, as
// for every lookup.
std::vector<Entry> Entries(const uint8_t* block, size_t size) {
  std::vector<Entry> entries;
  std::map<std::string, bool> seen;
  uint16_t walked =
      static_cast<uint16_t>(size < kMaxEnvironmentBlock ? size : kMaxEnvironmentBlock);
  WalkEnvironmentEntries(block, walked, [&](uint16_t start, uint16_t end) {
    std::string entry(reinterpret_cast<const char*>(block + start), end - start);
    size_t equals = entry.find('=');
    if (equals == std::string::npos) return true;
    std::string name = entry.substr(0, equals);
    if (seen[name]) return true;
    seen[name] = true;
    entries.push_back(Entry{name, entry.substr(equals + 1)});
    return true;
  });
  return entries;
}

bool IsShellIdentifier(const std::string& name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (char c : name)
    if (!(c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
      return false;
  return true;
}

// The hook's own file, and names whose assignment in zsh changes the shell's
// user or group rather than a variable.
bool IsReserved(const std::string& name) {
  static const char* const kReserved[] = {"BATRUN_ENV_FILE", "UID", "EUID", "GID", "EGID",
                                          "USERNAME"};
  for (const char* reserved : kReserved)
    if (name == reserved) return true;
  return false;
}

// Single quotes keep every byte literal in sh, bash and zsh; a quote itself
// is closed, escaped and reopened.
std::string SingleQuoted(const std::string& value) {
  std::string quoted = "'";
  for (char c : value) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

// Programs that end at the same time (a pipeline, background jobs, hundreds
// at once) take turns at reading and replacing the file, so none loses
// another's lines. The lock is on the file's directory, which holds no file
// for it. A writer holds it only to read, write and rename, the hook only to
// rename, so a turn comes soon however many wait; the file is never written
// without it. Past the bound only a stuck process explains the wait, and
// nothing is written.
struct DirectoryLock {
  int fd = -1;
  bool held = false;
  DirectoryLock(const std::string& path, std::chrono::milliseconds bound, std::string& error) {
    size_t slash = path.rfind('/');
    std::string directory = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : path.substr(0, slash);
    fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      error = std::string("cannot open its directory to lock it: ") + std::strerror(errno);
      return;
    }
    auto deadline = std::chrono::steady_clock::now() + bound;
    useconds_t pause = 1000;
    while (!(held = flock(fd, LOCK_EX | LOCK_NB) == 0)) {
      if (errno != EWOULDBLOCK && errno != EINTR) {
        error = std::string("cannot lock its directory: ") + std::strerror(errno);
        return;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        error = "its directory stayed locked for " +
                std::to_string(std::chrono::duration_cast<std::chrono::seconds>(bound).count()) +
                " s: another process holds the lock and does not let go";
        return;
      }
      usleep(pause);
      pause = pause < 8000 ? pause * 2 : 10000;
    }
  }
  ~DirectoryLock() {
    if (fd >= 0) close(fd);
  }
};

// What the file held, read only when it is safe to build on: a regular file
// of this user that no one else may write (another user's file planted in a
// shared directory would otherwise be taken over as ours), opened without
// following a link. A missing file is an empty start; a device such as
// /dev/null is not read (the writer writes the new lines to it).
bool ReadOwnExport(const std::string& path, std::string& content, std::string& error) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    error = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
    return false;
  }
  struct stat info;
  bool ok = fstat(fd, &info) == 0;
  if (!ok) {
    error = std::strerror(errno);
  } else if (S_ISCHR(info.st_mode)) {
  } else if (!S_ISREG(info.st_mode)) {
    error = "not a regular file";
    ok = false;
  } else if (info.st_uid != geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    error =
        info.st_uid != geteuid() ? "the file belongs to another user" : "others may write the file";
    ok = false;
  } else {
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
      content.append(buffer, static_cast<size_t>(n));
    if (!content.empty() && content.back() != '\n') content += '\n';
  }
  close(fd);
  return ok;
}

}  // namespace

std::string ValueToUtf8(const std::string& value, CodePage page) {
  std::string out;
  size_t i = 0;
  while (i < value.size()) {
    uint8_t byte = static_cast<uint8_t>(value[i]);
    if (byte < 0x80) {
      out += value[i++];
      continue;
    }
    uint32_t codePoint = 0;
    size_t length = DecodeUtf8(value.data() + i, value.size() - i, codePoint);
    if (length > 1) {
      out.append(value, i, length);
      i += length;
      continue;
    }
    char utf8[4];
    out.append(utf8, EncodeUtf8(CodePageToUnicode(page, byte), utf8));
    ++i;
  }
  return out;
}

std::string EnvironmentExportStatements(const std::vector<uint8_t>& before,
                                        const std::vector<uint8_t>& after, CodePage page,
                                        PathExport* path) {
  std::vector<Entry> was = Entries(before.data(), before.size());
  std::vector<Entry> now = Entries(after.data(), after.size());
  std::map<std::string, const std::string*> wasValue, nowValue;
  for (const Entry& entry : was) wasValue[entry.name] = &entry.value;
  for (const Entry& entry : now) nowValue[entry.name] = &entry.value;

  std::string statements;
  for (const Entry& entry : now) {
    if (!IsShellIdentifier(entry.name) || IsReserved(entry.name)) continue;
    auto old = wasValue.find(entry.name);
    if (old != wasValue.end() && *old->second == entry.value) continue;
    std::string value = entry.value;
    if (path != nullptr && entry.name == "PATH")
      value = ExportedPath(value, path->atStart, path->restored);
    statements += "export " + entry.name + "=" + SingleQuoted(ValueToUtf8(value, page)) + "\n";
  }
  for (const Entry& entry : was) {
    if (!IsShellIdentifier(entry.name) || IsReserved(entry.name)) continue;
    if (nowValue.count(entry.name) != 0) continue;
    // A shell without PATH finds nothing: it keeps the directories it had.
    if (path != nullptr && entry.name == "PATH")
      statements +=
          "export PATH=" +
          SingleQuoted(ValueToUtf8(ExportedPath("", path->atStart, path->restored), page)) + "\n";
    else
      statements += "unset " + entry.name + "\n";
  }
  return statements;
}

bool AppendEnvironmentExport(const std::string& path, const std::string& statements,
                             std::string& error, std::chrono::milliseconds lockBound) {
  DirectoryLock lock(path, lockBound, error);
  if (!lock.held) return false;
  std::string content;
  if (!ReadOwnExport(path, content, error)) return false;
  content += statements;
  return WriteFileAtomically(path, content, 0600, error);
}

void ExportEnvironment(DosMemory& memory, const char* path) {
  // The copy of the start is kept only when BATRUN_ENV_FILE was set then.
  if (memory.masterAtStart.empty()) return;
  const uint8_t* block = DosMemoryAt(memory, memory.interpreterEnvironment, 0,
                                     static_cast<uint16_t>(memory.masterAtStart.size()));
  if (block == nullptr) return;
  // Nothing changed, nothing to write (this runs at every launch).
  if (memory.removedOverflow.empty() &&
      std::memcmp(block, memory.masterAtStart.data(), memory.masterAtStart.size()) == 0)
    return;
  if (path == nullptr || *path == '\0') return;
  std::vector<uint8_t> now(block, block + memory.masterAtStart.size());
  // Host variables that never fit the block and were removed: unset first,
  // so a later assignment of the name in the block still wins.
  std::string statements;
  for (const std::string& name : memory.removedOverflow)
    if (IsShellIdentifier(name) && !IsReserved(name)) statements += "unset " + name + "\n";
  PathExport pathExport;
  pathExport.atStart = memory.hostPathAtStart;
  statements += EnvironmentExportStatements(memory.masterAtStart, now, CodePageFromEnvironment(),
                                            &pathExport);
  if (statements.empty()) return;
  std::string error;
  if (AppendEnvironmentExport(path, statements, error)) {
    memory.masterAtStart = now;
    memory.removedOverflow.clear();
    if (!pathExport.restored.empty()) {
      std::string restored = Joined(pathExport.restored);
      std::fprintf(stderr,
                   "batrun: the script's PATH leaves out directories your shell had; the shell "
                   "keeps them after the script's: %s\n",
                   restored.c_str());
    }
  } else
    std::fprintf(stderr, "batrun: cannot write the environment export %s: %s\n", path,
                 error.c_str());
}

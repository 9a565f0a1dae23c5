// Appending without reading the tail again. Before an append the core reads
// a file's last 128 bytes for an end-of-file mark; a script that appends a
// line at a time to a log would read back each line it wrote. What batrun
// wrote itself it knows: after its own appends it keeps the file's state as
// fstat gives it (device, inode, size, modification and change times in
// nanoseconds), and a file that shows exactly that state again is as batrun
// left it, so its tail holds no mark. Anything else that changes the file
// changes that state, and the tail is read again. A file opened by its name
// as written stays open for the next append by that name: a stat of its
// path tells whether opening the name again would give that same file,
// unchanged, and costs less than the open and the fstat.
//
// The state is forgotten whenever a program runs or batrun creates a file:
// either may rewrite a file to the size it had within one tick of a coarse
// clock. A change from outside in that same tick that keeps the size is not
// seen; its bytes come out as if it had been made while batrun appended.
#include "platform/host/append_tails.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/host/host_files.h"
#include "platform/host/shared_file_systems.h"

namespace {

constexpr uint8_t kEndOfFileMark = 0x1A;
// The files appended to last whose state is kept (and open descriptors).
constexpr size_t kKnownTailLimit = 8;

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool SameState(const AppendTails::KnownTail& tail, const struct stat& info) {
  return info.st_dev == tail.device && info.st_ino == tail.inode && info.st_size == tail.size &&
         SameTime(info.st_mtim, tail.modified) && SameTime(info.st_ctim, tail.changed);
}

}  // namespace

AppendTails::OpenedFile* AppendTails::OpenedFileOf(uint16_t handle) {
  for (OpenedFile& file : openedFiles)
    if (file.handle == handle) return &file;
  return nullptr;
}

AppendTails::OpenedFile& AppendTails::NewOpenedFile(uint16_t handle, const struct stat& info) {
  OpenedFile* slot = OpenedFileOf(0);
  if (slot == nullptr) slot = &openedFiles.emplace_back();
  slot->handle = handle;
  slot->info = info;
  slot->tailKnown = false;
  slot->end = 0;
  slot->positioned = true;
  slot->name.clear();
  slot->path.clear();
  slot->keptSlot = -1;
  return *slot;
}

void AppendTails::DropKnownTail(KnownTail& tail) {
  if (tail.fd >= 0) close(tail.fd);
  tail.fd = -1;
  tail.used = false;
  tail.lent = false;
}

void AppendTails::Forget() {
  for (KnownTail& tail : knownTails)
    if (tail.used) DropKnownTail(tail);
}

// The descriptor kept for the name `name`, when its path still names that
// same file, just as batrun left it: what opening the name again would give.
// Otherwise the descriptor is closed and the name opened as usual.
bool AppendTails::ReopenKeptFile(ByteView name, std::vector<int>& handles, DosResult& result) {
  for (size_t i = 0; i < knownTails.size(); ++i) {
    KnownTail& tail = knownTails[i];
    if (!tail.used || tail.fd < 0 || tail.name.size() != name.length ||
        std::memcmp(tail.name.data(), name.data, name.length) != 0)
      continue;
    struct stat info;
    if (stat(tail.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !SameState(tail, info)) {
      DropKnownTail(tail);
      return false;
    }
    uint16_t handle = NewHandle(handles, tail.fd);
    tail.fd = -1;  // the handle owns it now
    tail.lent = true;
    OpenedFile& opened = NewOpenedFile(handle, info);
    opened.keptSlot = static_cast<int>(i);
    // As batrun left it: the tail is known, and the end is its size.
    opened.tailKnown = true;
    opened.end = info.st_size;
    opened.positioned = false;  // writes go by pwrite
    result = DosResult{handle, kDosOk};
    return true;
  }
  return false;
}

bool AppendTails::KnownTailWithoutMark(uint16_t handle, uint32_t& end) {
  OpenedFile* opened = OpenedFileOf(handle);
  if (opened == nullptr || !S_ISREG(opened->info.st_mode)) return false;
  if (opened->keptSlot >= 0) {
    end = static_cast<uint32_t>(opened->end);
    return opened->tailKnown;
  }
  for (KnownTail& tail : knownTails) {
    if (!tail.used || tail.lent || tail.device != opened->info.st_dev ||
        tail.inode != opened->info.st_ino)
      continue;
    bool same = SameState(tail, opened->info);
    DropKnownTail(tail);
    if (!same) return false;
    opened->tailKnown = true;
    opened->end = opened->info.st_size;
    opened->positioned = false;  // a descriptor just opened is at 0: writes go by pwrite
    end = static_cast<uint32_t>(opened->end);
    return true;
  }
  return false;
}

void AppendTails::TailCheckedWithoutMark(uint16_t handle, uint32_t size) {
  OpenedFile* opened = OpenedFileOf(handle);
  if (opened == nullptr || !S_ISREG(opened->info.st_mode)) return;
  opened->tailKnown = true;
  opened->end = size;
  opened->positioned = true;
}

// Before anything but an append at the known end: the descriptor's offset
// is put where the appends left it, and the tail is no longer followed.
void AppendTails::LeaveKnownTail(uint16_t handle, int fd) {
  OpenedFile* opened = OpenedFileOf(handle);
  if (opened == nullptr || !opened->tailKnown) return;
  if (!opened->positioned && fd >= 0) lseek(fd, opened->end, SEEK_SET);
  opened->tailKnown = false;
  opened->positioned = true;
}

// A write to a file whose tail is known: at its end, and the tail stays
// known while the bytes bring no end-of-file mark and all of them are written.
// Bytes with a mark, or a cut (0 bytes), leave the tail first and are the
// caller's to write as usual: false.
bool AppendTails::AppendAtKnownEnd(int fd, OpenedFile& file, const uint8_t* bytes, uint16_t count,
                                   DosResult& result) {
  if (count == 0 || std::memchr(bytes, kEndOfFileMark, count) != nullptr) {
    LeaveKnownTail(file.handle, fd);
    return false;
  }
  uint16_t written = 0;
  while (written < count) {
    ssize_t n = file.positioned ? WriteWithoutSigpipe(fd, bytes + written, count - written)
                                : pwrite(fd, bytes + written, count - written, file.end);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int error = errno;
      LeaveKnownTail(file.handle, fd);
      result = DosResult{written, DosErrorOf(error)};
      return true;
    }
    written = static_cast<uint16_t>(written + n);
    file.end += n;
  }
  result = DosResult{written, kDosOk};
  return true;
}

// Kept descriptors stay in the lower half of the process's limit, so the
// files and directories the script opens next always find one free, and
// only on a file system of this machine (asked once a device).
bool AppendTails::MayKeepDescriptor(int fd, dev_t device) {
  if (!localDeviceKnown || localDevice != device) {
    if (SharedOverNetwork(fd)) return false;
    localDevice = device;
    localDeviceKnown = true;
  }
  if (keepDescriptorsBelow < 0) {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
      keepDescriptorsBelow = 0;
    else if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur / 2 > INT_MAX)
      keepDescriptorsBelow = INT_MAX;
    else
      keepDescriptorsBelow = static_cast<int>(limit.rlim_cur / 2);
  }
  return fd < keepDescriptorsBelow;
}

// The file as batrun's own appends left it: its tail is known when nobody
// else wrote to it meanwhile (its size is where the appends ended).
bool AppendTails::RememberTail(OpenedFile& file, int fd) {
  KnownTail* slot = file.keptSlot >= 0 ? &knownTails[static_cast<size_t>(file.keptSlot)] : nullptr;
  struct stat info;
  if (!file.tailKnown || fstat(fd, &info) != 0 || info.st_size != file.end) {
    if (slot != nullptr) DropKnownTail(*slot);
    return false;
  }
  if (slot == nullptr) {
    for (KnownTail& tail : knownTails)
      if (!tail.used) slot = &tail;
    if (slot == nullptr && knownTails.size() < kKnownTailLimit) slot = &knownTails.emplace_back();
    if (slot == nullptr) {
      for (KnownTail& tail : knownTails)
        if (!tail.lent && (slot == nullptr || tail.age < slot->age)) slot = &tail;
      if (slot == nullptr) return false;
      DropKnownTail(*slot);
    }
    slot->name = file.name;
    slot->path = file.path;
  }
  slot->used = true;
  slot->lent = false;
  slot->device = info.st_dev;
  slot->inode = info.st_ino;
  slot->size = info.st_size;
  slot->modified = info.st_mtim;
  slot->changed = info.st_ctim;
  slot->fd = slot->name.empty() || !MayKeepDescriptor(fd, info.st_dev) ? -1 : fd;
  slot->age = ++tailAge;
  return slot->fd >= 0;
}

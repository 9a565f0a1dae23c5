// DOS file services on file descriptors.
#include "platform/host/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/host/directory_names.h"
#include "platform/host/dos_devices.h"
#include "platform/host/dos_paths.h"
#include "platform/host/host_console.h"
#include "platform/host/host_platform.h"
#include "platform/host/kept_searches.h"
#include "platform/host/shared_input.h"
#include "platform/host/terminal_line_input.h"
#include "platform/host/text_charset.h"
#include "runtime/hot_path.h"

uint16_t DosErrorOf(int error) {
  switch (error) {
    case ENOENT:
    case ENAMETOOLONG:
    case ELOOP: return kDosFileNotFound;
    case ENOTDIR: return kDosPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return kDosAccessDenied;
    case EMFILE:
    case ENFILE: return kDosTooManyOpenFiles;
    case EBADF: return kDosInvalidHandle;
    default: return kDosAccessDenied;
  }
}

uint16_t NewHandle(std::vector<int>& handles, int fd) {
  uint16_t handle = 5;
  while (handle < handles.size() && handles[handle] >= 0) ++handle;
  if (handle >= handles.size()) handles.resize(handle + 1, -1);
  handles[handle] = fd;
  return handle;
}

namespace {

// A DOS device name opens the host file that stands for it, or fails when
// the host has none; false when the path names no device.
bool OpenDevice(ByteView path, std::vector<int>& handles, DosResult& result) {
  std::string device;
  if (!DosDeviceHostPath(path, device)) return false;
  int fd = device.empty() ? -1 : open(device.c_str(), O_RDWR | O_CLOEXEC);
  if (device.empty())
    result = DosResult{0, kDosFileNotFound};
  else if (fd < 0)
    result = DosResult{0, DosErrorOf(errno)};
  else
    result = DosResult{NewHandle(handles, fd), kDosOk};
  return true;
}

// A write to a pipe whose reader has gone fails with EPIPE instead of ending
// the program: a failed write only loses its text. The signal is blocked
// from the first write on (children start with the mask of batrun's start,
// see host_programs.cpp), and one that a failed write left pending is taken.
sigset_t PipeSignal() {
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  return pipeSignal;
}

bool pipeSignalBlocked = false;

[[gnu::noinline, gnu::cold]] void BlockPipeSignal() {
  sigset_t pipeSignal = PipeSignal();
  BlockSignalsKeepingStartMask(&pipeSignal);
  pipeSignalBlocked = true;
}

[[gnu::noinline, gnu::cold]] void TakePendingPipeSignal() {
  int error = errno;
  sigset_t pipeSignal = PipeSignal();
  const struct timespec noWait = {0, 0};
  sigtimedwait(&pipeSignal, nullptr, &noWait);
  errno = error;
}

}  // namespace

BATRUN_HOT ssize_t WriteWithoutSigpipe(int fd, const uint8_t* bytes, size_t count) {
  if (!pipeSignalBlocked) [[unlikely]]
    BlockPipeSignal();
  ssize_t n = write(fd, bytes, count);
  if (n < 0 && errno == EPIPE) [[unlikely]]
    TakePendingPipeSignal();
  return n;
}

namespace {

// What is left of a write that wrote less than all of its bytes at once.
[[gnu::noinline]] DosResult WriteRest(int fd, const uint8_t* bytes, uint16_t count, ssize_t n) {
  uint16_t written = 0;
  for (;;) {
    if (n < 0 && errno == EINTR) {
      n = 0;
    } else if (n <= 0) {
      return DosResult{written, DosErrorOf(errno)};
    }
    written = static_cast<uint16_t>(written + n);
    if (written >= count) return DosResult{written, kDosOk};
    n = WriteWithoutSigpipe(fd, bytes + written, count - written);
  }
}

// Writes all of the bytes, as far as the descriptor takes them: one write
// almost always.
BATRUN_HOT DosResult WriteAll(int fd, const uint8_t* bytes, uint16_t count) {
  ssize_t n = WriteWithoutSigpipe(fd, bytes, count);
  if (n == count) [[likely]]
    return DosResult{count, kDosOk};
  return WriteRest(fd, bytes, count, n);
}

}  // namespace

DosResult HostPlatform::CreateFile(ByteView path) {
  DosResult device;
  if (OpenDevice(path, handles, device)) return device;
  int fd = open(HostPath(path).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return DosResult{0, DosErrorOf(errno)};
  // The file emptied may be one appended to, and rewritten to the size it had
  // within one tick of a coarse clock.
  ForgetKnownTails();
  NoteDirectoryChange();  // the directory may hold a new name
  return DosResult{NewHandle(handles, fd), kDosOk};
}

BATRUN_HOT DosResult HostPlatform::OpenFile(ByteView path, OpenAccess access) {
  DosResult kept;
  if (access == kOpenReadWrite && tails.ReopenKeptFile(path, handles, kept)) return kept;
  DosResult device;
  if (OpenDevice(path, handles, device)) return device;
  int flags = access == kOpenRead ? O_RDONLY : access == kOpenWrite ? O_WRONLY : O_RDWR;
  // A file that is there as written is opened at once; else the path layer
  // resolves the name.
  std::string hostPath;
  int fd = -1;
  bool asWritten = HostPathAsWritten(path, hostPath);
  if (asWritten) fd = open(hostPath.c_str(), flags | O_CLOEXEC);
  if (fd < 0 && (!asWritten || errno == ENOENT)) {
    asWritten = false;
    hostPath = HostPath(path);
    fd = open(hostPath.c_str(), flags | O_CLOEXEC);
  }
  if (fd < 0) return DosResult{0, DosErrorOf(errno)};
  // A directory opens for reading on the host, not on DOS. (For writing,
  // open refuses it itself.)
  struct stat info;
  bool known = fstat(fd, &info) == 0;
  if (access == kOpenRead && known && S_ISDIR(info.st_mode)) {
    close(fd);
    return DosResult{0, kDosAccessDenied};
  }
  uint16_t handle = NewHandle(handles, fd);
  if (known) {
    AppendTails::OpenedFile& opened = tails.NewOpenedFile(handle, info);
    // Only a file opened by its name as written may be kept open for that
    // name: the name then stands for the path alone.
    if (asWritten && access == kOpenReadWrite) {
      opened.name.assign(reinterpret_cast<const char*>(path.data), path.length);
      opened.path = std::move(hostPath);
    }
  }
  return DosResult{handle, kDosOk};
}

namespace {

// Standard input's UTF-8 as code-page bytes: what a read gave that the
// caller had no room for waits for the next read.
struct Utf8Input {
  Utf8Reader reader;
  std::string decoded;
  bool ended = false;
};

Utf8Input utf8Input;

DosResult ReadUtf8Input(int fd, uint8_t* buffer, uint16_t count) {
  Utf8Input& in = utf8Input;
  while (in.decoded.empty() && !in.ended) {
    char chunk[512];
    ssize_t n = read(fd, chunk, std::min<size_t>(sizeof chunk, count));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return DosResult{0, DosErrorOf(errno)};
    if (n == 0) {
      in.ended = true;
      in.reader.Finish(in.decoded);
    } else {
      in.reader.Decode(HostCharset.page, chunk, static_cast<size_t>(n), in.decoded);
    }
  }
  size_t n = std::min<size_t>(in.decoded.size(), count);
  std::copy_n(in.decoded.begin(), n, buffer);
  in.decoded.erase(0, n);
  if (n == 0) in.ended = false;  // the end is told once, as read tells it
  return DosResult{static_cast<uint16_t>(n), kDosOk};
}

}  // namespace

DosResult HostPlatform::ReadFile(uint16_t handle, uint8_t* buffer, uint16_t count) {
  int fd = FdOf(handle);
  if (fd < 0) return DosResult{0, kDosInvalidHandle};
  if (handle > kStandardError) tails.LeaveKnownTail(handle, FdOf(handle));
  if (handle == kStandardOutput && fd == 1) {
    standardOutputAtEnd = false;
    if (standardOutputFlags == -1) standardOutputFlags = fcntl(1, F_GETFL);
    if (standardOutputFlags != -1 && (standardOutputFlags & O_ACCMODE) == O_WRONLY)
      return DosResult{0, kDosAccessDenied};
  }
  // Input's lines come from the terminal or share standard input with the
  // keys: the console decides which.
  if (handle == kStandardInput) EnsureConsole();
  if (handle == kStandardInput && isatty(fd)) {
    bool switched = BeginLineInput(fd);
    ssize_t n = ReadTerminalLine(fd, buffer, count);
    int error = errno;
    EndLineInput(switched);
    // Ctrl-C while the line is typed ends the program now, before an
    // empty answer could be stored.
    if (n < 0 && error == EINTR) InstructionBoundary();
    if (n < 0) return DosResult{0, DosErrorOf(error)};
    return DosResult{static_cast<uint16_t>(n), kDosOk};
  }
  if (handle == kStandardInput && fd == 0 && HostConsole.keySource == KeySource::StandardInput)
    return DosResult{SharedInputLine(buffer, count), kDosOk};
  if (handle == kStandardInput && HostCharset.utf8) return ReadUtf8Input(fd, buffer, count);
  ssize_t n;
  do n = read(fd, buffer, count);
  while (n < 0 && errno == EINTR);
  if (n < 0) return DosResult{0, DosErrorOf(errno)};
  return DosResult{static_cast<uint16_t>(n), kDosOk};
}

// Kept small, as every message line comes here: text for standard output
// that is a file or a pipe goes straight to the write.
BATRUN_HOT DosResult HostPlatform::WriteFile(uint16_t handle, const uint8_t* bytes,
                                             uint16_t count) {
  if (handle == kStandardOutput && count != 0 && FdOf(handle) == 1 && StandardOutputIsNoConsole() &&
      !HostCharset.utf8) [[likely]] {
    DosResult written = WriteAll(1, bytes, count);
    standardOutputEnd += written.value;
    return written;
  }
  return WriteOther(handle, bytes, count);
}

DosResult HostPlatform::WriteOther(uint16_t handle, const uint8_t* bytes, uint16_t count) {
  int fd = FdOf(handle);
  if (fd < 0) return DosResult{0, kDosInvalidHandle};
  if (handle != kStandardOutput || count == 0) WritingBesideStandardOutput(handle);
  if (handle == kStandardOutput && fd == 1 && StandardOutputIsConsole()) {
    WriteStandardOutputToConsole(bytes, count);
    return DosResult{count, kDosOk};
  }
  if (HostCharset.utf8 && count != 0) return WriteAsUtf8(handle, fd, bytes, count);
  return WriteToDescriptor(handle, fd, bytes, count);
}

// BATRUN_CHARSET=utf-8: the code page's text goes to files and pipes as
// UTF-8 (at most three bytes a character, in pieces a write can take). The
// caller is told its own count.
DosResult HostPlatform::WriteAsUtf8(uint16_t handle, int fd, const uint8_t* bytes, uint16_t count) {
  std::string text;
  AppendCodePageAsUtf8(HostCharset.page, bytes, count, text);
  const uint8_t* utf8 = reinterpret_cast<const uint8_t*>(text.data());
  for (size_t at = 0; at < text.size();) {
    uint16_t piece = static_cast<uint16_t>(std::min<size_t>(text.size() - at, 0xFFF0));
    DosResult written = WriteToDescriptor(handle, fd, utf8 + at, piece);
    if (written.error != kDosOk || written.value != piece) return DosResult{0, written.error};
    at += piece;
  }
  return DosResult{count, kDosOk};
}

DosResult HostPlatform::WriteToDescriptor(uint16_t handle, int fd, const uint8_t* bytes,
                                          uint16_t count) {
  if (handle > kStandardError) {
    AppendTails::OpenedFile* opened = tails.OpenedFileOf(handle);
    DosResult appended;
    if (opened != nullptr && opened->tailKnown &&
        tails.AppendAtKnownEnd(fd, *opened, bytes, count, appended))
      return appended;
  }
  if (count == 0) {
    off_t here = lseek(fd, 0, SEEK_CUR);
    if (here >= 0 && ftruncate(fd, here) == 0) return DosResult{0, kDosOk};
    return DosResult{0, kDosOk};
  }
  DosResult written = WriteAll(fd, bytes, count);
  if (handle == kStandardOutput && fd == 1) standardOutputEnd += written.value;
  return written;
}

// A write to another handle can move the end of standard output's file when
// that is the same file: the next reattach then seeks. Files opened by name
// are known by their device and inode; any other write counts as the same.
void HostPlatform::WritingBesideStandardOutput(uint16_t handle) {
  if (!standardOutputAtEnd) return;
  const AppendTails::OpenedFile* opened =
      handle > kStandardError ? tails.OpenedFileOf(handle) : nullptr;
  if (opened == nullptr || standardOutputStat != 0 ||
      (opened->info.st_dev == standardOutputDevice && opened->info.st_ino == standardOutputInode))
    standardOutputAtEnd = false;
}

BATRUN_HOT DosResult HostPlatform::SeekFile(uint16_t handle, int32_t offset, SeekOrigin origin,
                                            uint32_t* position) {
  int fd = FdOf(handle);
  if (fd < 0) return DosResult{0, kDosInvalidHandle};
  if (handle > kStandardError) tails.LeaveKnownTail(handle, FdOf(handle));
  bool standard = handle == kStandardOutput && fd == 1;
  bool toEnd = origin == kSeekEnd && offset == 0;
  if (standard && toEnd && standardOutputAtEnd && !tracing) {
    if (position != nullptr) *position = static_cast<uint32_t>(standardOutputEnd);
    return DosResult{0, kDosOk};
  }
  int whence = origin == kSeekStart ? SEEK_SET : origin == kSeekCurrent ? SEEK_CUR : SEEK_END;
  off_t at = lseek(fd, offset, whence);
  if (standard) {
    standardOutputAtEnd = toEnd && at >= 0;
    standardOutputEnd = at;
  }
  if (at < 0) return DosResult{0, DosErrorOf(errno)};
  if (position != nullptr) *position = static_cast<uint32_t>(at);
  return DosResult{0, kDosOk};
}

BATRUN_HOT DosResult HostPlatform::CloseFile(uint16_t handle) {
  int fd = FdOf(handle);
  if (fd < 0) return DosResult{0, kDosInvalidHandle};
  bool kept = false;
  if (AppendTails::OpenedFile* opened = tails.OpenedFileOf(handle)) {
    kept = tails.RememberTail(*opened, fd);
    opened->handle = 0;
  }
  if (handle > kStandardError && !kept) close(fd);
  handles[handle] = -1;
  return DosResult{0, kDosOk};
}

BATRUN_HOT DosResult HostPlatform::DeviceInformation(uint16_t handle) {
  int fd = FdOf(handle);
  if (fd < 0) return DosResult{0, kDosInvalidHandle};
  if (handle == kStandardOutput && fd == 1) {
    if (StandardOutputIsConsole()) return DosResult{kDeviceInfoIsDevice, kDosOk};
    bool device = StandardOutputIsCharacterDevice();
    if (standardOutputStat != 0) return DosResult{0, DosErrorOf(standardOutputStat)};
    return DosResult{static_cast<uint16_t>(device ? kDeviceInfoIsDevice : 0), kDosOk};
  }
  mode_t mode;
  if (const AppendTails::OpenedFile* opened = tails.OpenedFileOf(handle)) {
    mode = opened->info.st_mode;  // a file's type stays what it was at open
  } else {
    struct stat info;
    if (fstat(fd, &info) != 0) return DosResult{0, DosErrorOf(errno)};
    mode = info.st_mode;
  }
  bool device = S_ISCHR(mode);
  return DosResult{static_cast<uint16_t>(device ? kDeviceInfoIsDevice : 0), kDosOk};
}

BATRUN_HOT bool HostPlatform::StandardOutputIsCharacterDevice() {
  if (standardOutputStat == -1) {
    struct stat info;
    standardOutputStat = fstat(1, &info) == 0 ? 0 : errno;
    standardOutputCharacter = standardOutputStat == 0 && S_ISCHR(info.st_mode);
    if (standardOutputStat == 0) {
      standardOutputDevice = info.st_dev;
      standardOutputInode = info.st_ino;
    }
  }
  return standardOutputCharacter;
}

BATRUN_HOT bool HostPlatform::StandardOutputIsTerminal() {
  if (standardOutputTerminal == -1)
    standardOutputTerminal = StandardOutputIsCharacterDevice() && isatty(1) ? 1 : 0;
  return standardOutputTerminal == 1;
}

// The terminal keeps CR LF: only files and pipes get the LF setting.
BATRUN_HOT bool HostPlatform::LineEndIsLineFeed(uint16_t handle) {
  if (!lineFeedLineEnds) return false;
  int fd = FdOf(handle);
  if (fd < 0) return false;
  if (handle == kStandardOutput && fd == 1 && StandardOutputIsConsole()) return false;
  return isatty(fd) == 0;
}

// The read-only bit is not reported: its one caller, the path search, takes
// read-only files like any other.
namespace {

DosResult FileAttributes(ByteView path, PathAnswerBasis& basis) {
  struct stat info;
  // A search asks for dozens of paths at every Run: one buffer serves them all.
  static std::string hostPath;
  bool regular = false;
  if (!HostPathIfItMayExist(path, hostPath, regular, basis)) return DosResult{0, kDosFileNotFound};
  // A regular file by a listing that still holds, which may be executed: the
  // stat would find it so (the directories above it let the search through),
  // and is not asked. (The program found at every Run is such a one.)
  bool executable = regular && access(hostPath.c_str(), X_OK) == 0;
  if (executable) return DosResult{kAttrArchive | kAttrHostExecutable, kDosOk};
  basis.listing = {};  // the disk answers
  if (stat(hostPath.c_str(), &info) != 0) return DosResult{0, DosErrorOf(errno)};
  uint16_t attributes = kAttrArchive;
  if (S_ISDIR(info.st_mode)) attributes = kAttrDirectory;
  if (!S_ISDIR(info.st_mode) && !regular && access(hostPath.c_str(), X_OK) == 0)
    attributes |= kAttrHostExecutable;
  return DosResult{attributes, kDosOk};
}

}  // namespace

DosResult HostPlatform::GetFileAttributes(ByteView path) {
  PathAnswerBasis basis;
  DosResult answer = FileAttributes(path, basis);
  NoteAttributesAnswer(answer, basis);
  return answer;
}

namespace {

// Steps the search to its next name that is a regular file now (links
// followed), and puts it in `state`. Names taken at the start that are gone
// or no longer files by their turn are passed over. While the listing holds
// (the directory unchanged), the type the directory read gave a name is
// still its type; a link, or a name of unknown type, is stat'ed.
bool StepToRegularFile(DosSearch& search, FindState& state) {
  while (search.next < search.entries.size()) {
    const DosSearch::Entry& entry = search.entries[search.next++];
    std::string_view name = search.Name(entry);
    bool known = entry.type != DT_UNKNOWN && entry.type != DT_LNK;
    if (known && ListingHolds(search.directory, search.listing)) {
      if (entry.type != DT_REG) continue;
    } else {
      std::string path = search.directory;
      if (path.back() != '/') path += '/';
      path += name;
      struct stat info;
      if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    }
    state.name.Assign(reinterpret_cast<const uint8_t*>(name.data()), name.size());
    return true;
  }
  return false;
}

}  // namespace

// The attribute is not read: every caller asks for 20h, ordinary files only.
uint16_t HostPlatform::FindFirst(ByteView pattern, uint16_t, FindState& state) {
  state.handle = 0;
  DosSearch search;
  for (uint16_t i = 0; i < pattern.length; ++i)
    if (pattern.data[i] == 0) pattern.length = i;  // DOS paths end at a NUL
  if (!StartDosSearch(pattern, search)) return kDosPathNotFound;
  // DOS finds a device name in every directory that exists, which is how
  // scripts test for a directory: DIR\NUL.
  std::string device;
  if (DosDeviceHostPath(pattern, device)) {
    uint16_t start = 0;
    for (uint16_t i = 0; i < pattern.length; ++i)
      if (pattern.data[i] == '\\' || pattern.data[i] == '/' || pattern.data[i] == ':')
        start = i + 1;
    state.name.Assign(pattern.data + start, pattern.length - start);
    return kDosOk;
  }
  if (!StepToRegularFile(search, state)) return kDosNoMoreFiles;
  if (search.next < search.entries.size()) {
    if (++lastSearch == 0) ++lastSearch;
    state.handle = lastSearch;
    searches[lastSearch] = std::move(search);
  }
  return kDosOk;
}

uint16_t HostPlatform::FindNext(FindState& state) {
  auto it = searches.find(state.handle);
  if (it != searches.end() && StepToRegularFile(it->second, state)) return kDosOk;
  FindClose(state);
  return kDosNoMoreFiles;
}

void HostPlatform::FindClose(FindState& state) {
  if (state.handle != 0) searches.erase(state.handle);
  state.handle = 0;
}

// The core expands only ForFiles' masks.
bool HostPlatform::FullPath(ByteView path, CountedString<255>& result) {
  std::string full = HostPatternPath(path);
  if (full.empty() || full.size() > 255) return false;
  result.Assign(reinterpret_cast<const uint8_t*>(full.data()), full.size());
  return true;
}

// The core's append steps, spared when the file is known to be as batrun
// left it after appending to it last; a tail they found without a mark is
// known from then on.
BATRUN_HOT bool HostPlatform::PrepareAppend(uint16_t handle, uint32_t& end) {
  if (tails.KnownTailWithoutMark(handle, end)) return true;
  if (!CorePrepareAppend(handle, end)) return false;
  tails.TailCheckedWithoutMark(handle, end);
  return true;
}

// Appending without reading the tail again (append_tails.cpp): what is
// known of the files OpenFile opened, and of the files batrun appended to
// last. The host's WriteFile, CloseFile and OpenFile consult it; its
// PrepareAppend answers from it, and feeds it what the core's steps found.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos_platform.h"

struct AppendTails {
  // A file OpenFile opened, as fstat found it then, and
  // while its last 128 bytes are known to hold no end-of-file mark, where
  // its end is. Slots, reused; a free one has handle 0.
  struct OpenedFile {
    uint16_t handle = 0;
    struct stat info = {};
    bool tailKnown = false;
    off_t end = 0;
    bool positioned = true;  // the descriptor's offset is `end` (else writes go by pwrite)
    std::string name;        // the DOS name it was opened by as written, if it was
    std::string path;        // the host path of that name
    int keptSlot = -1;       // the knownTails slot whose kept descriptor it is
  };
  std::vector<OpenedFile> openedFiles;
  // Files batrun appended to last, as fstat found each after its writes,
  // with no end-of-file mark in their last 128 bytes: one that a stat shows
  // exactly so again needs no read of its tail. A file opened by its name as
  // written stays open for the next append by that name, for as long as a
  // stat of its path shows that opening it again would give this same file,
  // unchanged. Slots, reused.
  struct KnownTail {
    bool used = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified = {};
    struct timespec changed = {};
    std::string name;
    std::string path;
    int fd = -1;        // kept open, or -1
    bool lent = false;  // its descriptor is open as a handle now
    uint32_t age = 0;
  };
  std::vector<KnownTail> knownTails;
  uint32_t tailAge = 0;
  OpenedFile* OpenedFileOf(uint16_t handle);
  OpenedFile& NewOpenedFile(uint16_t handle, const struct stat& info);
  // The descriptor kept for `name`, given a new handle in `handles`, when
  // its path still names that same file as batrun left it.
  bool ReopenKeptFile(ByteView name, std::vector<int>& handles, DosResult& result);
  // At close: keeps what is known of the file's tail; true when `fd` stays open.
  bool RememberTail(OpenedFile& file, int fd);
  // Every known tail dropped, kept descriptors closed.
  void Forget();
  // `fd` is the handle's descriptor, or -1.
  void LeaveKnownTail(uint16_t handle, int fd);
  // Writes at the known end; false when the caller is to write as usual.
  bool AppendAtKnownEnd(int fd, OpenedFile& file, const uint8_t* bytes, uint16_t count,
                        DosResult& result);
  // True when the last 128 bytes of the file `handle` opened are known to
  // hold no end-of-file mark (it is as batrun left it): it ends at `end`.
  bool KnownTailWithoutMark(uint16_t handle, uint32_t& end);
  // The core's steps found no mark there: the position is at the end, `size`.
  void TailCheckedWithoutMark(uint16_t handle, uint32_t size);

  AppendTails() = default;
  AppendTails(const AppendTails&) = delete;
  AppendTails& operator=(const AppendTails&) = delete;
  ~AppendTails() { Forget(); }

 private:
  int keepDescriptorsBelow = -1;  // -1 until the limit is asked
  dev_t localDevice = 0;          // the last device found to be of this machine
  bool localDeviceKnown = false;
  bool MayKeepDescriptor(int fd, dev_t device);
  void DropKnownTail(KnownTail& tail);
};

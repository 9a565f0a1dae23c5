// What the core tells a platform that keeps answers of its own, and what it
// asks of one, beyond the DOS services: hints only, tossed over the seam. A
// platform that takes none (DOS, the test double) leaves DosPlatform::hints
// null, and the core then does all the work itself, as on DOS.
#pragma once

#include <cstdint>

#include "platform/dos_platform.h"

struct PlatformHints {
  // Appending to a disk file just opened: true when the platform knows,
  // without reading, that its last 128 bytes hold no end-of-file mark (the
  // file is exactly as batrun left it after appending to it last); writing
  // then goes on at its end.
  virtual bool KnownTailWithoutMark(uint16_t handle) = 0;
  // The core read the last bytes of `handle` and found no mark; the position
  // is at the end, `size`.
  virtual void TailCheckedWithoutMark(uint16_t handle, uint32_t size) = 0;
  // Run's path search (commands/path_search.h) asks the same names at every
  // Run. A platform that can tell that the same search would find the same
  // now (nothing its answers rested on has changed, and the file it found
  // answers as it did) gives that result, empty when it found nothing, and
  // true. Otherwise the core searches and reports what it found with
  // PathSearchMade.
  virtual bool RecallPathSearch(ByteView fileName, ByteView directoryList,
                                uint16_t requiredAttributes, ByteView& result) = 0;
  virtual void PathSearchMade(ByteView fileName, ByteView directoryList,
                              uint16_t requiredAttributes, ByteView result) = 0;
  // The master block is about to be edited: SetMasterVariable, the one place
  // that edits it, says so first. A platform that keeps what it built from
  // the block (a child's environment) knows then that it may be stale.
  virtual void MasterBlockEdited() = 0;
  // Whether a program Execute starts, or the resident interpreter, runs in
  // this program's memory and so may edit the master block. Without hints
  // they may, as on DOS.
  virtual bool ProgramsShareMemory() = 0;

 protected:
  ~PlatformHints() = default;
};

// The platform's hints; null where it takes none.
inline PlatformHints* Hints() {
  return Dos().hints;
}

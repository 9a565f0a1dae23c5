// DOS paths on the host's file system: how every file service of the host
// platform turns a DOS path into a host path (device names are mapped first,
// by dos_devices.h).
//
// - A path ends at its first NUL, as DOS's zero-terminated paths do; blanks
//   in front of it are dropped.
// - `\` and `/` both separate components.
// - A drive prefix `X:` stands for the directory BATRUN_DRIVE_X names, or for
//   `/` when that variable is unset or names no directory. `X:name` without a
//   separator after the colon is relative: to the current directory when that
//   lies on the drive, else to the drive's root.
// - `.` and `..` are resolved by name, before the host sees the path; `..`
//   never climbs above the drive's root.
// - A component that does not exist as written is looked up without regard
//   to case (ASCII letters); the first match in name order is taken. What
//   does not exist at all is kept as written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/directory_names.h"
#include "runtime/counted_string.h"

// The absolute host path a DOS path names, each existing component as it
// stands on disk. Empty when the path is empty.
std::string HostPath(ByteView dosPath);
// The host path of a DOS path that needs no resolving when it is on disk as
// written: no drive, no "." or "..", no separator at the end. Relative
// paths stay relative. When the host finds a file there, it is the one
// HostPath names; when it finds none, HostPath decides. False for other
// paths.
bool HostPathAsWritten(ByteView dosPath, std::string& path);
// The same; `mayExist` is false when the path is known not to be on disk.
std::string HostPath(ByteView dosPath, bool* mayExist);
// What a query's answer rested on: the kept listing that gave it (empty
// when the disk was asked), and whether the path was relative to the
// current directory.
struct PathAnswerBasis {
  KeptListingHandle listing;
  bool relative = false;
};
// The same for a query of what is on disk: false when the path is known not
// to be there (`path` then holds nothing of use), else its host path in
// `path`, whose storage is reused. `regular`: a kept listing that still
// describes the directory has it as a regular file (not a link).
bool HostPathIfItMayExist(ByteView dosPath, std::string& path, bool& regular,
                          PathAnswerBasis& basis);
// The current directory's name as relative paths are resolved against in
// this round: empty for the root, "." when it cannot be read.
std::string_view CurrentDirectoryName();
// This process changed its current directory (batrun never does; a test
// may): the name is read again.
void NoteCurrentDirectoryChanged();
// HostPath of a search pattern. A last name with wildcards is kept as
// written: the search matches it without regard to case anyway, so only the
// directories before it are resolved (no directory read for the name).
std::string HostPatternPath(ByteView dosPattern);

// Whether a file name matches a DOS wildcard pattern, without regard to case.
// Name and pattern are split at their last dot into a base and an extension
// (a name without a dot has an empty extension); each part of the pattern
// must match the same part of the name:
// - `?` matches one character, or nothing at the end of a part (so `A?.TXT`
//   finds A.TXT as on DOS);
// - `*` matches any run of characters within its part; what follows it in
//   the part must still match (DOS ignored it; on long names it is kept);
// - a pattern without a dot matches only names without one, and `*.*`
//   matches every name.
bool MatchesDosPattern(std::string_view pattern, std::string_view name);

// One find-first/find-next sequence: the directory searched and the matching
// names taken when the search began, in name order, each with the type the
// directory read gave it (DT_UNKNOWN when none was read); `next` is the
// index of the name to try next. The names lie one after another in `names`,
// so a large directory's listing is one block, not a string a name.
struct DosSearch {
  struct Entry {
    uint32_t at;  // in `names`
    uint16_t length;
    unsigned char type;
  };
  std::string directory;
  std::string names;
  std::vector<Entry> entries;
  size_t next = 0;
  ListingMark listing;  // the directory as the entries were read

  std::string_view Name(const Entry& entry) const {
    return std::string_view(names).substr(entry.at, entry.length);
  }
  void Add(std::string_view name, unsigned char type) {
    entries.push_back(
        {static_cast<uint32_t>(names.size()), static_cast<uint16_t>(name.size()), type});
    names += name;
  }
};

// Starts a search for a DOS pattern (directories, then a name that may hold
// wildcards). Only names that do not start with "." are taken. Returns false
// when the directory cannot be read (it does not exist, or the path is longer
// than the host allows).
bool StartDosSearch(ByteView dosPattern, DosSearch& search);

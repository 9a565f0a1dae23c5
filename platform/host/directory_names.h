// The names of a directory, looked up without regard to case. A path search
// asks the same large directories (those of PATH) for names that are not
// there at every Run; reading such a directory anew each time would cost far
// more than starting the program. Listings are therefore kept while the
// directory is unchanged.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

// The entry of `directory` equal to `name` without regard to ASCII case, the
// first in name order when several are ("." and ".." never). False when
// there is none or the directory cannot be read. `isDirectory`, when given,
// tells whether `directory` exists as a directory.
bool FindNameIgnoringCase(const std::string& directory, std::string_view name, std::string& found,
                          bool* isDirectory = nullptr);

enum class NameLookup {
  NotADirectory,  // `directory` is not there as a directory
  Unknown,        // it changed too recently to keep its listing: ask the disk
  Absent,         // no entry of that name in any case
  Present,        // `found` holds the entry: the name as written when it is
                  // there so, else the first in name order without regard to case
};

// Answers from the kept listing when it is fresh, reading and keeping one
// when the directory has settled; never reads a directory it cannot keep.
// `type`, when given, gets a present entry's type as the listing read it
// (DT_REG, DT_DIR, DT_LNK, ...; DT_UNKNOWN where the directory did not say).
NameLookup LookUpName(const std::string& directory, std::string_view name, std::string& found,
                      unsigned char* type = nullptr);

// The entries of `directory` equal to `name` without regard to case, from
// the kept listing: Present with the only one in `found`, or Absent. Unknown
// when the listing cannot be kept or several entries match (the caller then
// reads the directory itself).
NameLookup LookUpOnlyMatch(const std::string& directory, std::string_view name, std::string& found);

// One kept listing as it was read: what a lookup answered from it holds
// while StillFresh says so.
struct KeptListingHandle {
  void* listing = nullptr;
  uint64_t generation = 0;
  uint64_t drops = 0;
};

// The kept listing of `directory`, fresh or not; an empty handle when none is.
KeptListingHandle KeptListing(const std::string& directory);

// Whether that listing is still kept, unread since, and still describes its
// directory (a stat once a round at most, as for every lookup).
bool StillFresh(const KeptListingHandle& handle);

// The watch that stands for that listing's freshness now, or 0 when it is
// stale or not watched. While that watch holds (WatchHolds), the listing
// describes its directory and its path names the directory it named.
uint64_t ListingWatch(const KeptListingHandle& handle);

// A number that stays the same while every answer taken from a watched
// listing still holds: no listing read again or dropped, no watch ended.
// Notices are read once a round.
uint64_t ListingsEpoch();

// The current round's number.
unsigned DirectoryRound();

// Whether a listing of `directory` is kept, fresh or not (LookUpName then
// tells which).
bool ListingKept(const std::string& directory);

// A new round: what the directories' stats said is asked again. The host
// starts one at every instruction and after whatever changed a directory.
extern unsigned CurrentDirectoryRound;
inline void StartDirectoryRound() {
  if (++CurrentDirectoryRound == 0) ++CurrentDirectoryRound;
}

// The script itself changes directories only through the programs it runs
// and the files it creates: after each, the host says so here (this also
// starts a new round).
void NoteDirectoryChange();

// What a search saw of its directory when it read the names, to tell at
// each later step whether that listing still describes the directory.
struct ListingMark {
  struct stat info;      // the directory's, taken before its names were read
  bool holds = false;    // the directory had settled then, and no change was seen since
  unsigned changes = 0;  // NoteDirectoryChange's count then
  int64_t checked = 0;   // when it was last found unchanged (monotonic, nanoseconds)
};

// Marks a listing about to be read from the open directory `fd`.
void MarkListing(int fd, ListingMark& mark);

// Whether the directory's entries are still those of the listing: no change
// the script made since, and the directory's times as they were (asked at
// most once every 4 ms). Once false, always false for that listing. A
// listing of a directory changed so recently that a further change could
// leave its times as they are (within 100 ms, or two seconds on a file
// system that keeps whole seconds) never holds.
bool ListingHolds(const std::string& directory, ListingMark& mark);

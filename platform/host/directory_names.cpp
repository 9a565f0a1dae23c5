#include "platform/host/directory_names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <unordered_map>
#include <unordered_set>

#include "platform/host/directory_watches.h"
#include "runtime/hot_path.h"

namespace {

// A listing is kept only when the directory's last change is this many
// seconds old: a change within the same tick of a coarse file-system clock
// would otherwise leave the time unchanged and the listing stale.
constexpr time_t kSettledSeconds = 2;
constexpr size_t kMaxListings = 64;
// A search's directory is asked again at most this often (nanoseconds): once
// a tick of a 250 Hz kernel clock, which is also how finely most file systems
// date a change.
constexpr int64_t kRecheckNanoseconds = 4'000'000;
// A kept listing is watched once a stat has found it fresh in this many
// rounds: starting a watch costs a few calls a directory on its path, more
// than a script that runs a program or two would save.
constexpr unsigned kFreshChecksBeforeWatching = 3;

std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  return folded;
}

struct Listing {
  dev_t device;
  ino_t inode;
  struct timespec changed;                               // st_mtim
  struct timespec attribute;                             // st_ctim
  std::unordered_map<std::string, std::string> names;    // folded -> first in name order
  std::unordered_map<std::string, unsigned char> exact;  // every name as it stands: its type
  std::unordered_set<std::string> several;  // folded names that more than one entry has
  unsigned checked = 0;                     // the round in which `info` was found fresh
  struct stat info = {};
  uint64_t generation = 0;            // a new number at every read
  const std::string* path = nullptr;  // its key in `listings`
  uint64_t watch = 0;                 // StartWatching's number; 0 while none
  unsigned freshChecks = 0;           // rounds a stat found it fresh, since read or watched
};

// The changes the script made (NoteDirectoryChange).
unsigned changesMade = 0;

std::unordered_map<std::string, Listing> listings;

// Numbers the reads of kept listings, and counts the listings dropped: a
// KeptListingHandle names a listing of one read while no listing was dropped.
uint64_t reads = 0;
uint64_t drops = 0;

int64_t Nanoseconds(const struct timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

bool Same(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool Read(const std::string& directory, Listing& listing) {
  DIR* stream = opendir(directory.c_str());
  if (stream == nullptr) return false;
  listing.names.clear();
  listing.exact.clear();
  listing.several.clear();
  while (const dirent* entry = readdir(stream)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    listing.exact.emplace(name, entry->d_type);
    auto [at, added] = listing.names.try_emplace(Folded(name), name);
    if (added) continue;
    listing.several.insert(at->first);
    if (name < at->second) at->second = name;
  }
  closedir(stream);
  return true;
}

bool Answer(const Listing& listing, std::string_view name, std::string& found) {
  auto at = listing.names.find(Folded(name));
  if (at == listing.names.end()) return false;
  found = at->second;
  return true;
}

// The same directory, unchanged: a name added, removed or renamed in it
// changes its times.
bool SameState(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && Same(a.st_mtim, b.st_mtim) &&
         Same(a.st_ctim, b.st_ctim);
}

bool Fresh(const Listing& listing, const struct stat& info) {
  return listing.device == info.st_dev && listing.inode == info.st_ino &&
         Same(listing.changed, info.st_mtim) && Same(listing.attribute, info.st_ctim);
}

bool Settled(const struct stat& info) {
  time_t now = time(nullptr);
  return info.st_mtim.tv_sec + kSettledSeconds < now && info.st_ctim.tv_sec + kSettledSeconds < now;
}

// Whether a change made from now on is sure to give the directory other
// times than `info` has. Times with a fraction of a second come from a fine
// clock (steps of 10 ms at most): 100 ms past them, a later change falls in
// a later step. Whole seconds may be steps of two seconds (kSettledSeconds).
bool LaterChangesShow(const struct stat& info) {
  if (info.st_mtim.tv_nsec == 0 && info.st_ctim.tv_nsec == 0) return Settled(info);
  constexpr int64_t kFineStep = 100'000'000;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  int64_t past = Nanoseconds(now) - kFineStep;
  return Nanoseconds(info.st_mtim) < past && Nanoseconds(info.st_ctim) < past;
}

int64_t MonotonicNanoseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return Nanoseconds(now);
}

void DropWatches() {
  for (auto& [directory, listing] : listings) StopWatching(listing.watch);
}

// Whether the kept listing is known fresh in this round: found so by a stat
// already, or watched with nothing reported since.
bool KnownFresh(Listing& listing) {
  if (listing.checked == CurrentDirectoryRound) return true;
  if (!WatchHolds(listing.watch, CurrentDirectoryRound)) return false;
  listing.checked = CurrentDirectoryRound;
  return true;
}

// A stat found the listing fresh in this round; a listing that keeps being
// found so is watched instead (again, once a watch has ended).
void FoundFresh(Listing& listing, const struct stat& info) {
  listing.checked = CurrentDirectoryRound;
  listing.info = info;
  if (listing.watch != 0) {
    StopWatching(listing.watch);
    listing.watch = 0;
    listing.freshChecks = 0;
  }
  if (++listing.freshChecks == kFreshChecksBeforeWatching)
    listing.watch = StartWatching(*listing.path, info, listing.exact.empty());
}

// The stat of a directory: this round's, when its kept listing was found
// fresh in it.
bool DirectoryInfo(const std::string& directory, struct stat& info) {
  auto kept = listings.find(directory);
  if (kept != listings.end() && KnownFresh(kept->second)) {
    info = kept->second.info;
    return true;
  }
  if (stat(directory.c_str(), &info) != 0) return false;
  if (kept != listings.end() && Fresh(kept->second, info)) FoundFresh(kept->second, info);
  return true;
}

// The listing of `directory` (stat'ed as `info`): the one kept when it is
// still fresh, else read anew and kept when the directory has settled.
// nullptr when the directory cannot be read, or when `readUnsettled` is false
// and it would have to be read without being kept.
const Listing* ListingOf(const std::string& directory, const struct stat& info,
                         bool readUnsettled) {
  auto kept = listings.find(directory);
  if (kept != listings.end() && Fresh(kept->second, info)) return &kept->second;
  bool settled = LaterChangesShow(info);
  if (!settled && !readUnsettled) return nullptr;
  static Listing unsettled;
  Listing listing;
  listing.device = info.st_dev;
  listing.inode = info.st_ino;
  listing.changed = info.st_mtim;
  listing.attribute = info.st_ctim;
  listing.checked = CurrentDirectoryRound;
  listing.info = info;
  if (!Read(directory, listing)) return nullptr;
  if (!settled) {
    if (kept != listings.end()) {
      StopWatching(kept->second.watch);
      listings.erase(kept);
      ++drops;
    }
    unsettled = std::move(listing);
    return &unsettled;
  }
  if (listings.size() >= kMaxListings) {
    DropWatches();
    listings.clear();
    ++drops;
  }
  auto at = listings.try_emplace(directory).first;
  Listing& stored = at->second;
  StopWatching(stored.watch);
  stored = std::move(listing);
  stored.generation = ++reads;
  stored.path = &at->first;
  return &stored;
}

}  // namespace

bool FindNameIgnoringCase(const std::string& directory, std::string_view name, std::string& found,
                          bool* isDirectory) {
  struct stat info;
  bool directoryThere = DirectoryInfo(directory, info) && S_ISDIR(info.st_mode);
  if (isDirectory != nullptr) *isDirectory = directoryThere;
  if (!directoryThere) return false;
  const Listing* listing = ListingOf(directory, info, true);
  return listing != nullptr && Answer(*listing, name, found);
}

NameLookup LookUpName(const std::string& directory, std::string_view name, std::string& found,
                      unsigned char* type) {
  // A listing already found fresh in this round answers without more ado:
  // a search asks the same directories for many names.
  const Listing* listing = nullptr;
  auto kept = listings.find(directory);
  if (kept != listings.end() && kept->second.checked == CurrentDirectoryRound) {
    listing = &kept->second;
  } else {
    struct stat info;
    if (!DirectoryInfo(directory, info) || !S_ISDIR(info.st_mode)) return NameLookup::NotADirectory;
    listing = ListingOf(directory, info, false);
    if (listing == nullptr) return NameLookup::Unknown;
  }
  auto entry = listing->exact.find(std::string(name));
  if (entry != listing->exact.end()) {
    found = name;
  } else {
    if (!Answer(*listing, name, found)) return NameLookup::Absent;
    entry = listing->exact.find(found);
  }
  if (type != nullptr)
    *type = entry != listing->exact.end() ? entry->second : static_cast<unsigned char>(DT_UNKNOWN);
  return NameLookup::Present;
}

NameLookup LookUpOnlyMatch(const std::string& directory, std::string_view name,
                           std::string& found) {
  struct stat info;
  if (!DirectoryInfo(directory, info) || !S_ISDIR(info.st_mode)) return NameLookup::NotADirectory;
  const Listing* listing = ListingOf(directory, info, false);
  if (listing == nullptr) return NameLookup::Unknown;
  std::string folded = Folded(name);
  auto at = listing->names.find(folded);
  if (at == listing->names.end()) return NameLookup::Absent;
  if (listing->several.count(folded) != 0) return NameLookup::Unknown;
  found = at->second;
  return NameLookup::Present;
}

KeptListingHandle KeptListing(const std::string& directory) {
  auto kept = listings.find(directory);
  if (kept == listings.end()) return {};
  return KeptListingHandle{&kept->second, kept->second.generation, drops};
}

bool StillFresh(const KeptListingHandle& handle) {
  if (handle.listing == nullptr || handle.drops != drops) return false;
  Listing& listing = *static_cast<Listing*>(handle.listing);
  if (listing.generation != handle.generation) return false;
  if (KnownFresh(listing)) return true;
  struct stat info;
  if (stat(listing.path->c_str(), &info) != 0 || !Fresh(listing, info)) return false;
  FoundFresh(listing, info);
  return true;
}

uint64_t ListingWatch(const KeptListingHandle& handle) {
  if (handle.listing == nullptr || handle.drops != drops) return 0;
  const Listing& listing = *static_cast<const Listing*>(handle.listing);
  if (listing.generation != handle.generation) return 0;
  return WatchHolds(listing.watch, CurrentDirectoryRound) ? listing.watch : 0;
}

uint64_t ListingsEpoch() {
  return reads + drops + WatchEnds(CurrentDirectoryRound);
}

// Directories are stat'ed once a round (one instruction), however many
// names a search asks them for.
unsigned CurrentDirectoryRound = 1;

unsigned DirectoryRound() {
  return CurrentDirectoryRound;
}

bool ListingKept(const std::string& directory) {
  return listings.count(directory) != 0;
}

void NoteDirectoryChange() {
  ++changesMade;
  StartDirectoryRound();
}

void MarkListing(int fd, ListingMark& mark) {
  mark.checked = MonotonicNanoseconds();
  mark.changes = changesMade;
  mark.holds = fstat(fd, &mark.info) == 0 && LaterChangesShow(mark.info);
}

bool ListingHolds(const std::string& directory, ListingMark& mark) {
  if (!mark.holds) return false;
  if (mark.changes != changesMade) return mark.holds = false;
  int64_t now = MonotonicNanoseconds();
  if (now - mark.checked < kRecheckNanoseconds) return true;
  struct stat info;
  if (stat(directory.c_str(), &info) != 0 || !SameState(info, mark.info)) return mark.holds = false;
  mark.checked = now;
  return true;
}

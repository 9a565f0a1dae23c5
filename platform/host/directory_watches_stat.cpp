// Watches without change notices, from POSIX calls alone: a watch keeps the
// stat its directory had when it started, and holds while a stat of the
// path (links followed) once a round still finds the same directory with
// the same times. A name added, removed or renamed in the directory
// changes its times; the path naming another directory (a link changed, a
// directory on the way renamed, something mounted over it) changes the
// device or inode. Listings are kept only once settled (directory_names),
// so a later change cannot leave the times as they were.
//
// This costs one stat a watched directory a round where change notices cost
// none, but it has no mechanism of one host's kernel in it: it is what a
// port starts from.
#include <sys/stat.h>

#include <unordered_map>

#include "platform/host/directory_watches.h"

namespace {

struct Watch {
  std::string directory;
  struct stat expected;
  unsigned checked = 0;  // the round of the last stat that found it unchanged
  bool holds = true;
};

struct Watches {
  uint64_t count = 0;
  uint64_t ends = 0;
  unsigned swept = 0;  // the round in which every watch was checked
  std::unordered_map<uint64_t, Watch> all;
};

Watches watches;

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool SameState(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && SameTime(a.st_mtim, b.st_mtim) &&
         SameTime(a.st_ctim, b.st_ctim);
}

void End(Watch& watch) {
  if (!watch.holds) return;
  watch.holds = false;
  ++watches.ends;
}

bool Check(Watch& watch, unsigned round) {
  if (!watch.holds || watch.checked == round) return watch.holds;
  struct stat now;
  if (stat(watch.directory.c_str(), &now) != 0 || !SameState(now, watch.expected))
    End(watch);
  else
    watch.checked = round;
  return watch.holds;
}

}  // namespace

uint64_t StartWatching(const std::string& directory, const struct stat& expected, bool) {
  if (directory.empty() || directory[0] != '/') return 0;
  uint64_t number = ++watches.count;
  watches.all.emplace(number, Watch{directory, expected});
  return number;
}

bool WatchHolds(uint64_t watch, unsigned round) {
  auto found = watches.all.find(watch);
  return found != watches.all.end() && Check(found->second, round);
}

void StopWatching(uint64_t watch) {
  auto found = watches.all.find(watch);
  if (found == watches.all.end()) return;
  End(found->second);
  watches.all.erase(found);
}

uint64_t WatchEnds(unsigned round) {
  if (watches.swept != round) {
    watches.swept = round;
    for (auto& [number, watch] : watches.all) Check(watch, round);
  }
  return watches.ends;
}

// Watches that tell, with one check a round, that kept listings still
// describe their directories: a path search consults a dozen of them at
// every Run, and a stat of each costs more than the search itself.
//
// A watched directory's meaning rests on every directory its path goes
// through (links followed): the name of each step in its parent, and the
// names of the directory itself. The host's change notices report a name
// added, removed or renamed in any of them and a change to one of them,
// whoever made it; the mount table's notice reports a mount or unmount
// anywhere. Any such notice, or a lost one, ends the watch, and the
// listing is stat'ed again as without one. Only local file systems whose
// changes all pass through this kernel are watched.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

// Starts watching the absolute path `directory`; its current stat must then
// still be `expected` (device, inode, times), or no watch is kept. Zero
// when it cannot be watched, else the watch's number. `empty`: the
// directory holds no names (it can then be removed and another made in its
// place, which only its parent reports).
uint64_t StartWatching(const std::string& directory, const struct stat& expected, bool empty);

// Whether nothing reported since the watch started can have changed the
// directory or what its path names. The notices are read once a `round`.
bool WatchHolds(uint64_t watch, unsigned round);

// The watch is no longer needed.
void StopWatching(uint64_t watch);

// How many watches have stopped holding or been stopped so far, with the
// notices read once a `round`: while the count stays, every watch that held
// still holds.
uint64_t WatchEnds(unsigned round);

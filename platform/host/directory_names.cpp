#include "platform/host/directory_names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <unordered_map>

namespace {

// A listing is kept only when the directory's last change is this many
// seconds old: a change within the same tick of a coarse file-system clock
// would otherwise leave the time unchanged and the listing stale.
constexpr time_t kSettledSeconds = 2;
constexpr size_t kMaxListings = 64;

std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  return folded;
}

struct Listing {
  dev_t device;
  ino_t inode;
  struct timespec changed;                             // st_mtim
  struct timespec attribute;                           // st_ctim
  std::unordered_map<std::string, std::string> names;  // folded -> first in name order
};

std::unordered_map<std::string, Listing> listings;

bool Same(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool Read(const std::string& directory, Listing& listing) {
  DIR* stream = opendir(directory.c_str());
  if (stream == nullptr) return false;
  listing.names.clear();
  while (const dirent* entry = readdir(stream)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    auto [at, added] = listing.names.try_emplace(Folded(name), name);
    if (!added && name < at->second) at->second = name;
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

}  // namespace

bool FindNameIgnoringCase(const std::string& directory, std::string_view name, std::string& found,
                          bool* isDirectory) {
  struct stat info;
  bool directoryThere = stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  if (isDirectory != nullptr) *isDirectory = directoryThere;
  if (!directoryThere) return false;
  auto kept = listings.find(directory);
  if (kept != listings.end() && kept->second.device == info.st_dev &&
      kept->second.inode == info.st_ino && Same(kept->second.changed, info.st_mtim) &&
      Same(kept->second.attribute, info.st_ctim))
    return Answer(kept->second, name, found);

  Listing listing{info.st_dev, info.st_ino, info.st_mtim, info.st_ctim, {}};
  if (!Read(directory, listing)) return false;
  bool settled = info.st_mtim.tv_sec + kSettledSeconds < time(nullptr) &&
                 info.st_ctim.tv_sec + kSettledSeconds < time(nullptr);
  bool result = Answer(listing, name, found);
  if (settled) {
    if (listings.size() >= kMaxListings) listings.clear();
    listings[directory] = std::move(listing);
  } else if (kept != listings.end()) {
    listings.erase(kept);
  }
  return result;
}

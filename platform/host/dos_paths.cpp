#include "platform/host/dos_paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/host/directory_names.h"
#include "platform/host/directory_watches.h"

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

char FoldCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// A DOS path is a zero-terminated string: a NUL ends it.
// The path as text: up to its first NUL, without the blanks in front of it.
// Redirection hands names over with their leading blanks ("Echo hi > out.txt"),
// and a user means out.txt, not a file whose name starts with a blank.
std::string_view DosText(ByteView path) {
  std::string_view text(reinterpret_cast<const char*>(path.data), path.length);
  text = text.substr(0, text.find('\0'));
  size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

bool HasDrivePrefix(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

std::vector<std::string> SplitComponents(std::string_view path) {
  std::vector<std::string> components;
  size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && IsSeparator(path[i])) ++i;
    size_t start = i;
    while (i < path.size() && !IsSeparator(path[i])) ++i;
    if (i > start) components.emplace_back(path.substr(start, i - start));
  }
  return components;
}

// Components that start with "." stand for a current directory whose name
// cannot be read (removed while we run, or longer than the host's limit):
// the path stays relative to it, so it keeps meaning that directory.
constexpr const char* kUnnamedCurrent = ".";

bool IsRelativeToCurrent(const std::vector<std::string>& components) {
  return !components.empty() && components[0] == kUnnamedCurrent;
}

std::string JoinComponents(const std::vector<std::string>& components) {
  if (components.empty()) return "/";
  std::string path;
  for (const std::string& component : components) {
    if (!path.empty() || component != kUnnamedCurrent) path += '/';
    path += component;
  }
  return path;
}

std::vector<std::string> CurrentDirectory() {
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) == nullptr) return {kUnnamedCurrent};
  return SplitComponents(buffer);
}

// The directory drive `letter` stands for, canonical, as components.
std::vector<std::string> DriveRoot(char letter) {
  std::string variable = "BATRUN_DRIVE_";
  variable += static_cast<char>(letter >= 'a' ? letter - ('a' - 'A') : letter);
  const char* setting = std::getenv(variable.c_str());
  if (setting == nullptr || *setting == '\0') return {};
  char resolved[PATH_MAX];
  struct stat info;
  if (realpath(setting, resolved) == nullptr || stat(resolved, &info) != 0 ||
      !S_ISDIR(info.st_mode))
    return {};
  return SplitComponents(resolved);
}

bool StartsWith(const std::vector<std::string>& path, const std::vector<std::string>& prefix) {
  return path.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

bool MatchPart(std::string_view pattern, std::string_view name) {
  if (pattern == "*") return true;  // "*.*" and the like: every name
  if (pattern.find_first_of("*?") == std::string_view::npos)
    return EqualIgnoringCase(pattern, name);
  // next[j]: pattern[i..] matches name[j..], computed from the back. The two
  // rows fit on the stack for every name a host directory holds.
  constexpr size_t kShortRow = 256;
  char shortRows[2 * kShortRow];
  std::vector<char> longRows;
  size_t row = name.size() + 1;
  char* next = shortRows;
  if (row > kShortRow) {
    longRows.resize(2 * row);
    next = longRows.data();
  }
  char* here = next + row;
  std::fill(next, next + row, 0);
  next[name.size()] = 1;
  for (size_t i = pattern.size(); i-- > 0;) {
    char p = pattern[i];
    for (size_t j = row; j-- > 0;) {
      bool atEnd = j == name.size();
      if (p == '*')
        here[j] = next[j] || (!atEnd && here[j + 1]);
      else if (p == '?')
        here[j] = atEnd ? next[j] : next[j + 1];
      else
        here[j] = !atEnd && FoldCase(p) == FoldCase(name[j]) && next[j + 1];
    }
    std::swap(next, here);
  }
  return next[0] != 0;
}

void SplitAtLastDot(std::string_view text, std::string_view& base, std::string_view& extension) {
  size_t dot = text.rfind('.');
  if (dot == std::string_view::npos) {
    base = text;
    extension = {};
  } else {
    base = text.substr(0, dot);
    extension = text.substr(dot + 1);
  }
}

std::string Within(const std::string& directory, const std::string& name) {
  std::string joined = directory;
  if (joined != "/") joined += '/';
  joined += name;
  return joined;
}

// Appends the components written to `result` (an absolute host directory, or
// empty for the root), a "/" before each. False when one is "." or "..":
// those are resolved by the walk.
bool AppendLexically(std::string_view path, std::string& result) {
  size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && IsSeparator(path[i])) ++i;
    size_t start = i;
    while (i < path.size() && !IsSeparator(path[i])) ++i;
    std::string_view component = path.substr(start, i - start);
    if (component.empty()) break;
    if (component == "." || component == "..") return false;
    result += '/';
    result += component;
  }
  if (result.empty()) result.push_back('/');
  return true;
}

// Whether `directory`, which has no kept listing, is known not to be there
// from the nearest directory above it that has one: "bin/usr/bin" cannot be
// when the listing of "bin" has no "usr". So a command with a path, which
// the search joins to every PATH entry, costs no stat of the directories
// that do not exist below them. `answered` is that listing.
bool AbsentBelowKeptListing(const std::string& directory, KeptListingHandle& answered) {
  if (ListingKept(directory)) return false;
  size_t end = directory.size();
  while (end > 1) {
    size_t slash = directory.rfind('/', end - 1);
    if (slash == std::string::npos) return false;
    std::string parent = slash == 0 ? "/" : directory.substr(0, slash);
    if (ListingKept(parent)) {
      size_t next = directory.find('/', slash + 1);
      std::string component = directory.substr(slash + 1, next - (slash + 1));
      std::string found;
      if (LookUpName(parent, component, found) != NameLookup::Absent) return false;
      answered = KeptListing(parent);
      return true;
    }
    end = slash;
  }
  return false;
}

// The common cases answered with a stat or two instead of one per
// component. The directory that holds the path's last name is asked first:
// its kept listing tells at once whether that name is there, in which case
// (a path search asks for many names that are not). A directory changed too
// recently to keep its listing is left to lstat. When that directory is not
// there, the deepest one that is tells whether anything below it can be.
// False when the walk is needed; `exists` tells whether the result is on disk,
// `answered` names the kept listing the answer rests on, when one does, and
// `regular` whether that listing has the result as a regular file.
bool QuickHostPath(std::string& result, bool& exists, KeptListingHandle& answered, bool& regular) {
  exists = true;
  regular = false;
  if (result == "/") return true;
  size_t slash = result.rfind('/');
  if (slash == std::string::npos) return false;
  std::string directory = slash == 0 ? "/" : result.substr(0, slash);
  std::string name = result.substr(slash + 1);
  std::string found;
  struct stat info;
  if (AbsentBelowKeptListing(directory, answered)) {
    exists = false;
    return true;
  }
  unsigned char type = DT_UNKNOWN;
  switch (LookUpName(directory, name, found, &type)) {
    case NameLookup::Present:
      answered = KeptListing(directory);
      result = Within(directory, found);
      regular = type == DT_REG;
      return true;
    case NameLookup::Absent:
      exists = false;
      answered = KeptListing(directory);
      return true;
    case NameLookup::Unknown:
      if (lstat(result.c_str(), &info) == 0) return true;
      if (errno != ENOENT) return false;
      exists = FindNameIgnoringCase(directory, name, found);
      if (exists) result = Within(directory, found);
      return true;
    case NameLookup::NotADirectory: break;
  }
  while (directory != "/") {
    slash = directory.rfind('/');
    if (slash == std::string::npos) return false;  // "." itself: the walk decides
    std::string parent = slash == 0 ? "/" : directory.substr(0, slash);
    bool isDirectory = false;
    bool matched = FindNameIgnoringCase(parent, directory.substr(slash + 1), found, &isDirectory);
    if (isDirectory) {
      if (matched) return false;  // there in another case, or not a directory: walk
      exists = false;
      answered = KeptListing(parent);
      return true;
    }
    directory = parent;
  }
  return false;
}

// What QuickHostPath answered for a DOS path from one kept listing: the
// same while that listing still describes its directory and, for a relative
// path, the current directory has the name it had. A search asks the same few
// dozen paths at every Run, nearly all of them absent; this answers them
// without building and hashing their host paths again. Keyed by the path as
// written (after DosText): its host path is `base` and the names written.
// The answers and their texts lie in the order they were kept, which is the
// order the next search asks for them, in a table of open addressing.
struct QuickAnswer {
  size_t hash;     // of the path
  uint32_t texts;  // where the path, the base and the result start in QuickAnswers::texts
  uint32_t pathLength;
  uint32_t baseLength;  // CurrentDirectoryBase for a relative path; 0 for one from the root
  uint32_t resultLength;
  bool exists;
  bool regular;  // a regular file by the listing
  KeptListingHandle listing;
};

constexpr size_t kMaxQuickAnswers = 512;
constexpr size_t kQuickSlots = 2 * kMaxQuickAnswers;  // a power of two: never full
constexpr size_t kMaxQuickTexts = 64 * 1024;

struct QuickAnswers {
  std::vector<QuickAnswer> answers;
  std::string texts;
  std::vector<uint32_t> slots = std::vector<uint32_t>(kQuickSlots);  // answer + 1; 0 for none

  std::string_view Text(uint32_t at, uint32_t length) const {
    return std::string_view(texts).substr(at, length);
  }
  std::string_view Path(const QuickAnswer& answer) const {
    return Text(answer.texts, answer.pathLength);
  }
  std::string_view Base(const QuickAnswer& answer) const {
    return Text(answer.texts + answer.pathLength, answer.baseLength);
  }
  std::string_view Result(const QuickAnswer& answer) const {
    return Text(answer.texts + answer.pathLength + answer.baseLength, answer.resultLength);
  }
  // The slot that holds `path`, or the free one it would take.
  uint32_t& SlotOf(std::string_view path, size_t hash) {
    for (size_t i = hash & (kQuickSlots - 1);; i = (i + 1) & (kQuickSlots - 1)) {
      uint32_t& slot = slots[i];
      if (slot == 0) return slot;
      const QuickAnswer& answer = answers[slot - 1];
      if (answer.hash == hash && Path(answer) == path) return slot;
    }
  }
  void Clear() {
    answers.clear();
    texts.clear();
    std::fill(slots.begin(), slots.end(), 0);
  }
};

QuickAnswers quickAnswers;

size_t TextHash(std::string_view text) {
  return std::hash<std::string_view>{}(text);
}

void KeepQuickAnswer(std::string_view path, size_t hash, std::string_view base,
                     const std::string& result, bool exists, bool regular,
                     const KeptListingHandle& listing) {
  if (listing.listing == nullptr) return;
  size_t length = path.size() + base.size() + result.size();
  if (quickAnswers.answers.size() >= kMaxQuickAnswers ||
      quickAnswers.texts.size() + length > kMaxQuickTexts)
    quickAnswers.Clear();
  if (length > kMaxQuickTexts) return;
  QuickAnswer answer{hash,
                     static_cast<uint32_t>(quickAnswers.texts.size()),
                     static_cast<uint32_t>(path.size()),
                     static_cast<uint32_t>(base.size()),
                     static_cast<uint32_t>(result.size()),
                     exists,
                     regular,
                     listing};
  uint32_t& slot = quickAnswers.SlotOf(path, hash);
  quickAnswers.texts.append(path).append(base).append(result);
  if (slot != 0) {
    quickAnswers.answers[slot - 1] = answer;
    return;
  }
  quickAnswers.answers.push_back(answer);
  slot = static_cast<uint32_t>(quickAnswers.answers.size());
}

// Counts the changes of the current directory made in this process.
unsigned currentDirectoryChanges = 0;

// The current directory as a base for AppendLexically: empty for the root,
// "." when its name cannot be read. batrun never changes its current
// directory itself, so only its name can change: by another process renaming
// it or a directory above it, or removing it. The name is read once a round,
// and not even then while the watch of its kept listing, taken when the name
// was read, still holds: that watch ends at any such change.
std::string_view CurrentDirectoryBase() {
  static std::string base;
  static unsigned readIn = 0;  // the round
  static unsigned changesSeen = 0;
  static uint64_t watch = 0;
  if (readIn == DirectoryRound()) return base;
  readIn = DirectoryRound();
  if (watch != 0 && changesSeen == currentDirectoryChanges && WatchHolds(watch, readIn))
    return base;
  changesSeen = currentDirectoryChanges;
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) == nullptr) {
    base = kUnnamedCurrent;
    watch = 0;
    return base;
  }
  base = std::string_view(buffer) == "/" ? std::string_view() : std::string_view(buffer);
  watch = ListingWatch(KeptListing(buffer));
  return base;
}

// HostPath of `path` (DosText, no drive) by QuickHostPath, kept answers
// first. `result` is set when the path may exist, or when `absentPath` asks
// for it. False when the walk is needed.
bool QuickDosPath(std::string_view path, std::string& result, bool& exists, bool absentPath,
                  bool& regular, PathAnswerBasis& basis) {
  basis.relative = !IsSeparator(path[0]);
  std::string_view base = basis.relative ? CurrentDirectoryBase() : std::string_view();
  // Below a current directory without a name, the same base can stand for
  // another directory: such paths are not kept.
  bool keep = base != kUnnamedCurrent;
  size_t hash = keep ? TextHash(path) : 0;
  if (uint32_t slot = keep ? quickAnswers.SlotOf(path, hash) : 0; slot != 0) {
    const QuickAnswer& known = quickAnswers.answers[slot - 1];
    if (quickAnswers.Base(known) == base && StillFresh(known.listing)) {
      exists = known.exists;
      regular = known.regular;
      basis.listing = known.listing;
      if (exists || absentPath) result.assign(quickAnswers.Result(known));
      return true;
    }
  }
  result.assign(base);
  KeptListingHandle answered;
  if (!AppendLexically(path, result) || !QuickHostPath(result, exists, answered, regular))
    return false;
  if (keep) KeepQuickAnswer(path, hash, base, result, exists, regular, answered);
  basis.listing = answered;
  return true;
}

// HostPath into `result`. With `absentPath` false, `result` may hold
// anything when the path is known not to be on disk: a query needs no path then.
void ResolveHostPath(ByteView dosPath, std::string& result, bool& mayExist, bool absentPath,
                     bool& regular, PathAnswerBasis& basis) {
  mayExist = true;
  regular = false;
  basis = {};
  std::string_view path = DosText(dosPath);
  if (path.empty()) {
    result.clear();
    return;
  }
  if (!HasDrivePrefix(path)) {
    bool exists = true;
    if (QuickDosPath(path, result, exists, absentPath, regular, basis)) {
      mayExist = exists;
      return;
    }
  }

  basis = {};
  std::vector<std::string> components;
  size_t floor = 0;  // components ".." may not remove: the drive's root
  if (HasDrivePrefix(path)) {
    std::vector<std::string> root = DriveRoot(path[0]);
    path.remove_prefix(2);
    components = root;
    if (path.empty() || !IsSeparator(path[0])) {
      std::vector<std::string> current = CurrentDirectory();
      if (StartsWith(current, root)) components = current;
    }
    floor = root.size();
  } else if (!IsSeparator(path[0])) {
    components = CurrentDirectory();
  }

  std::vector<std::string> written = SplitComponents(path);

  // Components past `existing` are not on disk; the rest is kept as written.
  size_t existing = components.size();
  for (std::string& component : written) {
    if (component == ".") continue;
    if (component == "..") {
      // Above a current directory without a name, ".." is left to the host.
      if (IsRelativeToCurrent(components) &&
          (components.size() == 1 || components.back() == "..")) {
        bool allThere = existing == components.size();
        components.push_back(component);
        struct stat info;
        if (allThere && lstat(JoinComponents(components).c_str(), &info) == 0) ++existing;
        continue;
      }
      if (components.size() > floor) components.pop_back();
      if (existing > components.size()) existing = components.size();
      continue;
    }
    if (existing == components.size()) {
      std::string directory = JoinComponents(components);
      std::string candidate = directory == "/" ? "/" + component : directory + "/" + component;
      struct stat info;
      std::string found;
      if (lstat(candidate.c_str(), &info) == 0) {
        ++existing;
      } else if (FindNameIgnoringCase(directory, component, found)) {
        component = found;
        ++existing;
      }
    }
    components.push_back(std::move(component));
  }
  mayExist = existing == components.size();
  result = JoinComponents(components);
}

}  // namespace

bool HostPathAsWritten(ByteView dosPath, std::string& path) {
  std::string_view text = DosText(dosPath);
  if (text.empty() || HasDrivePrefix(text) || IsSeparator(text.back())) return false;
  path.assign(text);
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && !IsSeparator(path[i])) continue;
    std::string_view component(path.data() + start, i - start);
    if (component == "." || component == "..") return false;
    if (i < path.size()) path[i] = '/';
    start = i + 1;
  }
  return true;
}

std::string_view CurrentDirectoryName() {
  return CurrentDirectoryBase();
}

void NoteCurrentDirectoryChanged() {
  ++currentDirectoryChanges;
  StartDirectoryRound();
}

std::string HostPath(ByteView dosPath) {
  bool mayExist;
  return HostPath(dosPath, &mayExist);
}

std::string HostPath(ByteView dosPath, bool* mayExist) {
  std::string result;
  bool regular;
  PathAnswerBasis basis;
  ResolveHostPath(dosPath, result, *mayExist, true, regular, basis);
  return result;
}

bool HostPathIfItMayExist(ByteView dosPath, std::string& path, bool& regular,
                          PathAnswerBasis& basis) {
  bool mayExist;
  ResolveHostPath(dosPath, path, mayExist, false, regular, basis);
  return mayExist;
}

std::string HostPatternPath(ByteView dosPattern) {
  std::string_view pattern = DosText(dosPattern);
  size_t split = HasDrivePrefix(pattern) ? 2 : 0;
  for (size_t i = 0; i < pattern.size(); ++i)
    if (IsSeparator(pattern[i])) split = i + 1;
  std::string_view name = pattern.substr(split);
  if (name.find_first_of("*?") == std::string_view::npos) return HostPath(dosPattern);
  std::string directory(pattern.substr(0, split));
  if (directory.empty() || directory.back() == ':') directory += '.';
  directory = HostPath(ByteView{reinterpret_cast<const uint8_t*>(directory.data()),
                                static_cast<uint16_t>(directory.size())});
  return Within(directory, std::string(name));
}

bool MatchesDosPattern(std::string_view pattern, std::string_view name) {
  std::string_view patternBase, patternExtension, nameBase, nameExtension;
  SplitAtLastDot(pattern, patternBase, patternExtension);
  SplitAtLastDot(name, nameBase, nameExtension);
  return MatchPart(patternBase, nameBase) && MatchPart(patternExtension, nameExtension);
}

bool StartDosSearch(ByteView dosPattern, DosSearch& search) {
  std::string_view pattern = DosText(dosPattern);
  size_t split = HasDrivePrefix(pattern) ? 2 : 0;
  for (size_t i = 0; i < pattern.size(); ++i)
    if (IsSeparator(pattern[i])) split = i + 1;
  std::string_view directory = pattern.substr(0, split);
  std::string_view name = pattern.substr(split);
  search.directory = directory.empty()
                         ? JoinComponents(CurrentDirectory())
                         : HostPath(ByteView{dosPattern.data, static_cast<uint16_t>(split)});
  search.names.clear();
  search.entries.clear();
  search.next = 0;
  search.listing.holds = false;
  // A name without wildcards matches only itself in some case ("NAME." also
  // matches NAME, and hidden names are never listed): the kept listing
  // answers, as for the path search. A name without a dot matches the host
  // name with a dot at its end too: then the directory is read.
  std::string found;
  if (!name.empty() && name.find_first_of("*?") == std::string_view::npos && name[0] != '.' &&
      name.back() != '.' &&
      (name.find('.') != std::string_view::npos ||
       LookUpOnlyMatch(search.directory, std::string(name) + '.', found) == NameLookup::Absent)) {
    switch (LookUpOnlyMatch(search.directory, name, found)) {
      case NameLookup::Present: search.Add(found, DT_UNKNOWN); return true;
      case NameLookup::Absent: return true;
      case NameLookup::NotADirectory: return false;
      case NameLookup::Unknown: break;
    }
  }
  DIR* listing = opendir(search.directory.c_str());
  if (listing == nullptr) return false;
  MarkListing(dirfd(listing), search.listing);
  while (const dirent* entry = readdir(listing)) {
    std::string_view candidate = entry->d_name;
    if (candidate.empty() || candidate[0] == '.') continue;
    if (!name.empty() && MatchesDosPattern(name, candidate)) search.Add(candidate, entry->d_type);
  }
  closedir(listing);
  std::sort(search.entries.begin(), search.entries.end(),
            [&search](const DosSearch::Entry& a, const DosSearch::Entry& b) {
              return search.Name(a) < search.Name(b);
            });
  return true;
}

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/host/directory_watches.h"

namespace {

// In the watched directory: a name added, removed or renamed, a change of
// its attributes, the directory itself removed or moved. (Opening, reading
// and writing files change no path's meaning.)
constexpr uint32_t kNameChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                                  IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// A directory above it is only watched for itself: one that holds the path
// cannot be removed or replaced (it is not empty), only moved away. Watching
// its names too would cost a pass over all its entries the kernel has
// cached (tens of milliseconds for a busy /tmp).
constexpr uint32_t kSelfChanges = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// The directory that holds an empty watched directory, for that one name:
// an empty directory can be removed while another process still has it
// open or current, and then its own watch hears nothing until that one lets
// go; a new directory of the name may be there long before. Names only, no
// attribute changes: those are changes of the entries, which the kernel then
// has to mark one by one (milliseconds for a directory with many cached
// names); a name's creation, removal or renaming costs it nothing to report.
constexpr uint32_t kEntryChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;
// A link on the path: replaced, removed (its link count changes) or moved.
constexpr uint32_t kLinkChanges = IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr int kMaxLinks = 40;

// One file the path goes through, watched; `names` for the watched
// directory itself, whose names all count; `entry` for the directory that
// holds an empty one, where only that name counts.
struct Step {
  int descriptor;
  bool names;
  std::string entry;
};

struct Chain {
  std::vector<Step> steps;
  bool holds = true;
};

struct Watches {
  bool opened = false;
  int notices = -1;  // inotify
  int mounts = -1;   // /proc/self/mountinfo, which polls as changed after a mount or unmount
  // Both of them, asked in one call that only looks at what is ready: the
  // kernel marks a descriptor when its notice arrives, so no instruction's
  // check calls into either file.
  int ready = -1;
  unsigned drained = 0;
  uint64_t count = 0;
  uint64_t ends = 0;  // watches that stopped holding, or were stopped
  std::unordered_map<uint64_t, Chain> chains;
  std::unordered_map<int, unsigned> uses;  // steps that each descriptor serves
};

Watches watches;

bool Listen(int descriptor, uint32_t events) {
  struct epoll_event event = {};
  event.events = events;
  event.data.fd = descriptor;
  return epoll_ctl(watches.ready, EPOLL_CTL_ADD, descriptor, &event) == 0;
}

bool Open() {
  if (watches.opened) return watches.notices >= 0;
  watches.opened = true;
  watches.mounts = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  watches.notices = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  watches.ready = epoll_create1(EPOLL_CLOEXEC);
  if (watches.mounts >= 0 && watches.notices >= 0 && watches.ready >= 0 &&
      Listen(watches.notices, EPOLLIN) && Listen(watches.mounts, EPOLLPRI))
    return true;
  for (int* descriptor : {&watches.mounts, &watches.notices, &watches.ready}) {
    if (*descriptor >= 0) close(*descriptor);
    *descriptor = -1;
  }
  return false;
}

// File systems whose every change is made by this kernel, which reports it.
// (A network or user-space file system changes from elsewhere unreported.)
bool ReportsEveryChange(const char* path) {
  struct statfs info;
  if (statfs(path, &info) != 0) return false;
  switch (static_cast<uint32_t>(info.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // XFS
    case 0x9123683E:  // Btrfs
    case 0xF2F52010:  // F2FS
    case 0x01021994:  // tmpfs
    case 0x858458F6:  // ramfs
      return true;
    default: return false;
  }
}

// Watches `path` itself (a link is not followed). The masks of a file that
// several paths go through add up.
int Watch(const std::string& path, uint32_t changes) {
  if (!ReportsEveryChange(path.c_str())) return -1;
  int descriptor =
      inotify_add_watch(watches.notices, path.c_str(), changes | IN_DONT_FOLLOW | IN_MASK_ADD);
  if (descriptor >= 0) ++watches.uses[descriptor];
  return descriptor;
}

// A directory no chain goes through any more is no longer watched, so that
// its changes are not queued.
void Release(const Chain& chain) {
  for (const Step& step : chain.steps) {
    auto uses = watches.uses.find(step.descriptor);
    if (uses == watches.uses.end() || --uses->second != 0) continue;
    inotify_rm_watch(watches.notices, step.descriptor);
    watches.uses.erase(uses);
  }
}

// Pushes the components of `path` so that the first is taken next. "."
// is left out: the walk must know which directory comes last (a link to
// "dir/." ends in dir).
void PushComponents(std::string_view path, std::vector<std::string>& pending) {
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    size_t start = i;
    while (i < path.size() && path[i] != '/') ++i;
    std::string_view part = path.substr(start, i - start);
    if (!part.empty() && part != ".") parts.push_back(part);
  }
  for (size_t k = parts.size(); k-- > 0;) pending.emplace_back(parts[k]);
}

// Walks `directory` as the kernel resolves it, links followed, watching
// every directory and link it goes through, and with `empty` the name of the
// last directory in its parent. What the walk found is checked afterwards
// (StartWatching): a change after that is reported. False when a step cannot
// be watched.
bool WatchPath(const std::string& directory, bool empty, Chain& chain) {
  std::vector<std::string> pending;
  PushComponents(directory, pending);
  std::string at = "/";
  int links = 0;
  while (!pending.empty()) {
    std::string name = std::move(pending.back());
    pending.pop_back();
    if (name == "..") return false;  // the parent of a link's directory: not worth following
    std::string next = at == "/" ? "/" + name : at + "/" + name;
    struct stat info;
    if (lstat(next.c_str(), &info) != 0) return false;
    bool link = S_ISLNK(info.st_mode);
    if (!link && !S_ISDIR(info.st_mode)) return false;
    bool last = !link && pending.empty();
    if (last && empty) {
      int parent = Watch(at, kEntryChanges);
      if (parent < 0) return false;
      chain.steps.push_back(Step{parent, false, name});
    }
    int descriptor = Watch(next, link ? kLinkChanges : last ? kNameChanges : kSelfChanges);
    if (descriptor < 0) return false;
    chain.steps.push_back(Step{descriptor, last, {}});
    if (link) {
      char target[PATH_MAX];
      ssize_t length = readlink(next.c_str(), target, sizeof target);
      if (++links > kMaxLinks || length <= 0 || length == sizeof target) return false;
      if (target[0] == '/') at.resize(1);  // the root: `at` always starts with it
      PushComponents(std::string_view(target, static_cast<size_t>(length)), pending);
      continue;
    }
    at = std::move(next);
  }
  // The directory the path ends in, when no step watched its names: the
  // root itself, or one that a link on the path leads back to ("." or "/").
  // (An empty one of those is not watched: its parent was not.)
  if (chain.steps.empty() || !chain.steps.back().names) {
    if (empty) return false;
    int descriptor = Watch(at, kNameChanges);
    if (descriptor < 0) return false;
    chain.steps.push_back(Step{descriptor, true, {}});
  }
  return true;
}

bool SameState(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
         a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

void EndChain(Chain& chain) {
  if (!chain.holds) return;
  chain.holds = false;
  ++watches.ends;
}

void EndAll() {
  for (auto& [number, chain] : watches.chains) EndChain(chain);
}

// A notice about the file itself always counts; one about a name in it
// only in the watched directory, or for the one name an `entry` step
// watches, and not a change of that name's attributes.
bool Touches(const Step& step, const struct inotify_event& notice) {
  if (step.descriptor != notice.wd) return false;
  if (notice.len == 0 || notice.name[0] == '\0') return true;
  if ((notice.mask & IN_ATTRIB) != 0) return false;
  return step.names || (!step.entry.empty() && step.entry == notice.name);
}

void End(const struct inotify_event& notice) {
  if ((notice.mask & IN_Q_OVERFLOW) != 0) return EndAll();
  for (auto& [number, chain] : watches.chains)
    for (const Step& step : chain.steps)
      if (chain.holds && Touches(step, notice)) EndChain(chain);
}

void ReadNotices() {
  alignas(struct inotify_event) char buffer[4096];
  for (;;) {
    ssize_t length = read(watches.notices, buffer, sizeof buffer);
    if (length < 0 && errno == EINTR) continue;
    if (length < 0 && errno == EAGAIN) return;
    if (length <= 0) return EndAll();
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(struct inotify_event)) <= length;) {
      const auto* notice = reinterpret_cast<const struct inotify_event*>(buffer + at);
      End(*notice);
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + notice->len);
    }
  }
}

void Drain(unsigned round) {
  if (watches.drained == round || watches.ready < 0) return;
  watches.drained = round;
  struct epoll_event ready[2];
  int count = epoll_wait(watches.ready, ready, 2, 0);
  if (count < 0) return EndAll();
  bool notices = false;
  for (int i = 0; i < count; ++i) {
    bool mounts = ready[i].data.fd == watches.mounts;
    if (mounts || (ready[i].events & (EPOLLERR | EPOLLHUP)) != 0) EndAll();
    if (!mounts && (ready[i].events & EPOLLIN) != 0) notices = true;
  }
  if (notices) ReadNotices();
}

}  // namespace

uint64_t StartWatching(const std::string& directory, const struct stat& expected, bool empty) {
  if (directory.empty() || directory[0] != '/' || !Open()) return 0;
  Chain chain;
  struct stat now;
  if (!WatchPath(directory, empty, chain) || stat(directory.c_str(), &now) != 0 ||
      !SameState(now, expected)) {
    Release(chain);
    return 0;
  }
  uint64_t number = ++watches.count;
  watches.chains.emplace(number, std::move(chain));
  return number;
}

bool WatchHolds(uint64_t watch, unsigned round) {
  if (watch == 0) return false;
  Drain(round);
  auto chain = watches.chains.find(watch);
  return chain != watches.chains.end() && chain->second.holds;
}

void StopWatching(uint64_t watch) {
  auto chain = watches.chains.find(watch);
  if (chain == watches.chains.end()) return;
  EndChain(chain->second);
  Release(chain->second);
  watches.chains.erase(chain);
}

uint64_t WatchEnds(unsigned round) {
  Drain(round);
  return watches.ends;
}

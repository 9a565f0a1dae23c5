// DOS paths to host paths as properties, on a small tree that stands for
// drive C: (names in mixed case, one name in two cases, a file) with the
// current directory inside it. For any path:
// - with a drive prefix, the host path never lies above the drive's root;
// - the host path is absolute and holds no ".", ".." or empty component;
// - the host path names itself: mapping it again changes nothing;
// - asking again gives the same answer (what is kept agrees with the disk).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host/dos_paths.h"

namespace {

std::string MakeDrive() {
  char pattern[] = "/tmp/batrun-fuzz-paths-XXXXXX";
  char* made = mkdtemp(pattern);
  if (made == nullptr) std::abort();
  std::string root = std::filesystem::canonical(made).string();
  for (const char* directory : {"Sub/Deep", "alpha", "Alpha/Inner", "Sub/lower"})
    std::filesystem::create_directories(root + "/" + directory);
  std::ofstream(root + "/Sub/File.TXT") << "x";
  setenv("BATRUN_DRIVE_C", root.c_str(), 1);
  if (chdir((root + "/Sub").c_str()) != 0) std::abort();
  return root;
}

ByteView View(const std::string& text) {
  return ByteView{reinterpret_cast<const uint8_t*>(text.data()),
                  static_cast<uint16_t>(text.size())};
}

void CheckForm(const std::string& path) {
  if (path.empty()) return;
  if (path[0] != '/') std::abort();
  size_t start = 1;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string_view component(path.data() + start, end - start);
    if (path != "/" && (component.empty() || component == "." || component == "..")) std::abort();
    start = end + 1;
  }
}

void Check(const std::string& root, const std::string& dosPath, bool onDrive) {
  std::string host = HostPath(View(dosPath));
  CheckForm(host);
  if (onDrive && host != root && host.compare(0, root.size() + 1, root + "/") != 0) std::abort();
  if (!host.empty() && HostPath(View(host)) != host) std::abort();
  if (HostPath(View(dosPath)) != host) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string root = MakeDrive();
  if (size > 1000) return 0;
  std::string path(reinterpret_cast<const char*>(data), size);
  // What the path layer reads ends at a NUL, and blanks in front are dropped.
  std::string text = path.substr(0, path.find('\0'));
  size_t first = text.find_first_not_of(' ');
  text.erase(0, first == std::string::npos ? text.size() : first);
  bool onC = text.size() >= 2 && text[1] == ':' && (text[0] | 0x20) == 'c';
  Check(root, path, onC);
  Check(root, "C:" + path, true);
  Check(root, "c:\\" + path, true);
  return 0;
}

/*
 * Decides from the text of a path alone, without asking the disk: the last name is cut out,
 * trimmed and upper-cased, then sought in a small table and among the numbered ports.
 */
#include "platform/host/dos_devices.h"

#include <cctype>
#include <string_view>

namespace {

struct DeviceName {
  const char* name;
  const char* hostPath;
};

constexpr DeviceName kDevices[] = {
    {"NUL", "/dev/null"},
    {"CON", "/dev/tty"},
    {"PRN", ""},
    {"AUX", ""},
};

// LPT1-LPT9 and COM1-COM9.
bool IsNumberedPort(std::string_view name) {
  // The length test comes first so that name[3] exists; "COM0" and "COM10" both fail.
  return name.size() == 4 && (name.substr(0, 3) == "LPT" || name.substr(0, 3) == "COM") &&
         name[3] >= '1' && name[3] <= '9';
}

}  // namespace

bool DosDeviceHostPath(ByteView dosPath, std::string& hostPath) {
  std::string_view path(reinterpret_cast<const char*>(dosPath.data), dosPath.length);
  // The last component, without blanks around it, a trailing ":" ("NUL:")
  // or an extension.
  size_t end = path.size();
  // Dropped before the scan, which stops at ":" and would otherwise find an empty name in "NUL:".
  if (end > 0 && path[end - 1] == ':') --end;
  size_t start = end;
  while (start > 0 && path[start - 1] != '\\' && path[start - 1] != '/' && path[start - 1] != ':')
    --start;
  std::string_view name = path.substr(start, end - start);
  // Cut at the first dot, before the blanks are trimmed, so "NUL .TAR.GZ" gives NUL.
  name = name.substr(0, name.find('.'));
  size_t first = name.find_first_not_of(' ');
  size_t last = name.find_last_not_of(' ');
  if (first == std::string_view::npos) return false;
  name = name.substr(first, last - first + 1);
  // Every device name has three or four letters.
  char upper[4];
  // Also keeps the copy below within `upper`.
  if (name.size() != 3 && name.size() != 4) return false;
  for (size_t i = 0; i < name.size(); ++i)
    upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
  name = std::string_view(upper, name.size());

  for (const DeviceName& device : kDevices) {
    if (name == device.name) {
      hostPath = device.hostPath;
      return true;
    }
  }
  if (IsNumberedPort(name)) {
    hostPath.clear();
    return true;
  }
  // `hostPath` is left as the caller had it.
  return false;
}

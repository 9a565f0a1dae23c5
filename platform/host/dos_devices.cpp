#include "platform/host/dos_devices.h"

#include <cctype>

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
bool IsNumberedPort(const std::string& name) {
  return name.size() == 4 && (name.compare(0, 3, "LPT") == 0 || name.compare(0, 3, "COM") == 0) &&
         name[3] >= '1' && name[3] <= '9';
}

}  // namespace

bool DosDeviceHostPath(ByteView dosPath, std::string& hostPath) {
  std::string path(reinterpret_cast<const char*>(dosPath.data), dosPath.length);
  // The last component, without blanks around it, a trailing ":" ("NUL:")
  // or an extension.
  size_t start = path.find_last_of(
      "\\/:", path.empty() || path.back() != ':' ? std::string::npos : path.size() - 2);
  std::string name = path.substr(start == std::string::npos ? 0 : start + 1);
  if (!name.empty() && name.back() == ':') name.pop_back();
  size_t dot = name.find('.');
  if (dot != std::string::npos) name.erase(dot);
  size_t first = name.find_first_not_of(' ');
  size_t last = name.find_last_not_of(' ');
  if (first == std::string::npos) return false;
  name = name.substr(first, last - first + 1);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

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
  return false;
}

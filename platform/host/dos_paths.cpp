#include "platform/host/dos_paths.h"

std::string HostPath(ByteView dosPath) {
  std::string path(reinterpret_cast<const char*>(dosPath.data), dosPath.length);
  if (path.size() >= 2 && path[1] == ':') path = path.substr(2);
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

// POSIX does not name a file system's kind (statvfs has no type), so every
// file may be shared: appends reopen their file each time instead of
// keeping it open. The BSDs and macOS name it in statfs's f_fstypename.
#include "platform/host/shared_file_systems.h"

bool SharedOverNetwork(int) {
  return true;
}

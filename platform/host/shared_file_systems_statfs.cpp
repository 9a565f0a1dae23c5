// Linux names each file system's kind in statfs's f_type.
#include <sys/vfs.h>

#include "platform/host/shared_file_systems.h"

bool SharedOverNetwork(int fd) {
  struct statfs info;
  if (fstatfs(fd, &info) != 0) return true;
  switch (static_cast<unsigned long>(info.f_type)) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFE534D42:  // SMB2
    case 0xFF534D42:  // CIFS
    case 0x00C36400:  // Ceph
    case 0x01021997:  // 9P
    case 0x5346414F:  // AFS
    case 0x73757245:  // Coda
    case 0x65735546:  // FUSE (sshfs and the like)
      return true;
    default: return false;
  }
}

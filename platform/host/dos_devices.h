// DOS device names (NUL, CON, PRN, AUX, LPTn, COMn) on the host. DOS finds
// them in any directory and with any extension, so "C:\TMP\NUL.TXT" is NUL.
#pragma once

#include <string>

#include "runtime/counted_string.h"

// True when the DOS path names a device. `hostPath` is then the host file
// that stands for it: /dev/null for NUL, /dev/tty for CON; empty for the
// printer and serial devices, which the host does not have.
bool DosDeviceHostPath(ByteView dosPath, std::string& hostPath);

// DOS paths on the host's file system.
#pragma once

#include <string>

#include "runtime/counted_string.h"

// The host path a DOS path names: both separators, a drive prefix mapped.
std::string HostPath(ByteView dosPath);

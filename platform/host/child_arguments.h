// A DOS command tail as the argv of a host program.
#pragma once

#include <string>
#include <vector>

#include "platform/dos_platform.h"

// argv for running `path` with `tail`: the path, then the tail split by the
// DOS C runtime's rule (blanks separate, double quotes group and are
// removed). A POSIX shell given "/C command" gets "-c" and the command as
// it is written.
std::vector<std::string> ChildArguments(const std::string& path, ByteView tail);

// Reading and writing whole files for the tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/atomic_file.h"

// Reads a whole regular file. On failure `error` says why, in a few words.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error,
                   size_t limit = SIZE_MAX);

std::string AbsolutePath(const std::string& path);

// The file a program was started from, for a host without /proc: argv[0]
// with a slash is a path; a bare name is looked up through `path` (PATH; the
// system's default when null) as the shell did, never in the current
// directory alone. Empty when no executable file of that name is found.
std::string ProgramFileFromArgv0(const std::string& argv0, const char* path);

// Whether both paths name one existing file (links followed).
bool SameFile(const std::string& a, const std::string& b);

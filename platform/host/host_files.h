// What the DOS file services share among their files (host_files.cpp).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <vector>

// The DOS error code of an errno value.
uint16_t DosErrorOf(int error);
// The lowest free DOS handle from 5 on, now standing for `fd`.
uint16_t NewHandle(std::vector<int>& handles, int fd);
// write(2), with a broken pipe failing with EPIPE instead of ending the program.
ssize_t WriteWithoutSigpipe(int fd, const uint8_t* bytes, size_t count);

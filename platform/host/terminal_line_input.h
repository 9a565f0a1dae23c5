// Input's lines from a terminal: typed with the terminal's own editing and
// echo, whatever mode the console keeps the terminal in between, and turned
// from UTF-8 into code-page bytes.
#pragma once

#include <sys/types.h>

#include <cstdint>

// Reads up to `count` bytes of the typed input from the terminal `fd`; a
// whole line is read at once and handed out over as many calls as it needs.
// Returns the byte count, 0 at the terminal's end of input, -1 on an error
// (errno set; EINTR when Ctrl-C interrupted the line).
ssize_t ReadTerminalLine(int fd, uint8_t* buffer, uint16_t count);

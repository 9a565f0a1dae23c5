// Which file systems other machines may change behind this one's back. How
// a file system's kind is asked is the host's own, one file each, chosen by
// the build (shared_file_systems_statfs.cpp on Linux; the portable build's
// shared_file_systems_posix.cpp cannot tell).
#pragma once

// Whether the open file `fd` lies on a file system whose stat may answer
// from a cache while another machine appends: a kept descriptor there
// could write over that machine's bytes. True when it cannot be told.
bool SharedOverNetwork(int fd);

// PATH in both worlds: a script's PATH may hold DOS directories (`C:\TOOLS`,
// separated by ";") beside the host's (`/usr/bin:/bin`). The search takes
// both; what a child program and the user's shell get is the host form.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The entries of a directory list as the host's path search splits it: at
// ";", and each piece at ":" except a ":" that ends a lone drive letter. A
// separator at the very end starts no further entry; empty entries between
// separators are kept (empty).
std::vector<std::string> DirectoryListEntries(std::string_view list);

// Entries joined with ':', as a host PATH is.
std::string Joined(const std::vector<std::string>& entries);

// The list in host form: each DOS-form entry (one holding "\" or starting
// with a drive letter and ":") mapped to its host directory through the
// drive rules, host entries as written, empty entries left out, joined with
// ":". A value already in host form (no ";", no DOS-form entry) is returned
// unchanged.
std::string HostFormPath(std::string_view list);

// The PATH the user's shell gets from a script's `scriptList`: its host form,
// then every directory of `startList` (the PATH batrun started with) that it
// left out, in their order, so the shell loses none. `restored` receives
// those directories.
std::string ExportedPath(std::string_view scriptList, std::string_view startList,
                         std::vector<std::string>& restored);

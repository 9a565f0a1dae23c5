// The names of a directory, looked up without regard to case. A path search
// asks the same large directories (those of PATH) for names that are not
// there at every Run; reading such a directory anew each time would cost far
// more than starting the program. Listings are therefore kept while the
// directory is unchanged.
#pragma once

#include <string>
#include <string_view>

// The entry of `directory` equal to `name` without regard to ASCII case, the
// first in name order when several are ("." and ".." never). False when
// there is none or the directory cannot be read. `isDirectory`, when given,
// tells whether `directory` exists as a directory.
bool FindNameIgnoringCase(const std::string& directory, std::string_view name, std::string& found,
                          bool* isDirectory = nullptr);

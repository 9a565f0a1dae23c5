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

enum class NameLookup {
  NotADirectory,  // `directory` is not there as a directory
  Unknown,        // it changed too recently to keep its listing: ask the disk
  Absent,         // no entry of that name in any case
  Present,        // `found` holds the entry: the name as written when it is
                  // there so, else the first in name order without regard to case
};

// Answers from the kept listing when it is fresh, reading and keeping one
// when the directory has settled; never reads a directory it cannot keep.
NameLookup LookUpName(const std::string& directory, std::string_view name, std::string& found);

// The entries of `directory` equal to `name` without regard to case, from
// the kept listing: Present with the only one in `found`, or Absent. Unknown
// when the listing cannot be kept or several entries match (the caller then
// reads the directory itself).
NameLookup LookUpOnlyMatch(const std::string& directory, std::string_view name, std::string& found);

// Whether a listing of `directory` is kept, fresh or not (LookUpName then
// tells which).
bool ListingKept(const std::string& directory);

// A new round: what the directories' stats said is asked again. The host
// starts one at every instruction and after whatever changed a directory.
void StartDirectoryRound();

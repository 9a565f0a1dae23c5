// The known name nearest to a mistyped one, for "did you mean" in messages.
#pragma once

#include <string>
#include <vector>

// Edits (insertions, deletions, substitutions) between two words.
size_t EditDistance(const std::string& a, const std::string& b);

// The name of `names` within two edits of `word`, letters compared in any
// case, and fewer edits than the name is long; the nearest, the first of
// equals; empty when none is near.
std::string NearestName(const std::string& word, const std::vector<std::string>& names);

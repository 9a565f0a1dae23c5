/*
 * Runs PathSearch against a table of files that records each path asked about, so the tests check
 * the order of the probes as well as the result. Each search gets a fresh SearchPlatform,
 * installed with SetPlatform beforehand, so `asked` holds the probes of that search alone.
 */
#include "commands/path_search.h"

#include <gtest/gtest.h>

#include "tests/commands/search_platform.h"

namespace {

// A search list and the exact paths it must lead to, in order; a case that names no rules runs
// under kHostRules.
struct CandidateCase {
  const char* list;
  std::vector<std::string> candidates;
  TargetRules rules = kHostRules;
};

TEST(PathSearch, BuildsCandidatesFromEveryEntryInOrder) {
  const std::string n80(80, 'D');
  const CandidateCase cases[] = {
      {"", {"N.COM"}},
      {"A;B", {"N.COM", "A\\N.COM", "B\\N.COM"}},
      {"C:;D:\\;E\\", {"N.COM", "C:N.COM", "D:\\N.COM", "E\\N.COM"}},
      {";;X;", {"N.COM", "\\N.COM", "\\N.COM", "X\\N.COM"}},
      {"C:\\DOS", {"N.COM", "C:\\DOS\\N.COM"}},
      // A host-style list: split at ':' unless it ends a lone drive letter.
      {"/usr/bin:/bin", {"N.COM", "/usr/bin\\N.COM", "/bin\\N.COM"}},
      {"/bin:C:\\X:a:/y:", {"N.COM", "/bin\\N.COM", "C:\\X\\N.COM", "a:/y\\N.COM"}},
      // A DOS list with a host list in it: split at ';', then at ':'.
      {"/a:/b;/c", {"N.COM", "/a\\N.COM", "/b\\N.COM", "/c\\N.COM"}},
      {"C:\\TOOLS;/usr/bin:/bin;D:",
       {"N.COM", "C:\\TOOLS\\N.COM", "/usr/bin\\N.COM", "/bin\\N.COM", "D:N.COM"}},
      // On DOS only ';' separates.
      {"C:\\A:B", {"N.COM", "C:\\A:B\\N.COM"}, kDosRules},
  };
  for (const CandidateCase& c : cases) {
    // `files` stays empty, so every probe fails and the search has to go through the whole list.
    SearchPlatform dos;
    dos.rules = c.rules;
    SetPlatform(&dos);
    CountedString<kFoundPathCapacity> result;
    EXPECT_FALSE(PathSearch(View("N.COM"), View(c.list), 0, result));
    EXPECT_EQ(result.length, 0);
    EXPECT_EQ(dos.asked, c.candidates) << "list: " << c.list;
  }
}

TEST(PathSearch, PassesOverCandidatesTooLongForTheFoundPath) {
  // 74 + "\" + "N.COM" is 80: cut to 79 it would name another file.
  SearchPlatform dos;
  SetPlatform(&dos);
  // The second entry gives 73 + 1 + 5 = 79 characters, the longest path that still fits.
  std::string list = std::string(74, 'L') + ";" + std::string(73, 'M');
  dos.files[std::string(73, 'M') + "\\N.COM"] = kAttrArchive;
  CountedString<kFoundPathCapacity> result;
  ASSERT_TRUE(PathSearch(View("N.COM"), View(list), 0, result));
  // The bare name and the 79-character path; the 80-character one is never asked about.
  EXPECT_EQ(dos.asked.size(), 2u);
  EXPECT_EQ(result.length, 79);
}

TEST(PathSearch, QualifiesByAttributesAndKeepsRelativeResults) {
  struct AttributeCase {
    uint16_t attributes;
    uint16_t required;
    bool found;
  };
  // With nothing required, hidden, system and read-only files still qualify; a directory is
  // refused even when it carries the required bit.
  const AttributeCase cases[] = {
      {kAttrArchive, 0, true},
      {kAttrHidden | kAttrSystem | kAttrReadOnly, 0, true},
      {kAttrDirectory, 0, false},
      {kAttrVolume, 0, false},
      {kAttrArchive, kAttrHostExecutable, false},
      {kAttrArchive | kAttrHostExecutable, kAttrHostExecutable, true},
      {kAttrDirectory | kAttrHostExecutable, kAttrHostExecutable, false},
  };
  for (const AttributeCase& c : cases) {
    SearchPlatform dos;
    SetPlatform(&dos);
    // The key must equal the joined path. `X` has no entry, so a hit also shows that the search
    // goes on past a miss.
    dos.files["bin\\TOOL"] = c.attributes;
    CountedString<kFoundPathCapacity> result;
    EXPECT_EQ(PathSearch(View("TOOL"), View("X;bin"), c.required, result), c.found)
        << "attributes " << c.attributes;
    if (c.found) {
      EXPECT_TRUE(result.Equals("bin\\TOOL"));
    }
  }
}

TEST(PathSearch, TheNameItselfComesFirst) {
  SearchPlatform dos;
  SetPlatform(&dos);
  dos.files["N.COM"] = kAttrArchive;
  dos.files["A\\N.COM"] = kAttrArchive;
  CountedString<kFoundPathCapacity> result;
  ASSERT_TRUE(PathSearch(View("N.COM"), View("A"), 0, result));
  EXPECT_TRUE(result.Equals("N.COM"));
  // One probe: the first hit ends the search, so the copy under `A` is never asked about.
  EXPECT_EQ(dos.asked.size(), 1u);
}

}  // namespace

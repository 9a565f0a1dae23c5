// The host's DOS path layer: wildcards, path resolution and the file search.
#include "platform/host/dos_paths.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/directory_names.h"
#include "platform/host/host_platform.h"
#include "tests/support/batrun_process.h"

namespace {

ByteView View(const std::string& text) {
  return ByteView{reinterpret_cast<const uint8_t*>(text.data()),
                  static_cast<uint16_t>(text.size())};
}

// The host reads the current directory's name once a round at most: a
// change made here says so.
int ChangeDirectory(const std::string& path) {
  int result = chdir(path.c_str());
  NoteCurrentDirectoryChanged();
  return result;
}

std::vector<std::string> Names(const DosSearch& search) {
  std::vector<std::string> names;
  for (const DosSearch::Entry& entry : search.entries) names.emplace_back(search.Name(entry));
  return names;
}

TEST(MatchesDosPattern, DosWildcardsOnLongNames) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"*.*", "a.txt", true},
      {"*.*", "README", true},  // also names without a dot
      {"*.*", "archive.tar.gz", true},
      {"*", "README", true},
      {"*", "a.txt", false},  // no dot in the pattern: names without an extension only
      {"*.", "README", true},
      {"*.TXT", "notes.txt", true},  // case does not matter
      {"*.txt", "NOTES.TXT", true},
      {"*.txt", "notes.txt.bak", false},
      {"*.gz", "archive.tar.gz", true},
      {"*.tar.gz", "archive.tar.gz", true},
      {"a?.txt", "a.txt", true},  // ? at the end of a part also matches nothing
      {"a?.txt", "ab.txt", true},
      {"a?.txt", "abc.txt", false},
      {"a?c.txt", "ac.txt", false},  // but only at the end
      {"*.??", "x.c", true},
      {"*.??", "x", true},
      {"*.??", "x.cpp", false},
      {"rep*t.txt", "report.txt", true},  // what follows * still counts
      {"rep*t.txt", "repo.txt", false},
      {"longfilename*.*", "LongFileName_2024.backup", true},
      {"a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
      {"exact.txt", "exact.txt", true},
      {"exact.txt", "exact.tx", false},
      {"", "", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchesDosPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  // Longer than any host name: the same rules.
  EXPECT_TRUE(MatchesDosPattern("a*b?.txt", std::string(300, 'a') + "bc.txt"));
  EXPECT_FALSE(MatchesDosPattern("a*b?.txt", std::string(300, 'a') + "bcd.txt"));
}

// Runs in a temporary directory and restores the current directory and the
// drive variables afterwards.
class DosPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char buffer[PATH_MAX];
    previous = getcwd(buffer, sizeof buffer) != nullptr ? buffer : "/";
    ASSERT_EQ(ChangeDirectory(directory.work), 0);
  }
  void TearDown() override {
    unsetenv("BATRUN_DRIVE_D");
    EXPECT_EQ(ChangeDirectory(previous), 0);
  }
  std::string Host(const std::string& dosPath) { return HostPath(View(dosPath)); }

  TempDirectory directory;
  std::string previous;
};

TEST_F(DosPathsTest, ResolvesSeparatorsDotsAndCaseAsOnDisk) {
  directory.File("Docs/Report.TXT");
  directory.File("Docs/abc");
  directory.File("Docs/Abc");
  const std::string& w = directory.work;
  EXPECT_EQ(Host("docs\\report.txt"), w + "/Docs/Report.TXT");
  EXPECT_EQ(Host("DOCS/./sub/../REPORT.txt"), w + "/Docs/Report.TXT");  // by name, not on disk
  EXPECT_EQ(Host("docs\\ABC"), w + "/Docs/Abc");                        // first in name order
  EXPECT_EQ(Host("docs\\abc"), w + "/Docs/abc");                        // as written when it exists
  EXPECT_EQ(Host("NEW.TXT"), w + "/NEW.TXT");                           // missing: kept as written
  EXPECT_EQ(Host("missing\\DOCS"), w + "/missing/DOCS");
  EXPECT_EQ(Host("\\..\\..\\tmp"), "/tmp");
  EXPECT_EQ(Host(w + "\\..\\work\\docs"), w + "/Docs");
  EXPECT_EQ(Host("C:" + w + "\\Docs"), w + "/Docs");  // C: is /
  EXPECT_EQ(Host("c:docs"), w + "/Docs");             // drive-relative: the current directory
  EXPECT_EQ(Host(""), "");
  EXPECT_EQ(Host(std::string("docs\\report.txt\0\\..\\x", 21)), w + "/Docs/Report.TXT");
}

// Directories that have not changed for a while answer from their kept
// listing: the same paths as a fresh directory gives, and names that are not
// there are known to be absent.
TEST_F(DosPathsTest, SettledDirectoriesAnswerAsFreshOnesDo) {
  directory.File("Docs/Report.TXT");
  directory.File("Docs/abc");
  directory.File("Docs/Abc");
  // A listing is kept only once the directory's times are two seconds old.
  // (Whole seconds are compared: past three of them, it is always so.)
  std::this_thread::sleep_for(std::chrono::milliseconds(3100));
  const std::string& w = directory.work;
  for (int pass = 0; pass < 2; ++pass) {  // the first reads and keeps, the second answers
    EXPECT_EQ(Host("docs\\report.txt"), w + "/Docs/Report.TXT");
    EXPECT_EQ(Host("docs\\ABC"), w + "/Docs/Abc");
    EXPECT_EQ(Host("docs\\abc"), w + "/Docs/abc");
    bool mayExist = true;
    EXPECT_EQ(HostPath(View("docs\\NEW.COM"), &mayExist), w + "/Docs/NEW.COM");
    EXPECT_FALSE(mayExist);
    EXPECT_EQ(HostPath(View("docs\\missing\\NEW.COM"), &mayExist), w + "/Docs/missing/NEW.COM");
    EXPECT_FALSE(mayExist);
    EXPECT_EQ(HostPath(View("docs\\abc"), &mayExist), w + "/Docs/abc");
    EXPECT_TRUE(mayExist);
    // A search for a name without wildcards finds every case of it.
    const std::pair<const char*, std::vector<std::string>> searches[] = {
        {"docs\\REPORT.txt", {"Report.TXT"}}, {"docs\\ABC", {"Abc", "abc"}}, {"docs\\none", {}}};
    for (const auto& [pattern, names] : searches) {
      DosSearch search;
      EXPECT_TRUE(StartDosSearch(View(pattern), search));
      EXPECT_EQ(Names(search), names) << pattern;
    }
  }
  // A change is seen in the next round (the next instruction): the listing
  // that gave an answer is no longer fresh, whether the name was there, not
  // there, or below a directory that was not there.
  for (const char* path : {"Docs\\NEW.COM", "Docs\\missing\\NEW.COM", "Docs\\abc"}) {
    Host(path);
    Host(path);  // answered as before
  }
  directory.File("Docs/new.com");
  directory.File("Docs/missing/NEW.COM");
  ASSERT_EQ(unlink((w + "/Docs/abc").c_str()), 0);
  StartDirectoryRound();
  for (const char* path : {"Docs\\NEW.COM", "Docs\\missing\\NEW.COM"}) {
    bool mayExist = false;
    HostPath(View(path), &mayExist);
    EXPECT_TRUE(mayExist) << path;
  }
  EXPECT_EQ(Host("Docs\\abc"), w + "/Docs/Abc");
  bool mayExist = false;
  EXPECT_EQ(HostPath(View("docs\\NEW.COM"), &mayExist), w + "/Docs/new.com");
  EXPECT_TRUE(mayExist);
}

// A listing that keeps being found fresh is watched instead of stat'ed: a
// name made in it, a link on its path pointed elsewhere, a directory on its
// path renamed and replaced, a name made where a link to "dir/." or to "."
// leads, each is still seen in the next round; so is an empty directory
// removed while still open and made again, or replaced by another one renamed
// over it while open (its removal is reported only once it is closed).
TEST_F(DosPathsTest, WatchedListingsSeeChangesOnTheirPath) {
  directory.Directory("a");
  directory.File("b/tool.com");
  directory.Directory("c/d");
  directory.Directory("e");
  directory.File("f/keep");
  const std::string& w = directory.work;
  ASSERT_EQ(symlink("a", "link"), 0);
  ASSERT_EQ(symlink("f/.", "dot"), 0);
  ASSERT_EQ(symlink(".", "f/self"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // past the directories' changes
  const char* paths[] = {"a\\new.com",   "link\\tool.com",   "c\\d\\new.com", "e\\new.com",
                         "dot\\new.com", "f\\self\\new.com", "g\\new.com"};
  for (int round = 0; round < 5; ++round) {
    StartDirectoryRound();
    for (const char* path : paths) {
      bool mayExist = true;
      HostPath(View(w + "\\" + path), &mayExist);
      EXPECT_FALSE(mayExist) << path;
    }
  }
  directory.File("a/new.com");
  ASSERT_EQ(symlink("b", "next"), 0);
  ASSERT_EQ(rename("next", "link"), 0);
  ASSERT_EQ(rename("c", "old"), 0);
  directory.File("c/d/new.com");
  int open = ::open("e", O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(rmdir("e"), 0);
  directory.File("e/new.com");
  directory.File("f/new.com");
  int openToo = ::open("g", O_RDONLY | O_DIRECTORY);
  directory.File("h/new.com");
  ASSERT_EQ(rename("h", "g"), 0);
  StartDirectoryRound();
  for (const char* path : paths) {
    bool mayExist = false;
    HostPath(View(w + "\\" + path), &mayExist);
    EXPECT_TRUE(mayExist) << path;
  }
  close(open);
  close(openToo);
}

// A mount over a watched directory changes what its path names with no
// notice from the directory itself: the mount table's notice ends the watch,
// and so does the unmount. It needs a mount namespace of its own (root);
// without one it is skipped.
TEST_F(DosPathsTest, WatchedListingsSeeMounts) {
  directory.File("m/keep");
  const std::string path = directory.work + "/m/new.com";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // past the directory's change
  auto There = [&path]() {
    StartDirectoryRound();
    bool mayExist = false;
    HostPath(View(path), &mayExist);
    return mayExist;
  };
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::string m = directory.work + "/m";
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      _exit(77);
    for (int round = 0; round < 5; ++round)
      if (There()) _exit(1);
    if (mount("none", m.c_str(), "tmpfs", 0, nullptr) != 0) _exit(77);
    close(open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    if (!There()) _exit(2);
    for (int round = 0; round < 5; ++round)
      if (!There()) _exit(3);
    if (umount(m.c_str()) != 0) _exit(77);
    _exit(There() ? 4 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace of its own";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A relative path is answered for the current directory of the moment: the
// same names asked again in another directory, or in one renamed under them,
// are answered for that directory, not from what was kept for the first.
TEST_F(DosPathsTest, RelativePathsFollowTheCurrentDirectory) {
  directory.File("with/tool.com");
  directory.File("with/sub/tool.com");
  directory.Directory("without/sub");
  const std::string& w = directory.work;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // past the directories' changes
  const char* paths[] = {"tool.com", "sub\\tool.com"};
  auto Expect = [&](bool there, const char* where) {
    for (const char* path : paths) {
      bool mayExist = !there;
      HostPath(View(path), &mayExist);
      EXPECT_EQ(mayExist, there) << where << " " << path;
    }
  };
  for (int round = 0; round < 5; ++round) {
    StartDirectoryRound();
    for (const char* name : {"without", "with"}) {
      ASSERT_EQ(ChangeDirectory(w + "/" + name), 0);
      Expect(std::string(name) == "with", name);
    }
  }
  // In "with", renamed away and replaced by "without": still the one with the names.
  ASSERT_EQ(rename((w + "/with").c_str(), (w + "/old").c_str()), 0);
  ASSERT_EQ(rename((w + "/without").c_str(), (w + "/with").c_str()), 0);
  StartDirectoryRound();
  Expect(true, "old");
  ASSERT_EQ(ChangeDirectory(w + "/with"), 0);
  Expect(false, "with, formerly without");
}

// A search pattern's directories are resolved; its last name, when it holds
// wildcards, is kept as written (the search ignores case anyway).
TEST_F(DosPathsTest, PatternsResolveTheirDirectories) {
  directory.File("Docs/Report.TXT");
  const std::string& w = directory.work;
  EXPECT_EQ(HostPatternPath(View("docs\\*.txt")), w + "/Docs/*.txt");
  EXPECT_EQ(HostPatternPath(View("*.*")), w + "/*.*");
  EXPECT_EQ(HostPatternPath(View("\\")), "/");
  EXPECT_EQ(HostPatternPath(View("docs\\report.txt")), w + "/Docs/Report.TXT");
}

TEST_F(DosPathsTest, RelativePathsInTheRootDirectoryHaveOneSeparator) {
  ASSERT_EQ(ChangeDirectory("/"), 0);
  EXPECT_EQ(Host("tmp"), "/tmp");
  EXPECT_EQ(Host("no-such-name-here"), "/no-such-name-here");
}

// A current directory whose name cannot be read (removed, or deeper than
// the host's path limit) is still the current directory: relative names stay
// relative to it, never to the root.
TEST_F(DosPathsTest, UnnamedCurrentDirectoryStaysTheBase) {
  std::string name(200, 'd');
  for (int depth = 0; depth < 24; ++depth) {  // 24 x 201 bytes: past PATH_MAX
    ASSERT_EQ(mkdir(name.c_str(), 0700), 0);
    ASSERT_EQ(ChangeDirectory(name), 0);
  }
  char buffer[PATH_MAX];
  ASSERT_EQ(getcwd(buffer, sizeof buffer), nullptr);
  ASSERT_EQ(mkdir("Sub", 0700), 0);
  std::fclose(std::fopen("Sub/Here.txt", "w"));
  EXPECT_EQ(Host("sub\\here.txt"), "./Sub/Here.txt");
  EXPECT_EQ(Host("new.txt"), "./new.txt");
  EXPECT_EQ(Host("..\\x"), "./../x");
  DosSearch search;
  ASSERT_TRUE(StartDosSearch(View("sub\\*.*"), search));
  EXPECT_EQ(Names(search), std::vector<std::string>{"Here.txt"});

  ASSERT_EQ(mkdir("gone", 0700), 0);
  ASSERT_EQ(ChangeDirectory("gone"), 0);
  ASSERT_EQ(rmdir("../gone"), 0);
  EXPECT_EQ(Host("here.txt"), "./here.txt");
  ASSERT_TRUE(StartDosSearch(View("*.*"), search));
  EXPECT_TRUE(search.entries.empty());
  ASSERT_EQ(ChangeDirectory(directory.work), 0);
}

TEST_F(DosPathsTest, DriveVariableNamesTheDrivesRoot) {
  directory.File("drive/Games/x.exe");
  setenv("BATRUN_DRIVE_D", (directory.work + "/drive").c_str(), 1);
  const std::string root = directory.work + "/drive";
  EXPECT_EQ(Host("D:\\GAMES\\X.EXE"), root + "/Games/x.exe");
  EXPECT_EQ(Host("d:\\..\\..\\games"), root + "/Games");  // .. stops at the drive's root
  EXPECT_EQ(Host("D:games"), root + "/Games");            // current directory is not on the drive
  ASSERT_EQ(ChangeDirectory(root + "/Games"), 0);
  EXPECT_EQ(Host("D:x.exe"), root + "/Games/x.exe");  // now it is

  setenv("BATRUN_DRIVE_D", (directory.work + "/nothing").c_str(), 1);
  EXPECT_EQ(Host("D:\\tmp"), "/tmp");  // not a directory: the drive is /
}

TEST_F(DosPathsTest, SearchListsOrdinaryFilesInNameOrder) {
  for (const char* name : {"b.txt", "A.TXT", ".hidden.txt", "c.dat"}) directory.File(name);
  directory.Directory("dir.txt");
  DosSearch search;
  ASSERT_TRUE(StartDosSearch(View("*.txt"), search));
  EXPECT_EQ(search.directory, directory.work);
  // Directories are still listed here; the file services pass over them.
  EXPECT_EQ(Names(search), (std::vector<std::string>{"A.TXT", "b.txt", "dir.txt"}));

  ASSERT_TRUE(StartDosSearch(View(directory.work + "/"), search));
  EXPECT_TRUE(search.entries.empty());
  EXPECT_FALSE(StartDosSearch(View("missing\\*.*"), search));
}

// Paths the host cannot hold are not found; nothing breaks.
TEST_F(DosPathsTest, PathsLongerThanTheHostAllowsAreNotFound) {
  std::string component(300, 'x');
  DosSearch search;
  EXPECT_FALSE(StartDosSearch(View(component + "\\*.*"), search));
  EXPECT_EQ(Host(component), directory.work + "/" + component);
  std::string deep;
  for (int i = 0; i < 40; ++i) deep += std::string(200, 'd') + "\\";
  EXPECT_FALSE(StartDosSearch(
      ByteView{reinterpret_cast<const uint8_t*>(deep.data()), static_cast<uint16_t>(deep.size())},
      search));
}

// Each search keeps its own state behind its handle: two searches step
// independently, a change of directory does not move them, and FullPath gives
// the host path as it stands on disk.
TEST_F(DosPathsTest, HostSearchesAreIndependentOfEachOtherAndOfTheCurrentDirectory) {
  for (const char* name : {"a.txt", "b.txt", "c.txt", "x.dat", "y.dat"}) directory.File(name);
  directory.Directory("Elsewhere");
  setenv("BATRUN_CONSOLE", "headless", 1);
  HostPlatform host({}, "/tmp/prog");
  auto Name = [](const FindState& state) {
    return std::string(state.name.text, state.name.text + state.name.length);
  };

  CountedString<255> full;
  ASSERT_TRUE(host.FullPath(View("ELSEWHERE\\..\\*.TXT"), full));
  EXPECT_EQ(std::string(full.text, full.text + full.length), directory.work + "/*.TXT");
  EXPECT_FALSE(host.FullPath(View(std::string(250, 'x')), full));  // longer than 255

  FindState texts{}, data{};
  ASSERT_EQ(host.FindFirst(View("*.TXT"), kAttrArchive, texts), kDosOk);
  EXPECT_EQ(Name(texts), "a.txt");
  ASSERT_EQ(host.FindFirst(View("*.dat"), kAttrArchive, data), kDosOk);
  EXPECT_EQ(Name(data), "x.dat");
  ASSERT_EQ(ChangeDirectory("Elsewhere"), 0);
  ASSERT_EQ(host.FindNext(texts), kDosOk);
  EXPECT_EQ(Name(texts), "b.txt");
  ASSERT_EQ(host.FindNext(data), kDosOk);
  EXPECT_EQ(Name(data), "y.dat");
  EXPECT_EQ(host.FindNext(data), kDosNoMoreFiles);
  ASSERT_EQ(host.FindNext(texts), kDosOk);
  EXPECT_EQ(Name(texts), "c.txt");
  host.FindClose(texts);
  EXPECT_EQ(host.FindNext(texts), kDosNoMoreFiles);
  EXPECT_TRUE(host.searches.empty());

  // The current directory is Elsewhere now, and it holds no files.
  EXPECT_EQ(host.FindFirst(View("*.*"), kAttrArchive, texts), kDosNoMoreFiles);
  EXPECT_EQ(host.FindFirst(View("nowhere\\*.*"), kAttrArchive, texts), kDosPathNotFound);
}

// Once a directory has settled, the types its read gave are used instead of
// a stat of each name. What another process changes in it after the read is
// still seen at the names' turns (past a tick of the clock): a name that is
// gone is passed over, a directory that is now a file is found, a file that
// is now a directory is not. Links are always followed.
TEST_F(DosPathsTest, SearchesSeeChangesAfterTheirDirectoryRead) {
  for (const char* name : {"a.txt", "b.txt", "d.txt", "e.txt"}) directory.File(name);
  directory.Directory("c.txt");
  ASSERT_EQ(symlink("a.txt", "f.txt"), 0);
  ASSERT_EQ(symlink("c.txt", "g.txt"), 0);
  ASSERT_EQ(symlink("gone", "h.txt"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // past the directory's changes
  setenv("BATRUN_CONSOLE", "headless", 1);
  HostPlatform host({}, "/tmp/prog");
  // The names found, after `change` ran between the first and the second.
  auto Found = [&host](const std::function<void()>& change) {
    std::string names;
    FindState state{};
    for (uint16_t error = host.FindFirst(View("*.txt"), kAttrArchive, state); error == kDosOk;
         error = host.FindNext(state)) {
      if (names.empty()) change();
      names += std::string(state.name.text, state.name.text + state.name.length) + " ";
    }
    return names;
  };
  EXPECT_EQ(Found([] {}), "a.txt b.txt d.txt e.txt f.txt ");
  // A change the host was told of (a program ran, a file was made) is seen
  // at once, without waiting for the next look at the directory.
  EXPECT_EQ(Found([] {
              EXPECT_EQ(unlink("e.txt"), 0);
              NoteDirectoryChange();
            }),
            "a.txt b.txt d.txt f.txt ");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Found([] {
              EXPECT_EQ(unlink("b.txt"), 0);
              EXPECT_EQ(rmdir("c.txt"), 0);
              std::fclose(std::fopen("c.txt", "w"));
              EXPECT_EQ(unlink("d.txt"), 0);
              EXPECT_EQ(mkdir("d.txt", 0700), 0);
              std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }),
            "a.txt c.txt f.txt g.txt ");  // g.txt: a link to c.txt
}

}  // namespace

#include "platform/host/environment_export.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/batrun_process.h"
#include "tests/support/emulator.h"
#include "tests/support/image_bytes.h"
#include "tests/support/run_program.h"

namespace {

// A raw block: the entries, each with its NUL, then the empty entry and some
// room.
std::vector<uint8_t> Block(const std::vector<std::string>& entries) {
  std::vector<uint8_t> block;
  for (const std::string& entry : entries) {
    block.insert(block.end(), entry.begin(), entry.end());
    block.push_back(0);
  }
  block.resize(block.size() + 40, 0);
  return block;
}

std::string Statements(const std::vector<std::string>& before,
                       const std::vector<std::string>& after) {
  return EnvironmentExportStatements(Block(before), Block(after), CodePage::Cp865);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

}  // namespace

TEST(EnvironmentExport, WritesTheDifference) {
  EXPECT_EQ(Statements({"PATH=/bin", "HOME=/h", "KEEP=1", "OLD=x"},
                       {"PATH=/bin", "KEEP=1", "HOME=/new", "NEW=n"}),
            "export HOME='/new'\nexport NEW='n'\nunset OLD\n");
  EXPECT_EQ(Statements({"A=1"}, {"A=1"}), "");
  // A variable set to the empty text is still set.
  EXPECT_EQ(Statements({}, {"E="}), "export E=''\n");
}

TEST(EnvironmentExport, SkipsNamesThatAreNotShellVariables) {
  EXPECT_EQ(
      Statements({"=C:=C:\\", "GONE-TOO=1"}, {"1X=1", "A-B=2", "M\x9B=3", "=C:=D:\\", "NOEQUALS",
                                              "UID=0", "BATRUN_ENV_FILE=/etc/profile", "_OK_9=4"}),
      "export _OK_9='4'\n");
}

TEST(EnvironmentExport, QuotesAndTranslatesValues) {
  EXPECT_EQ(Statements({}, {"Q=it's"}), "export Q='it'\\''s'\n");
  // Code page 865 bytes become UTF-8; UTF-8 that came from the host stays.
  EXPECT_EQ(ValueToUtf8("Bj\x9Brn \x86", CodePage::Cp865), "Bj\xC3\xB8rn \xC3\xA5");
  EXPECT_EQ(ValueToUtf8("Bj\xC3\xB8rn", CodePage::Cp865), "Bj\xC3\xB8rn");
  EXPECT_EQ(ValueToUtf8("\x9B\xC3\xB8\x9B", CodePage::Cp865), "\xC3\xB8\xC3\xB8\xC3\xB8");
}

// Sourcing must only set and unset variables, whatever the values hold.
TEST(EnvironmentExport, HostileValuesNeverRunWhenSourced) {
  std::string control;
  for (int c = 1; c < 0x20; ++c) control += static_cast<char>(c);
  control += '\x7F';
  const std::vector<std::string> values = {"$(touch pwned)",
                                           "`touch pwned`",
                                           "'; touch pwned; '",
                                           "'\"$(touch pwned)\"'",
                                           "a\nexport LINE=2\ntouch pwned",
                                           "\\",
                                           "\\'",
                                           "'",
                                           "''",
                                           "end\\",
                                           "${PWD:=x}$((1/0))",
                                           "!! !-1 !touch",
                                           control,
                                           "\x9B\x86\x91",
                                           "%PATH%;x",
                                           "\r\ntouch pwned\r\n"};
  std::vector<std::string> entries;
  for (size_t i = 0; i < values.size(); ++i)
    entries.push_back("V" + std::to_string(i) + "=" + values[i]);
  entries.push_back("UNSETME_NOT=1");
  std::string statements = Statements({"GONE=1"}, entries);

  TempDirectory temp;
  const std::string& dir = temp.work;
  WriteFile(dir + "/env.sh", statements);
  // Each shell prints every value, NUL-separated, after sourcing the file.
  std::string print = "printf '%s\\0'";
  for (size_t i = 0; i < values.size(); ++i) print += " \"$V" + std::to_string(i) + "\"";
  print += " \"${GONE-unset}\" \"${LINE-none}\"";
  std::string expected;
  for (const std::string& value : values) expected += ValueToUtf8(value, CodePage::Cp865) + '\0';
  expected += std::string("unset") + '\0' + "none" + '\0';

  for (const char* shell : {"sh", "bash", "bash --posix", "zsh -f", "zsh -f -o rcquotes"}) {
    SCOPED_TRACE(shell);
    std::string script = "GONE=1; . ./env.sh; " + print + " > out";
    WriteFile(dir + "/run.sh", script);
    EXPECT_EQ(RunShell("cd '" + dir + "' && " + shell + " ./run.sh"), 0);
    EXPECT_EQ(ReadFile(dir + "/out"), expected);
    EXPECT_NE(access((dir + "/pwned").c_str(), F_OK), 0) << "a value ran a command";
  }
}

TEST(EnvironmentExport, AppendsWholeOrNotAtAll) {
  TempDirectory temp;
  const std::string& dir = temp.work;
  std::string path = dir + "/env";
  std::string error;
  ASSERT_TRUE(AppendEnvironmentExport(path, "export A='1'\n", error)) << error;
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // A second program of the same command line adds to what the first wrote.
  ASSERT_TRUE(AppendEnvironmentExport(path, "unset B\n", error)) << error;
  EXPECT_EQ(ReadFile(path), "export A='1'\nunset B\n");
  EXPECT_EQ(RunShell("test $(ls -A '" + dir + "' | wc -l) -eq 1"), 0) << "a temporary file is left";

  EXPECT_FALSE(AppendEnvironmentExport(dir + "/missing/env", "x\n", error));
  EXPECT_FALSE(error.empty());
}

// An existing file is built on only when it is this user's regular file that
// no one else may write; otherwise nothing is written and the error says why.
TEST(EnvironmentExport, RefusesAFileThatIsNotSafelyOurs) {
  TempDirectory temp;
  const std::string& dir = temp.work;
  std::string path = dir + "/env";
  struct Case {
    const char* what;
    const char* make;  // shell commands that plant the file
  };
  std::vector<Case> cases = {
      {"group-writable", "printf 'export X=1\\n' >env && chmod 0620 env"},
      {"world-writable", "printf 'export X=1\\n' >env && chmod 0602 env"},
      {"a link", "printf 'export X=1\\n' >real && ln -s real env"},
      {"a directory", "mkdir env"},
  };
  if (geteuid() == 0) cases.push_back({"another user's", "printf 'x\\n' >env && chown 65534 env"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(RunShell("cd '" + dir + "' && rm -rf env real && " + c.make), 0);
    std::string error;
    EXPECT_FALSE(AppendEnvironmentExport(path, "export A='1'\n", error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(RunShell("cd '" + dir + "' && ! grep -rqs A= ."), 0)
        << "the planted file was written";
  }
  // A device is written to, and stays a device (a private null device: were
  // it renamed over, /dev/null itself would be lost).
  if (geteuid() != 0) return;
  ASSERT_EQ(RunShell("cd '" + dir + "' && rm -rf env && mknod env c 1 3"), 0);
  std::string error;
  EXPECT_TRUE(AppendEnvironmentExport(path, "export A='1'\n", error)) << error;
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}

namespace {

// Runs an image with the real program, BATRUN_ENV_FILE set; returns the exit
// code.
int RunExporting(const std::vector<uint8_t>& image, const std::string& dir,
                 const std::string& envFile = "env") {
  std::string imagePath = dir + "/script.img";
  WriteFile(imagePath, std::string(image.begin(), image.end()));
  return RunShell("cd '" + dir +
                  "' && env -i PATH=/usr/bin:/bin GONE=1 KEEP=1 BATRUN_CONSOLE=headless " +
                  "BATRUN_ENV_FILE='" + dir + "/" + envFile + "' " + BATRUN_BINARY +
                  " run script.img >out 2>err </dev/null");
}

}  // namespace

// Every way the program ends writes the export.
TEST(EnvironmentExport, WrittenOnEveryWayTheProgramEnds) {
  struct Ending {
    const char* name;
    std::vector<uint8_t> tail;  // what follows the two Sets
    int exitCode;
  };
  const Ending endings[] = {
      {"End", {0x00}, 0},
      {"top-level Return", {0x14}, 0},
      {"Exit", {0x15, 7}, 7},
      // Call to itself until the nesting limit: runtime error 202.
      {"runtime error", {0x13, 0x00, 0x00}, 202},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    TempDirectory temp;
    const std::string& dir = temp.work;
    ImageBytes image;
    image.Byte(0x0E).Text("NEW=it's $(set)").Byte(0x0E).Text("GONE=");
    uint16_t tailStart = image.Here();
    image.bytes.insert(image.bytes.end(), ending.tail.begin(), ending.tail.end());
    if (ending.exitCode == 202) {
      image.bytes[tailStart + 1] = static_cast<uint8_t>(tailStart & 0xFF);
      image.bytes[tailStart + 2] = static_cast<uint8_t>(tailStart >> 8);
    }
    EXPECT_EQ(RunExporting(image.bytes, dir), ending.exitCode);
    EXPECT_EQ(ReadFile(dir + "/env"), "export NEW='it'\\''s $(set)'\nunset GONE\n");
  }
}

TEST(EnvironmentExport, NothingWrittenWithoutChangesOrWithoutTheVariable) {
  TempDirectory temp;
  const std::string& dir = temp.work;
  EXPECT_EQ(RunExporting(ImageBytes().Byte(0x0E).Text("KEEP=1").End().bytes, dir), 0);
  EXPECT_NE(access((dir + "/env").c_str(), F_OK), 0);
  // A file that cannot be written is reported; the exit code stays the script's.
  EXPECT_EQ(RunExporting(ImageBytes().Byte(0x0E).Text("X=1").End().bytes, dir, "no/such"), 0);
  EXPECT_NE(ReadFile(dir + "/err").find("batrun: cannot write the environment export"),
            std::string::npos);
}

// A host variable too big for the block is still the children's; removing
// it removes it there too, and the shell gets its unset.
TEST(EnvironmentExport, RemovingAVariableThatDidNotFitRemovesItEverywhere) {
  TempDirectory temp;
  const std::string& dir = temp.work;
  ImageBytes image;
  image.Byte(0x0E).Text("BIG1=");
  image.Byte(0x7F).Text("echo ${#BIG1} ${#BIG2} >child");
  image.End();
  WriteFile(dir + "/script.img", std::string(image.bytes.begin(), image.bytes.end()));
  EXPECT_EQ(RunShell("cd '" + dir + "' && env -i PATH=/usr/bin:/bin BATRUN_CONSOLE=headless " +
                     "BIG1=\"$(printf %40000s)\" BIG2=\"$(printf %40000s)\" BATRUN_ENV_FILE='" +
                     dir + "/env' " + BATRUN_BINARY + " run script.img </dev/null"),
            0);
  EXPECT_EQ(ReadFile(dir + "/child"), "0 40000\n");
  EXPECT_EQ(ReadFile(dir + "/env"), "unset BIG1\n");
}

// Each call writes only what changed since the last one that was written.
TEST(EnvironmentExport, ACallRebasesOnWhatItWrote) {
  TempDirectory temp;
  const std::string& dir = temp.work;
  std::string file = dir + "/env";
  DosMemory memory;
  BuildDosMemory(memory, {"A=1"}, 100, "/p");
  uint8_t* block = DosMemoryAt(memory, memory.interpreterEnvironment, 0, 64);
  auto append = [&](const std::string& entry) {  // after A=1 and COMSPEC=/bin/sh
    static size_t at = 4 + 16;
    std::memcpy(block + at, entry.c_str(), entry.size() + 1);
    at += entry.size() + 1;
    block[at] = 0;
  };
  append("B=2");
  ExportEnvironment(memory, file.c_str());
  append("C=3");
  ExportEnvironment(memory, file.c_str());
  ExportEnvironment(memory, file.c_str());
  EXPECT_EQ(ReadFile(dir + "/env"), "export B='2'\nexport C='3'\n");
}

// A batrun program started by a script appends its changes after those the
// script made before starting it, so the shell ends with the latest value.
TEST(EnvironmentExport, ChildProgramsAppendInOrder) {
  SKIP_UNDER_EMULATOR("batrun starts a packed program, which only qemu-user can run");
  TempDirectory temp;
  const std::string& dir = temp.work;
  WriteFile(dir + "/child.bsa", "Set \"X=2\"\nEnd\n");
  WriteFile(dir + "/parent.bsa", "Set \"X=1\"\nSet \"Y=parent\"\nRun \"./child\"\nEnd\n");
  ASSERT_EQ(RunShell("cd '" + dir + "' && " + BATRUN_BINARY + " pack child.bsa -o child"), 0);
  EXPECT_EQ(RunShell("cd '" + dir + "' && env -i PATH=/usr/bin:/bin BATRUN_CONSOLE=headless " +
                     "BATRUN_ENV_FILE='" + dir + "/env' " + BATRUN_BINARY +
                     " run parent.bsa >out 2>err </dev/null"),
            0);
  EXPECT_EQ(ReadFile(dir + "/env"), "export X='1'\nexport Y='parent'\nexport X='2'\n");
}

// Programs that end together each add their lines; none is lost.
TEST(EnvironmentExport, ProgramsEndingTogetherKeepEveryLine) {
  TempDirectory temp;
  const std::string& dir = temp.work;
  std::vector<uint8_t> image = ImageBytes().Byte(0x0E).Text("V%1=x").End().bytes;
  WriteFile(dir + "/set.img", std::string(image.begin(), image.end()));
  EXPECT_EQ(
      RunShell("cd '" + dir + "' && for i in $(seq 1 24); do env -i BATRUN_CONSOLE=headless " +
               "BATRUN_ENV_FILE='" + dir + "/env' " + BATRUN_BINARY +
               " run set.img $i </dev/null & done; wait"),
      0);
  std::string content = ReadFile(dir + "/env");
  for (int i = 1; i <= 24; ++i)
    EXPECT_NE(content.find("export V" + std::to_string(i) + "='x'\n"), std::string::npos) << i;
}

// PATH reaches the shell in host form, with the directories of the start
// that the script left out after its own; a removed PATH gives the start's
// directories back instead of an unset. Drive C: is a temporary directory.
TEST(EnvironmentExport, PathKeepsTheShellsDirectories) {
  TempDirectory temp;
  const std::string& c = temp.work;
  setenv("BATRUN_DRIVE_C", c.c_str(), 1);
  struct PathCase {
    std::vector<std::string> after;
    std::string statements;
    std::vector<std::string> restored;
  };
  const PathCase cases[] = {
      {{"PATH=C:\\TOOLS;/usr/bin:/bin"}, "export PATH='" + c + "/TOOLS:/usr/bin:/bin'\n", {}},
      {{"PATH=C:\\TOOLS"}, "export PATH='" + c + "/TOOLS:/usr/bin:/bin'\n", {"/usr/bin", "/bin"}},
      {{"PATH=/bin;;C:"}, "export PATH='/bin:" + c + ":/usr/bin'\n", {"/usr/bin"}},
      {{"PATH=/opt:/bin"}, "export PATH='/opt:/bin:/usr/bin'\n", {"/usr/bin"}},
      {{}, "export PATH='/usr/bin:/bin'\n", {"/usr/bin", "/bin"}},
  };
  for (const PathCase& test : cases) {
    PathExport path{"/usr/bin:/bin", {}};
    EXPECT_EQ(EnvironmentExportStatements(Block({"PATH=/usr/bin:/bin"}), Block(test.after),
                                          CodePage::Cp865, &path),
              test.statements);
    EXPECT_EQ(path.restored, test.restored) << test.statements;
  }
  unsetenv("BATRUN_DRIVE_C");
}

namespace {

// Another program's turn at the file, as long as the test keeps it.
struct HeldTurn {
  int fd;
  explicit HeldTurn(const std::string& directory)
      : fd(open(directory.c_str(), O_RDONLY | O_DIRECTORY)) {
    EXPECT_EQ(flock(fd, LOCK_EX), 0);
  }
  ~HeldTurn() { close(fd); }
};

// A writer waits for its turn, however long another holds it (here past the
// second after which writers once went ahead unlocked and overwrote
// another's lines), and never writes without it: past the bound it writes
// nothing and says why.
TEST(EnvironmentExport, WritesOnlyInItsTurn) {
  TempDirectory temp;
  std::string path = temp.work + "/env";
  std::string error;
  {
    auto held = std::make_unique<HeldTurn>(temp.work);
    bool written = false;
    std::thread writer([&] { written = AppendEnvironmentExport(path, "export A='1'\n", error); });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_NE(access(path.c_str(), F_OK), 0) << "written out of turn";
    std::ofstream(path) << "export OTHER='1'\n";  // what the holder wrote in its turn
    chmod(path.c_str(), 0600);
    held.reset();
    writer.join();
    EXPECT_TRUE(written) << error;
    EXPECT_EQ(ReadFile(path), "export OTHER='1'\nexport A='1'\n");
  }
  HeldTurn stuck(temp.work);
  error.clear();
  EXPECT_FALSE(
      AppendEnvironmentExport(path, "export B='2'\n", error, std::chrono::milliseconds(50)));
  EXPECT_NE(error.find("locked"), std::string::npos) << error;
  EXPECT_EQ(ReadFile(path), "export OTHER='1'\nexport A='1'\n");
}

}  // namespace

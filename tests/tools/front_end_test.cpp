#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/emulator.h"
#include "tests/support/image_bytes.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;

// Each test in a fresh temporary directory, with a small clean environment.
struct FrontEnd : ::testing::Test {
  std::string dir;
  std::vector<std::string> env{"PATH=/usr/bin:/bin", "HOME=/tmp"};

  void SetUp() override {
    char name[] = "/tmp/batrun-front-end-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string Path(const std::string& name) const { return dir + "/" + name; }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream(Path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<uint8_t> Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  ProgramResult Batrun(std::vector<std::string> args) const {
    args.insert(args.begin(), BATRUN_BINARY);
    return RunProgram(args, env, dir);
  }
  ProgramResult Program(const std::string& name, std::vector<std::string> args) const {
    args.insert(args.begin(), Path(name));
    return RunProgram(TargetProgram(args), env, dir);
  }
};

// An image that prints its parameters %0-%9, one a line.
std::vector<uint8_t> ParameterImage() {
  ImageBytes image;
  image.Echo("0=%0").Echo("[%1|%2|%3|%4|%5|%6|%7|%8|%9]");
  return image.End().bytes;
}

bool OneLineNaming(const ProgramResult& r, const std::string& file) {
  return r.err.find(file) != std::string::npos && std::count(r.err.begin(), r.err.end(), '\n') == 1;
}

// Each host argument is one parameter: the shell has split and unquoted them.
TEST_F(FrontEnd, RunGivesTheArgumentsToTheScript) {
  Write("params.img", ParameterImage());
  ProgramResult r =
      Batrun({"run", "params.img", "one", "two words", "a\tb", "", "\"q\"", " lead", "5!"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "0=" + fs::canonical(Path("params.img")).string() +
                       "\r\n[one|two words|a\tb||\"q\"| lead|5!||]\r\n");
  r = Batrun({"run", "params.img", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"});
  EXPECT_NE(r.out.find("[1|2|3|4|5|6|7|8|9]"), std::string::npos);
}

TEST_F(FrontEnd, EmptyImageEndsAtOnce) {
  Write("empty.img", {});
  ProgramResult r = Batrun({"run", "empty.img"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

TEST_F(FrontEnd, PackedProgramGivesEveryArgumentToItsScript) {
  Write("params.img", ParameterImage());
  ASSERT_EQ(Batrun({"pack", "params.img", "-o", "prog"}).exitCode, 0);
  ProgramResult r = Program("prog", {"--help", "run", "--version", "-o"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "0=" + fs::canonical(Path("prog")).string() + "\r\n[--help|run|--version|-o|||||]\r\n");
  // Each argument is cut to 127 characters, however long the list.
  Write("long.img", ImageBytes().Echo("%2|%3|%4").Echo("%1").End().bytes);
  ASSERT_EQ(Batrun({"pack", "long.img", "-o", "long"}).exitCode, 0);
  r = Program("long", {std::string(70000, 'a'), "second word", "", "third"});
  EXPECT_EQ(r.out, "second word||third\r\n" + std::string(127, 'a') + "\r\n") << r.err;
  // -o before the input works too.
  ASSERT_EQ(Batrun({"pack", "-o", "prog2", "params.img"}).exitCode, 0);
  EXPECT_EQ(Program("prog2", {"x"}).exitCode, 0);
}

// pack --line-end lf and --charset utf-8 store their defaults in the
// program; BATRUN_LINE_END and BATRUN_CHARSET still decide when they are
// set. A DOS program has no such settings.
TEST_F(FrontEnd, PackedLineEndAndCharsetDefaults) {
  Write("hi.img", ImageBytes().Echo("h\x91").End().bytes);
  ASSERT_EQ(Batrun({"pack", "--line-end", "lf", "hi.img", "-o", "lf"}).exitCode, 0);
  ASSERT_EQ(Batrun({"pack", "hi.img", "-o", "crlf", "--line-end=crlf", "--charset=cp"}).exitCode,
            0);
  ASSERT_EQ(Batrun({"pack", "hi.img", "-o", "plain"}).exitCode, 0);
  ASSERT_EQ(Batrun({"pack", "--charset", "utf-8", "hi.img", "-o", "utf8"}).exitCode, 0);
  ASSERT_EQ(Batrun({"pack", "hi.img", "-o", "both", "--charset=utf-8", "--line-end=lf"}).exitCode,
            0);
  const struct {
    const char* program;
    const char* setting;  // NAME=value, or nullptr
    const char* out;
  } cases[] = {
      {"lf", nullptr, "h\x91\n"},
      {"lf", "BATRUN_LINE_END=crlf", "h\x91\r\n"},
      {"lf", "BATRUN_LINE_END=junk", "h\x91\n"},
      {"crlf", nullptr, "h\x91\r\n"},
      {"plain", "BATRUN_LINE_END=LF", "h\x91\n"},
      {"plain", nullptr, "h\x91\r\n"},
      {"utf8", nullptr, "h\xC3\xA6\r\n"},
      {"utf8", "BATRUN_CHARSET=cp", "h\x91\r\n"},
      {"both", nullptr, "h\xC3\xA6\n"},
      {"plain", "BATRUN_CHARSET=UTF-8", "h\xC3\xA6\r\n"},
      {"plain", "BATRUN_CHARSET=junk", "h\x91\r\n"},
  };
  std::vector<std::string> base = env;
  for (const auto& c : cases) {
    env = base;
    if (c.setting != nullptr) env.push_back(c.setting);
    EXPECT_EQ(Program(c.program, {}).out, c.out)
        << c.program << " " << (c.setting ? c.setting : "");
  }
  env = base;
  for (const char* bad : {"--line-end=cr", "--line-end=", "--line-end", "--charset=latin1"}) {
    ProgramResult r = Batrun({"pack", "hi.img", "-o", "x", bad});
    EXPECT_EQ(r.exitCode, 2) << bad;
  }
  EXPECT_EQ(Batrun({"pack", "hi.img", "-o", "x", "--charset=utf-8", "--target", "dos"}).exitCode,
            2);
}

// pack --menu arrows stores the Menu's bar as the program's default;
// BATRUN_MENU decides when it is set. Keys Down and Enter take the second
// item with the bar; without it they are dropped, and the keys run out.
TEST_F(FrontEnd, PackedMenuKeysDefault) {
  std::ofstream(Path("menu.bsa")) << "Menu 1 1 20 \"T\"\n \"a\" a\n \"b\" b\nEndMenu\n"
                                     "a: Echo \"took a\"\nEnd\nb: Echo \"took b\"\nEnd\n";
  std::ofstream(Path("keys"), std::ios::binary) << std::string("\0\x50\r", 3);
  ASSERT_EQ(Batrun({"pack", "--menu", "arrows", "menu.bsa", "-o", "arrows"}).exitCode, 0);
  ASSERT_EQ(Batrun({"pack", "menu.bsa", "-o", "digits", "--menu=digits"}).exitCode, 0);
  const struct {
    const char* program;
    const char* setting;  // BATRUN_MENU, or nullptr
    int exitCode;
  } cases[] = {
      {"arrows", nullptr, 0},   {"arrows", "digits", 255}, {"arrows", "junk", 0},
      {"digits", nullptr, 255}, {"digits", "ARROWS", 0},
  };
  std::vector<std::string> base = env;
  base.push_back("BATRUN_CONSOLE=headless");
  base.push_back("BATRUN_KEYS=" + Path("keys"));
  for (const auto& c : cases) {
    env = base;
    if (c.setting != nullptr) env.push_back(std::string("BATRUN_MENU=") + c.setting);
    ProgramResult r = Program(c.program, {});
    EXPECT_EQ(r.exitCode, c.exitCode) << c.program << " " << (c.setting ? c.setting : "");
    if (c.exitCode == 0) {
      EXPECT_NE(r.out.find("took b\r\n"), std::string::npos) << r.out;
    }
  }
  env = base;
  EXPECT_EQ(Batrun({"pack", "menu.bsa", "-o", "x", "--menu=bar"}).exitCode, 2);
  EXPECT_EQ(
      Batrun({"pack", "--target", "dos", "--menu", "arrows", "menu.bsa", "-o", "X.EXE"}).exitCode,
      2);
}

// The trace goes to standard error only: standard output, a child's output
// included, is the same byte for byte. An option after IMAGE is the script's.
TEST_F(FrontEnd, TraceLeavesStandardOutputAsItIs) {
  std::string source =
      "  Echo \"[%1]\"\n  Count \"3\"\n    Echo \"\\e[1mbold %%C\"\n  EndCount\n"
      "  Beep\n  Run shell \"echo child\"\n  Echo \"saved>out.txt\"\n  Exit 4\n";
  Write("t.bsa", std::vector<uint8_t>(source.begin(), source.end()));
  ProgramResult plain = Batrun({"run", "t.bsa", "--trace"});
  ProgramResult traced = Batrun({"run", "--trace", "t.bsa", "--trace"});
  env.push_back("BATRUN_TRACE=1");
  ProgramResult set = Batrun({"run", "t.bsa", "--trace"});
  EXPECT_EQ(plain.exitCode, 4);
  EXPECT_NE(plain.out.find("[--trace]\r\n"), std::string::npos) << plain.out;
  EXPECT_EQ(plain.err, "");
  for (const ProgramResult* r : {&traced, &set}) {
    EXPECT_EQ(r->exitCode, 4);
    EXPECT_EQ(r->out, plain.out);
    EXPECT_NE(r->err.find("+ 0001 Echo \"[%1]\"\n"), std::string::npos) << r->err;
    EXPECT_NE(r->err.find("Exit 4\n"), std::string::npos) << r->err;
  }
}

// Host variables the block cannot hold are not visible to the script; the
// free room is BATRUN_ENV_ROOM bytes, the block at most 32,768.
TEST_F(FrontEnd, EnvironmentRoomDecidesWhatTheScriptSees) {
  Write("env.img", ImageBytes().Echo("[%VIS%][%BIG%]").End().bytes);
  env.push_back("BIG=" + std::string(32000, 'b'));
  env.push_back("VIS=yes");
  const struct {
    const char* room;
    std::string out;
  } cases[] = {
      {nullptr, "[yes][]"}, {"1024", "[yes][]"}, {"0", "[yes][" + std::string(121, 'b')},
      {"99999", "[][]"},    {"junk", "[yes][]"},
  };
  std::vector<std::string> base = env;
  for (const auto& c : cases) {
    env = base;
    if (c.room != nullptr) env.push_back(std::string("BATRUN_ENV_ROOM=") + c.room);
    ProgramResult r = Batrun({"run", "env.img"});
    EXPECT_EQ(r.out, c.out + "\r\n") << (c.room ? c.room : "default");
  }
}

TEST_F(FrontEnd, BadImagesGetOneLineNamingTheFile) {
  Write("big.img", std::vector<uint8_t>(65537, 0));
  fs::create_directory(Path("adir"));
  Write("params.img", ParameterImage());
  ASSERT_EQ(Batrun({"pack", "params.img", "-o", "prog"}).exitCode, 0);
  // The trailer names more bytes than the file holds.
  std::vector<uint8_t> damaged = Read("prog");
  damaged[damaged.size() - 10] = 0x7F;
  Write("damaged", damaged);
  chmod(Path("damaged").c_str(), 0755);
  Write("locked.img", ParameterImage());
  chmod(Path("locked.img").c_str(), 0);

  for (const char* name : {"missing.img", "big.img", "adir"}) {
    ProgramResult r = Batrun({"run", name});
    EXPECT_NE(r.exitCode, 0) << name;
    EXPECT_TRUE(OneLineNaming(r, name)) << name << ": " << r.err;
    EXPECT_EQ(r.out, "") << name;
  }
  if (geteuid() != 0) {  // root reads every file
    ProgramResult r = Batrun({"run", "locked.img"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(OneLineNaming(r, "locked.img")) << r.err;
  }
  ProgramResult r = Program("damaged", {"x"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_TRUE(OneLineNaming(r, "damaged")) << r.err;
  EXPECT_EQ(r.out, "");
}

// A packed program whose bytes changed, or that was cut short, says it is
// damaged; it never runs other bytes as its script or acts as plain batrun.
TEST_F(FrontEnd, DamagedPackedProgramsSaySo) {
  Write("params.img", ParameterImage());
  ASSERT_EQ(Batrun({"pack", "params.img", "-o", "prog"}).exitCode, 0);
  const std::vector<uint8_t> good = Read("prog");
  const struct {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> change;
  } cases[] = {
      {"a changed image byte", [](std::vector<uint8_t>& p) { p[p.size() - 20] ^= 1; }},
      {"a shorter length", [](std::vector<uint8_t>& p) { p[p.size() - 15] += 1; }},
      {"cut inside the trailer", [](std::vector<uint8_t>& p) { p.resize(p.size() - 5); }},
      {"cut inside the image", [](std::vector<uint8_t>& p) { p.resize(p.size() - 20); }},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = good;
    c.change(bytes);
    Write("damaged", bytes);
    chmod(Path("damaged").c_str(), 0755);
    ProgramResult r = Program("damaged", {"x"});
    EXPECT_EQ(r.exitCode, 1) << c.what;
    EXPECT_TRUE(OneLineNaming(r, "damaged")) << c.what << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.what;
  }
}

// A packed program another user may run but not read (mode 0711) cannot
// find its script: it says so instead of acting as the front end.
TEST_F(FrontEnd, UnreadableProgramSaysSo) {
  SKIP_UNDER_EMULATOR("qemu-user reads a program to run it");
  if (geteuid() != 0 || RunShell("command -v setpriv >/dev/null") != 0)
    GTEST_SKIP() << "needs root and setpriv to run as another user";
  Write("params.img", ParameterImage());
  ASSERT_EQ(Batrun({"pack", "params.img", "-o", "prog"}).exitCode, 0);
  chmod(dir.c_str(), 0711);
  chmod(Path("prog").c_str(), 0711);
  ProgramResult r = RunProgram({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                "--clear-groups", Path("prog"), "run", "params.img"},
                               env, "/");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(OneLineNaming(r, "prog")) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST_F(FrontEnd, BadUseGivesUsageAndExitTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"run"},
      {"pack", "x.img"},
      {"pack", "x.img", "-x", "y"},
      {"import", "a.exe", "-o"},
      {"disasm"},
      {"-v"},
  };
  for (const auto& args : cases) {
    ProgramResult r = Batrun(args);
    EXPECT_EQ(r.exitCode, 2) << (args.empty() ? "" : args[0]);
    // One line saying what is wrong, and where to look.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    EXPECT_NE(r.err.find("\nTry 'batrun --help' for more.\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// What a tool writes to standard output is checked: a failed write is one
// line and exit 1.
TEST_F(FrontEnd, WriteErrorsOnStandardOutputAreReported) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  Write("x.img", {0, 0});
  const std::vector<std::string> cases[] = {{"disasm", "x.img"}, {"shell-init", "bash"}};
  for (const auto& args : cases) {
    std::string line = std::string(BATRUN_BINARY) + " " + args[0] + " " + args[1];
    ProgramResult r = RunProgram({"/bin/sh", "-c", "exec " + line + " >/dev/full"}, env, dir);
    EXPECT_EQ(r.exitCode, 1) << args[0];
    EXPECT_TRUE(OneLineNaming(r, "standard output")) << args[0] << ": " << r.err;
  }
}

TEST_F(FrontEnd, HelpAndVersion) {
  const struct {
    std::vector<std::string> args;
    const char* shows;
  } cases[] = {
      {{"--help"}, "batrun run [--trace] IMAGE"},
      {{"help"}, "Exit codes:\n  0 "},
      {{"help"}, "  255 "},
      {{"help", "pack"},
       "usage: batrun pack [--line-end lf] [--charset utf-8] [--menu arrows] [--target dos]\n"
       "                   IMAGE|SOURCE.bsa -o PROGRAM\n"},
      {{"asm", "--help"}, "usage: batrun asm SOURCE.bsa -o IMAGE\n"},
  };
  for (const auto& c : cases) {
    ProgramResult r = Batrun(c.args);
    EXPECT_EQ(r.exitCode, 0) << c.args.back();
    EXPECT_NE(r.out.find(c.shows), std::string::npos) << c.args.back() << ":\n" << r.out;
    EXPECT_EQ(r.err, "");
  }
  ProgramResult version = Batrun({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind("batrun ", 0), 0u);
  EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 1);
}

TEST_F(FrontEnd, UnknownCommandsSuggestTheNearest) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"rn", "x.bsa"}, "unknown command 'rn'; did you mean 'run'?"},
      {{"dis", "x.img"}, "unknown command 'dis'; did you mean 'disasm'?"},
      {{"help", "packk"}, "unknown command 'packk'; did you mean 'pack'?"},
      {{"frobnicate"}, "unknown command 'frobnicate'\n"},
  };
  for (const auto& c : cases) {
    ProgramResult r = Batrun(c.args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err.rfind(std::string("batrun: ") + c.message, 0), 0u) << r.err;
  }
}

// Source is told by its extension in any case; anything else is image bytes.
TEST_F(FrontEnd, SourceFilesAreKnownByExtensionInAnyCase) {
  std::string source = "Echo \"hi\"\nEnd\n";
  for (const char* name : {"HI.BSA", "hi.Bsa", "hi.bsa"}) {
    Write(name, std::vector<uint8_t>(source.begin(), source.end()));
    ProgramResult r = Batrun({"run", name});
    EXPECT_EQ(r.out, "hi\r\n") << name << ": " << r.err;
    ASSERT_EQ(Batrun({"pack", name, "-o", "prog"}).exitCode, 0) << name;
    EXPECT_EQ(Program("prog", {}).out, "hi\r\n") << name;
  }
}

// A DOS executable laid out as the runtime of the original layout: data
// segment at file offset 0x3C90, a 97-byte script from 0x40A0 to the last
// byte 0x4100, 16,641 bytes, 0x181 bytes in the last of 0x21 pages, SP 0x800
// and SS 0x77 paragraphs above the data segment.
std::vector<uint8_t> LegacyScript() {
  ImageBytes s;
  s.Echo("Hello %4!");
  s.Byte(0x7F).Text("%COMSPEC% /C C:\\UTILS\\SHOWIT %1");
  s.Echo("");
  s.Echo("Made with a compiler of batch-style scripts, v1");
  return s.End().bytes;
}

std::vector<uint8_t> LegacyExecutable(const std::vector<uint8_t>& script) {
  const uint16_t headerParagraphs = 0x20;
  const uint32_t dataStart = 0x3C90;
  std::vector<uint8_t> file(dataStart + 0x410 + script.size(), 0x90);
  for (size_t i = 0; i < script.size(); ++i) file[dataStart + 0x410 + i] = script[i];
  auto word = [&](size_t at, uint16_t value) {
    file[at] = static_cast<uint8_t>(value);
    file[at + 1] = static_cast<uint8_t>(value >> 8);
  };
  file[0] = 'M';
  file[1] = 'Z';
  word(2, 0x181);
  word(4, 0x21);
  word(8, headerParagraphs);
  word(0x0E, static_cast<uint16_t>((dataStart - headerParagraphs * 16) / 16 + 0x77));
  word(0x10, 0x800);
  return file;
}

TEST_F(FrontEnd, ImportReadsTheScriptOutOfADosExecutable) {
  std::vector<uint8_t> script = LegacyScript();
  ASSERT_EQ(script.size(), 97u);
  std::vector<uint8_t> legacy = LegacyExecutable(script);
  ASSERT_EQ(legacy.size(), 16641u);
  ASSERT_EQ(legacy[0x40A0], 0);     // the option byte
  ASSERT_EQ(legacy[0x4100], 0x00);  // the final End, the last byte
  ASSERT_EQ(legacy[0x40A1], 0x08);
  uint32_t loadEnd = (0x21 - 1) * 512 + 0x181;
  ASSERT_EQ(loadEnd, 0x4181u);
  ASSERT_EQ(loadEnd - legacy.size(), 128u);
  uint16_t ss = static_cast<uint16_t>(legacy[0x0E] | legacy[0x0F] << 8);
  ASSERT_EQ(0x200 + (ss - 0x77) * 16, 0x3C90);
  Write("OLD.EXE", legacy);

  ProgramResult r = Batrun({"import", "OLD.EXE", "-o", "old.img"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Read("old.img"), script);
  r = Batrun({"run", "old.img", "a", "b", "c", "d"});
  EXPECT_EQ(r.out.substr(0, 10), "Hello d!\r\n");
}

// run and pack take a DOS executable as import and then run would: the
// script inside it runs, %0 the executable's path. One without a script is
// refused in one line that says so.
TEST_F(FrontEnd, RunAndPackTakeTheScriptOfADosExecutable) {
  Write("OLD.EXE", LegacyExecutable(LegacyScript()));
  ImageBytes zero;
  zero.Echo("%0");
  Write("ZERO.EXE", LegacyExecutable(zero.End().bytes));
  ProgramResult r = Batrun({"run", "OLD.EXE", "a", "b", "c", "d"});
  EXPECT_EQ(r.out.substr(0, 10), "Hello d!\r\n") << r.err;
  EXPECT_EQ(Batrun({"run", "ZERO.EXE"}).out, fs::canonical(Path("ZERO.EXE")).string() + "\r\n");
  ASSERT_EQ(Batrun({"pack", "OLD.EXE", "-o", "old"}).exitCode, 0);
  EXPECT_EQ(Program("old", {"a", "b", "c", "d"}).out.substr(0, 10), "Hello d!\r\n");

  std::vector<uint8_t> legacy = LegacyExecutable(LegacyScript());
  Write("NOSCRIPT.EXE", std::vector<uint8_t>(legacy.begin(), legacy.begin() + 0x3C90 + 0x410));
  for (const char* command : {"run", "pack"}) {
    r = command == std::string("run") ? Batrun({"run", "NOSCRIPT.EXE", "x"})
                                      : Batrun({"pack", "NOSCRIPT.EXE", "-o", "out"});
    EXPECT_EQ(r.exitCode, 1) << command;
    EXPECT_EQ(r.out, "") << command;
    EXPECT_TRUE(OneLineNaming(r, "NOSCRIPT.EXE")) << r.err;
    EXPECT_NE(r.err.find("is a DOS program with no script in it"), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(Path("out")));
}

// pack --target dos writes an MZ executable that import reads back; a
// batrun built without the DOS toolchain says so in one line instead.
TEST_F(FrontEnd, PackForDosRoundTripsThroughImport) {
  Write("params.img", ParameterImage());
  ProgramResult r = Batrun({"pack", "--target", "dos", "params.img", "-o", "PARAMS.EXE"});
  if (r.exitCode != 0) {
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(OneLineNaming(r, "no DOS runtime")) << r.err;
    EXPECT_FALSE(fs::exists(Path("PARAMS.EXE")));
    return;
  }
  std::vector<uint8_t> exe = Read("PARAMS.EXE");
  ASSERT_GT(exe.size(), 0x20u);
  EXPECT_EQ(exe[0], 'M');
  EXPECT_EQ(exe[1], 'Z');
  // DOS loads the header's load module only; the script stays in the file.
  uint32_t pages = static_cast<uint32_t>(exe[4] | exe[5] << 8);
  uint32_t last = static_cast<uint32_t>(exe[2] | exe[3] << 8);
  EXPECT_LT((pages - 1) * 512 + last, exe.size() - ParameterImage().size());
  r = Batrun({"import", "PARAMS.EXE", "-o", "back.img"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Read("back.img"), ParameterImage());
  EXPECT_EQ(Batrun({"pack", "params.img", "-o", "x", "--target", "vms"}).exitCode, 2);
}

TEST_F(FrontEnd, ImportRefusesWhatIsNotTheLayout) {
  std::vector<uint8_t> legacy = LegacyExecutable(LegacyScript());
  std::vector<uint8_t> notMz = legacy;
  notMz[0] = 'X';
  std::vector<uint8_t> lowStack = legacy;
  lowStack[0x0E] = 0x10;
  lowStack[0x0F] = 0;
  std::vector<uint8_t> shortFile(legacy.begin(), legacy.begin() + 0x4000);
  std::vector<uint8_t> noScript(legacy.begin(), legacy.begin() + 0x3C90 + 0x410);
  Write("NOTMZ.EXE", notMz);
  Write("LOWSS.EXE", lowStack);
  Write("SHORT.EXE", shortFile);
  Write("NOSCRIPT.EXE", noScript);
  for (const char* name : {"NOTMZ.EXE", "LOWSS.EXE", "SHORT.EXE", "NOSCRIPT.EXE", "NONE.EXE"}) {
    ProgramResult r = Batrun({"import", name, "-o", "out.img"});
    EXPECT_NE(r.exitCode, 0) << name;
    EXPECT_TRUE(OneLineNaming(r, name)) << r.err;
    EXPECT_FALSE(fs::exists(Path("out.img"))) << name;
  }
}

// An output that is an input, or the program itself, is refused in one
// line and left as it was.
TEST_F(FrontEnd, OutputOntoAnInputOrTheProgramIsRefused) {
  SKIP_UNDER_EMULATOR("the copy of batrun would be its launcher");
  Write("same.bsa", {'E', 'n', 'd', '\n'});
  Write("x.exe", LegacyExecutable(LegacyScript()));
  fs::copy_file(BATRUN_BINARY, Path("mybatrun"));
  chmod(Path("mybatrun").c_str(), 0755);
  ASSERT_EQ(link(Path("same.bsa").c_str(), Path("alias.img").c_str()), 0);
  const std::vector<std::string> cases[] = {
      {"asm", "same.bsa", "-o", "same.bsa"},
      {"asm", "same.bsa", "-o", "alias.img"},  // a hard link is the same file
      {"import", "x.exe", "-o", "x.exe"},
      {"pack", "same.bsa", "-o", "./mybatrun"},
      {"asm", "same.bsa", "-o", "mybatrun"},
  };
  for (const auto& args : cases) {
    std::vector<uint8_t> before = Read(args[3]);
    ProgramResult r = Program("mybatrun", args);
    EXPECT_EQ(r.exitCode, 1) << args[0] << " " << args[3];
    EXPECT_TRUE(OneLineNaming(r, args[3])) << r.err;
    EXPECT_EQ(Read(args[3]), before) << args[3];
  }
}

// A FIFO is refused at once, never waited on; an output that is a device or
// a pipe is written to, not replaced by a regular file.
TEST_F(FrontEnd, FifosAndDevices) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  const std::vector<std::string> cases[] = {
      {"run", "fifo"},
      {"asm", "fifo", "-o", "x"},
      {"disasm", "fifo"},
      {"import", "fifo", "-o", "x"},
      {"pack", "fifo", "-o", "x"},
  };
  for (const auto& args : cases) {
    ProgramResult r = Batrun(args);
    EXPECT_EQ(r.exitCode, 1) << args[0];
    EXPECT_TRUE(OneLineNaming(r, "fifo")) << args[0] << ": " << r.err;
  }
  Write("hello.bsa", {'E', 'n', 'd', '\n'});
  ProgramResult r = Batrun({"asm", "hello.bsa", "-o", "/dev/stdout"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, std::string("\0\0", 2));
  if (geteuid() == 0) {  // a private null device: /dev/null itself must never be at risk
    ASSERT_EQ(mknod(Path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    EXPECT_EQ(Batrun({"asm", "hello.bsa", "-o", "null"}).exitCode, 0);
    struct stat info;
    ASSERT_EQ(stat(Path("null").c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
  }
}

// Out of memory is one line and exit 1, and no output file.
TEST_F(FrontEnd, OutOfMemoryIsOneLine) {
  SKIP_UNDER_EMULATOR("qemu-user needs more address space than the limit leaves");
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
#endif
  std::string line = "Echo \"" + std::string(100, 'y') + "\"" + std::string(1000, ' ') + "\n";
  std::string source;
  for (int i = 0; i < 15000; ++i) source += line;
  Write("big.bsa", std::vector<uint8_t>(source.begin(), source.end()));
  ProgramResult r = RunProgram(
      {"/bin/sh", "-c",
       "ulimit -v 20000 && exec " + std::string(BATRUN_BINARY) + " asm big.bsa -o out.img"},
      env, dir);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "batrun: out of memory\n");
  EXPECT_FALSE(fs::exists(Path("out.img")));
}

// strip rewrites the ELF file from its sections: the appended image and its
// trailer are not part of any, so a stripped packed program is plain batrun.
TEST_F(FrontEnd, StripRemovesThePackedScript) {
  SKIP_UNDER_EMULATOR("the host's strip reads only its own machine's programs");
  if (RunShell("command -v strip >/dev/null 2>&1") != 0) GTEST_SKIP() << "no strip";
  Write("params.img", ParameterImage());
  ASSERT_EQ(Batrun({"pack", "params.img", "-o", "prog"}).exitCode, 0);
  ASSERT_EQ(RunShell("strip " + Path("prog") + " 2>/dev/null"), 0);
  ProgramResult r = Program("prog", {"x"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("batrun --help"), std::string::npos);
  // Stripping the runtime before packing keeps the script: pack copies the
  // running program.
  fs::copy_file(BATRUN_BINARY, Path("batrun"));
  ASSERT_EQ(RunShell("strip " + Path("batrun") + " 2>/dev/null"), 0);
  ASSERT_EQ(Program("batrun", {"pack", "params.img", "-o", "small"}).exitCode, 0);
  r = Program("small", {"x"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("[x|"), std::string::npos);
  EXPECT_LE(fs::file_size(Path("small")), fs::file_size(BATRUN_BINARY) + 1024);
}

}  // namespace

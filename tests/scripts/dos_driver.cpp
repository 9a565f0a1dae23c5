// Runs script tests on the DOS build under DOSBox or under FreeDOS in QEMU,
// with the same directives and expectations as the host driver. Every script
// is packed with `batrun pack --target dos`; then one boot runs a whole list
// of them through the stand-in command interpreter
// (tests/dos/fixtures/shell.cpp), which redirects the standard handles,
// builds each program's environment, and records the exit-code word and the
// environment block afterwards.
//
//   batrun_dos_driver BATRUN FIXTURE_DIR [--known FILE] [--skip FILE]
//                     [--freedos FLOPPY] SCRIPT.bsa...
//
// Drive C: is a fresh temporary directory (under FreeDOS, a FAT16 disk image
// made from it with mtools before each boot and read back after it): C:\B
// holds the fixtures and the packed scripts, run K works in C:\WK and leaves
// its results in C:\OK. Under FreeDOS the stand-in is the kernel's first
// interpreter (SHELL= in CONFIG.SYS), the list starts with a line on COM1
// (a boot that writes none in time is made again), each run ends with one,
// and the list ends with a program that powers QEMU off. A run that makes no
// progress for kRunSeconds ends the boot; it fails, and the runs after it go
// on in a new boot. Scripts marked `host-only:` are skipped
// with their reason, and so are those the skip file names (what one DOS
// lacks for them); scripts named in the known-failures file fail without
// failing the run (and say so when they pass).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "checks.h"
#include "directives.h"
#include "platform/code_page.h"
#include "platform/host/environment_export.h"
#include "platform/host/host_platform.h"
#include "script_files.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRunSeconds = 10;
// Under FreeDOS: how long a boot may take, and how often one is tried.
constexpr int kBootSeconds = 8;
constexpr int kBootTries = 3;

// Under FreeDOS: the floppy the kernel boots from (empty under DOSBox).
std::string freedosFloppy;

// Ends QEMU from inside: mov al,1; out 0F4h,al (the isa-debug-exit port); int 20h.
const char kPowerOff[] = "\xB0\x01\xE6\xF4\xCD\x20";

// The fixtures the harness copies to C:\B.
const char* const kFixtures[] = {"SHELL.EXE",   "KEYS.EXE",     "SCREEN.EXE",
                                 "FREEMEM.EXE", "RESIDENT.EXE", "SHOW.EXE"};

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// A file under `directory` named as DOS names it: each component matched
// without regard to case (DOS writes upper-case names on the host disk).
bool FindDosFile(const fs::path& directory, const std::string& name, fs::path& found) {
  fs::path at = directory;
  std::string rest = name;
  std::replace(rest.begin(), rest.end(), '\\', '/');
  std::istringstream parts(rest);
  std::string part;
  while (std::getline(parts, part, '/')) {
    if (part.empty()) continue;
    std::error_code error;
    bool matched = false;
    for (const auto& entry : fs::directory_iterator(at, error)) {
      if (Upper(entry.path().filename().string()) == Upper(part)) {
        at = entry.path();
        matched = true;
        break;
      }
    }
    if (!matched) return false;
  }
  found = at;
  return true;
}

// The room BATRUN_ENV_ROOM asks for, by the host's rule.
int Room(const std::vector<std::string>& env) {
  const char* setting = nullptr;
  for (const std::string& e : env)
    if (e.rfind("BATRUN_ENV_ROOM=", 0) == 0) setting = e.c_str() + 16;
  return EnvironmentRoomSetting(setting);
}

// One program run by the stand-in interpreter: a line of C:\RUN.LST.
struct Step {
  std::string directory, input, output, errors, environment, result, hook, command;
  std::string Line() const {
    return directory + "|" + input + "|" + output + "|" + errors + "|" + environment + "|" +
           result + "|" + hook + "|" + command + "\r\n";
  }
};

// One run of a script (a script with `dos-runs: N` has N of them).
struct Run {
  size_t script = 0;
  int number = 0;  // K in C:\WK and C:\OK
  std::vector<Step> steps;
  std::string block;       // the environment block the script starts with
  bool hung = false;       // no progress for kRunSeconds: the boot was ended
  bool bootEnded = false;  // DOSBox ended while this run was due
};

struct Script {
  std::string path;
  Expectations x;
  std::string exe;  // C:\B\Pnnn.EXE
  fs::path hostExe;
  std::string known;  // why it is a known failure, when it is one
};

std::string DosDir(int k, char kind) {
  return std::string("C:\\") + kind + std::to_string(k);
}

// The steps of one run: keys stuffed first, the screen cleared for a console
// run, the script, the free-memory figure before it when asked, the screen read
// after it.
void PlanRun(const Script& s, fs::path drive, Run& run) {
  const Expectations& x = s.x;
  int k = run.number;
  std::string work = DosDir(k, 'W'), side = DosDir(k, 'O');
  fs::path hostWork = drive / ("W" + std::to_string(k)),
           hostSide = drive / ("O" + std::to_string(k));
  fs::create_directories(hostWork);
  fs::create_directories(hostSide);
  for (const auto& [name, content] : x.files) WriteFile(hostWork / name, content);

  std::vector<std::string> env = WithEnvironment({"COMSPEC=C:\\B\\SHELL.EXE", "PATH=C:\\B"}, x.env);
  run.block.clear();
  for (const std::string& e : env) run.block += e + '\0';
  run.block += '\0';
  WriteFile(hostSide / "ENV", std::to_string(Room(x.env)) + "\r\n" + run.block);

  auto step = [&](const std::string& command) {
    Step st;
    st.directory = work;
    st.input = "NUL";
    st.errors = side + "\\STEP.ERR";
    st.output = side + "\\STEP.OUT";
    st.command = command;
    return st;
  };
  // Keys left in the buffer by an earlier run go in any case.
  if (x.keysGiven) WriteFile(hostSide / "KEYS", x.keys);
  run.steps.push_back(step("C:\\B\\KEYS.EXE" + (x.keysGiven ? " " + side + "\\KEYS" : "")));
  bool screen = x.console == "virtual" || !x.screenRows.empty();
  if (screen) run.steps.push_back(step("C:\\B\\SCREEN.EXE /C"));
  if (x.dosMemoryGoal) {
    // Measured with the interpreter's block of this run in place, as it is
    // when the program starts.
    Step before = step("C:\\B\\FREEMEM.EXE");
    before.output = side + "\\FREE";
    before.environment = side + "\\ENV";
    run.steps.push_back(before);
  }
  Step main;
  main.directory = work;
  main.input = x.stdinGiven ? side + "\\IN" : "NUL";
  if (x.stdinGiven) WriteFile(hostSide / "IN", x.stdinBytes);
  main.output = x.console == "virtual" ? "" : side + "\\OUT";
  main.errors = side + "\\ERR";
  main.environment = side + "\\ENV";
  main.result = side + "\\RC";
  main.hook = x.dosHook ? work + "\\HOOK.TXT" : "";
  std::string tail;
  for (const std::string& a : x.args) tail += " " + a;
  main.command = s.exe + tail;
  run.steps.push_back(main);
  if (screen) run.steps.push_back(step("C:\\B\\SCREEN.EXE " + side + "\\SCREEN"));
  // The last step of a run marks it done.
  Step done = step("C:\\B\\FREEMEM.EXE");
  done.result = side + "\\DONE";
  if (!freedosFloppy.empty()) done.output = "COM1";  // the host sees the disk only afterwards
  run.steps.push_back(done);
}

std::string DosboxConfig(const fs::path& drive) {
  return "[sdl]\nnosound=true\n[dosbox]\nmemsize=16\n[cpu]\ncore=auto\ncycles=max\n"
         "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
         "[sblaster]\nsbtype=none\n[gus]\ngus=false\n[midi]\nmpu401=none\nmididevice=none\n"
         "[autoexec]\nmount c \"" +
         drive.string() + "\"\nc:\nC:\\B\\SHELL.EXE C:\\RUN.LST\nexit\n";
}

// Runs a program with its output in `log` and no input; returns its id.
pid_t Start(const std::vector<std::string>& argv, const fs::path& root, const fs::path& log) {
  pid_t pid = fork();
  if (pid == 0) {
    FILE* out = std::freopen(log.c_str(), "a", stdout);
    FILE* err = std::freopen(log.c_str(), "a", stderr);
    FILE* in = std::freopen("/dev/null", "r", stdin);
    if (!out || !err || !in) _exit(126);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("HOME", root.c_str(), 1);  // DOSBox writes its own settings file there
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

std::string Program(const char* variable, const char* fallback) {
  const char* set = std::getenv(variable);
  return set && *set ? set : fallback;
}

bool Tool(const std::vector<std::string>& argv) {
  ProgramResult r = RunProgram(argv, CurrentEnvironment());
  if (r.exitCode != 0)
    std::printf("%s failed:\n%s%s", argv[0].c_str(), r.out.c_str(), r.err.c_str());
  return r.exitCode == 0;
}

// The hard disk under FreeDOS: a master boot record with one FAT16
// partition from sector 63 on (64 cylinders, 16 heads, 63 sectors: 32 MB).
constexpr uint32_t kHeads = 16, kSectors = 63, kDiskSectors = 64 * kHeads * kSectors;
const std::string kPartition = "@@" + std::to_string(kSectors * 512);

void PutChs(std::string& disk, size_t at, uint32_t lba) {
  uint32_t c = lba / (kHeads * kSectors), h = lba / kSectors % kHeads, s = lba % kSectors + 1;
  disk[at] = static_cast<char>(h);
  disk[at + 1] = static_cast<char>(s | ((c >> 2) & 0xC0));
  disk[at + 2] = static_cast<char>(c & 0xFF);
}

// Drive C: as a disk image holding the directory `drive`.
bool MakeDisk(const fs::path& drive, const fs::path& image) {
  std::string disk(512, '\0');
  disk[446] = '\x80';
  PutChs(disk, 447, kSectors);
  disk[450] = 0x06;  // FAT16 over 32 MB
  PutChs(disk, 451, kDiskSectors - 1);
  for (int i = 0; i < 4; ++i) {
    disk[454 + i] = static_cast<char>((kSectors >> (8 * i)) & 0xFF);
    disk[458 + i] = static_cast<char>(((kDiskSectors - kSectors) >> (8 * i)) & 0xFF);
  }
  disk[510] = 0x55;
  disk[511] = '\xAA';
  WriteFile(image, disk);
  fs::resize_file(image, static_cast<uintmax_t>(kDiskSectors) * 512);
  std::string at = image.string() + kPartition;
  std::vector<std::string> copy = {Program("MCOPY", "/usr/bin/mcopy"), "-s", "-i", at};
  for (const auto& entry : fs::directory_iterator(drive)) copy.push_back(entry.path().string());
  copy.push_back("::/");
  return Tool({Program("MFORMAT", "/usr/bin/mformat"), "-i", at, "-T",
               std::to_string(kDiskSectors - kSectors), "-h", std::to_string(kHeads), "-s",
               std::to_string(kSectors), "-H", std::to_string(kSectors), "::"}) &&
         Tool(copy);
}

// Drive C: read back from its image: the directory `drive` becomes what
// DOS left on the disk.
void ReadDisk(const fs::path& image, const fs::path& drive) {
  fs::path out = drive.parent_path() / "c.read";
  std::error_code ignored;
  fs::remove_all(out, ignored);
  fs::create_directories(out);
  if (!Tool({Program("MCOPY", "/usr/bin/mcopy"), "-s", "-n", "-i", image.string() + kPartition,
             "::/*", out.string()}))
    return;
  fs::remove_all(drive, ignored);
  fs::rename(out, drive);
}

// Starts FreeDOS on a copy of the floppy whose CONFIG.SYS makes the
// stand-in the first interpreter, with drive C: made from `drive`.
pid_t StartFreedos(const fs::path& root, const fs::path& drive) {
  fs::path floppy = root / "A.IMG", disk = root / "C.IMG", config = root / "CONFIG.SYS";
  std::error_code ignored;
  fs::remove(root / "SERIAL.TXT", ignored);
  fs::copy_file(freedosFloppy, floppy, fs::copy_options::overwrite_existing);
  WriteFile(config, "SHELL=C:\\B\\SHELL.EXE C:\\RUN.LST\r\n");
  if (!Tool({Program("MCOPY", "/usr/bin/mcopy"), "-o", "-i", floppy.string(), config.string(),
             "::/CONFIG.SYS"}) ||
      !MakeDisk(drive, disk))
    return -1;
  return Start({Program("QEMU", "qemu-system-i386"),
                "-accel",
                "tcg",
                "-m",
                "16",
                "-display",
                "none",
                "-no-reboot",
                "-net",
                "none",
                "-drive",
                "file=" + floppy.string() + ",if=floppy,format=raw,index=0",
                "-drive",
                "file=" + disk.string() + ",if=ide,format=raw,index=0",
                "-boot",
                "order=a,menu=off",
                "-serial",
                "file:" + (root / "SERIAL.TXT").string(),
                "-device",
                "isa-debug-exit,iobase=0xf4,iosize=0x04"},
               root, root / "qemu.log");
}

// Boots DOSBox or FreeDOS on the runs from `first` on; returns where the
// next boot starts: runs.size() when all ended, else just after the first
// run not done (marked as hung or as cut off by the boot's end).
size_t Boot(const fs::path& root, const fs::path& drive, std::vector<Run>& runs, size_t first) {
  bool freedos = !freedosFloppy.empty();
  std::string list;
  if (freedos) {
    // A first line on COM1 says that the kernel has booted.
    Step mark;
    mark.directory = "C:\\";
    mark.output = "COM1";
    mark.command = "C:\\B\\FREEMEM.EXE";
    list += mark.Line();
  }
  for (size_t i = first; i < runs.size(); ++i)
    for (const Step& st : runs[i].steps) list += st.Line();
  if (freedos) {
    Step off;
    off.directory = "C:\\";
    off.command = "C:\\B\\OFF.COM";
    list += off.Line();
  }
  WriteFile(drive / "RUN.LST", list);
  auto serialLines = [&]() {
    std::string serial;
    ReadFile(root / "SERIAL.TXT", serial);
    return static_cast<size_t>(std::count(serial.begin(), serial.end(), '\n'));
  };
  pid_t pid;
  if (freedos) {
    // The kernel now and then stops for good while it sets up its disks
    // ("InitDisk"); such a boot is made again, at most kBootTries times.
    for (int attempt = 1;; ++attempt) {
      pid = StartFreedos(root, drive);
      auto start = std::chrono::steady_clock::now();
      int status = 0;
      while (pid > 0 && serialLines() == 0 && waitpid(pid, &status, WNOHANG) == 0 &&
             std::chrono::steady_clock::now() - start < std::chrono::seconds(kBootSeconds))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (pid <= 0 || serialLines() > 0 || attempt == kBootTries) break;
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
  } else {
    WriteFile(root / "dosbox.conf", DosboxConfig(drive));
    pid = Start({Program("DOSBOX", "dosbox"), "-conf", (root / "dosbox.conf").string(), "-exit"},
                root, root / "dosbox.log");
  }
  // Under DOSBox a run is done when its DONE file is there; under FreeDOS
  // when COM1 has had its line.
  auto done = [&](size_t run) {
    if (run >= runs.size()) return false;
    if (!freedos) return fs::exists(drive / ("O" + std::to_string(runs[run].number)) / "DONE");
    return serialLines() > run - first + 1;
  };
  size_t next = first;
  bool killed = false;
  auto last = std::chrono::steady_clock::now();
  while (pid > 0) {
    for (; done(next); ++next) last = std::chrono::steady_clock::now();
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    if (std::chrono::steady_clock::now() - last > std::chrono::seconds(kRunSeconds)) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      killed = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  while (done(next)) ++next;
  if (freedos) ReadDisk(root / "C.IMG", drive);
  if (next < runs.size()) (killed ? runs[next].hung : runs[next].bootEnded) = true;
  return next < runs.size() ? next + 1 : next;
}

// The screen file as UTF-8 rows, trailing blanks trimmed: SCREEN.EXE writes
// the character bytes of each row, shown as the host shows code page 865.
std::vector<std::string> ScreenRows(const std::string& bytes) {
  std::vector<std::string> rows;
  for (const std::string& line : TrimmedRows(bytes)) {
    std::string utf8;
    for (unsigned char c : line) {
      char out[4];
      utf8.append(out, EncodeUtf8(ScreenGlyph(CodePage::Cp865, c), out));
    }
    rows.push_back(utf8);
  }
  return rows;
}

// Checks one run against the script's expectations; prints what failed.
int CheckRun(const Script& s, const Run& run, const fs::path& drive, std::string& report) {
  const Expectations& x = s.x;
  fs::path work = drive / ("W" + std::to_string(run.number));
  fs::path side = drive / ("O" + std::to_string(run.number));
  int failures = 0;
  auto fail = [&](const std::string& what) {
    report += "  FAIL: " + what + "\n";
    ++failures;
  };
  std::string rc, out, err;
  if (run.hung) fail("no end after " + std::to_string(kRunSeconds) + " seconds");
  if (run.bootEnded) fail("DOS ended during this run (the stand-in interpreter did not go on)");
  if (!ReadFile(side / "RC", rc) || rc.size() < 6) {
    if (!run.hung && !run.bootEnded) fail("the stand-in interpreter wrote no result");
    return failures;
  }
  unsigned word = static_cast<unsigned>(std::strtoul(rc.substr(0, 4).c_str(), nullptr, 16));
  std::string after = rc.substr(6);
  ReadFile(side / "OUT", out);
  ReadFile(side / "ERR", err);
  if (word >> 8 != 0) fail("ended with exit-code word " + rc.substr(0, 4) + " (not a normal exit)");
  Outcome outcome;
  outcome.exitCode = static_cast<int>(word & 0xFF);
  outcome.out = out;
  outcome.err = err;
  outcome.findFile = [&](const std::string& name, fs::path& found) {
    return FindDosFile(work, name, found);
  };
  std::string screen;
  if (ReadFile(side / "SCREEN", screen)) outcome.screen = ScreenRows(screen);
  if (!x.exportLines.empty()) {
    // What stays in the interpreter's block, in the host export's words.
    std::vector<uint8_t> before(run.block.begin(), run.block.end()),
        now(after.begin(), after.end());
    outcome.exported = EnvironmentExportStatements(before, now, CodePage::Cp865);
  }
  failures += CheckOutcome(x, outcome, "  ", report);
  if (x.dosMemoryGoal) {
    // Free conventional memory while a child runs, against free memory
    // before the program started, less its file size and 8 KB.
    std::string free;
    ReadFile(side / "FREE", free);
    long before = std::atol(free.c_str()), during = std::atol(out.c_str());
    long size = static_cast<long>(fs::file_size(s.hostExe));
    long goal = before - (size + 8192);
    report += "  free memory: " + std::to_string(before) + " bytes before, " +
              std::to_string(during) + " while a child runs (program file " + std::to_string(size) +
              " bytes, goal " + std::to_string(goal) + ")\n";
    if (before <= 0 || during < goal) fail("the memory goal is not met");
  }
  if (failures > 0 && !err.empty()) report += "  standard error:\n" + err;
  return failures;
}

// The known-failures file: `PATH reason` lines, '#' comments.
std::map<std::string, std::string> ReadKnown(const std::string& file) {
  std::map<std::string, std::string> known;
  std::string text;
  if (!ReadFile(file, text)) return known;
  for (std::string line : Lines(text)) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    size_t blank = line.find(' ');
    known[line.substr(0, blank)] = blank == std::string::npos ? "" : line.substr(blank + 1);
  }
  return known;
}

// The script's path as the known-failures file names it: from "tests/" on.
std::string ShortName(const std::string& path) {
  size_t at = path.rfind("tests/");
  return at == std::string::npos ? path : path.substr(at);
}

int Main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: batrun_dos_driver BATRUN FIXTURE_DIR [--known FILE] [--skip FILE] "
                 "[--freedos FLOPPY] SCRIPT.bsa...\n");
    return 2;
  }
  std::string batrun = fs::absolute(argv[1]).string();
  fs::path fixtures = argv[2];
  std::map<std::string, std::string> known, skip;
  std::vector<Script> scripts;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--known") == 0 && i + 1 < argc) {
      known = ReadKnown(argv[++i]);
      continue;
    }
    if (std::strcmp(argv[i], "--skip") == 0 && i + 1 < argc) {
      skip = ReadKnown(argv[++i]);
      continue;
    }
    if (std::strcmp(argv[i], "--freedos") == 0 && i + 1 < argc) {
      freedosFloppy = fs::absolute(argv[++i]).string();
      continue;
    }
    Script s;
    s.path = argv[i];
    std::string error;
    if (!ReadDirectives(s.path, s.x, error)) {
      std::printf("%s\n", error.c_str());
      return 1;
    }
    auto skipped = skip.find(ShortName(s.path));
    if (skipped != skip.end()) s.x.hostOnly = "not on this DOS, " + skipped->second;
    auto k = known.find(ShortName(s.path));
    if (k != known.end()) s.known = k->second.empty() ? "known failure" : k->second;
    scripts.push_back(s);
  }

  char pattern[] = "/tmp/batrun-dos-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::printf("cannot make a temporary directory\n");
    return 1;
  }
  fs::path root = pattern, drive = root / "c";
  fs::create_directories(drive / "B");
  for (const char* f : kFixtures) {
    std::error_code error;
    fs::copy_file(fixtures / f, drive / "B" / f, error);
    if (error) {
      std::printf("missing DOS fixture %s in %s\n", f, fixtures.c_str());
      fs::remove_all(root, error);
      return 1;
    }
  }

  WriteFile(drive / "B" / "OFF.COM", std::string(kPowerOff, sizeof kPowerOff - 1));

  std::vector<Run> runs;
  int skipped = 0, number = 0;
  for (size_t i = 0; i < scripts.size(); ++i) {
    Script& s = scripts[i];
    if (!s.x.hostOnly.empty()) {
      ++skipped;
      continue;
    }
    char name[32];
    std::snprintf(name, sizeof name, "P%03zu.EXE", i);
    s.exe = std::string("C:\\B\\") + name;
    s.hostExe = drive / "B" / name;
    ProgramResult packed = RunProgram({batrun, "pack", "--target", "dos",
                                       fs::absolute(s.path).string(), "-o", s.hostExe.string()},
                                      CurrentEnvironment());
    if (packed.exitCode != 0) {
      std::printf("cannot pack %s for DOS:\n%s%s", s.path.c_str(), packed.out.c_str(),
                  packed.err.c_str());
      std::error_code ignored;
      fs::remove_all(root, ignored);
      return 1;
    }
  }
  // Scripts that leave memory in use run after the others.
  for (bool last : {false, true}) {
    for (size_t i = 0; i < scripts.size(); ++i) {
      const Script& s = scripts[i];
      if (!s.x.hostOnly.empty() || s.x.dosLast != last) continue;
      for (int r = 0; r < s.x.dosRuns; ++r) {
        Run run;
        run.script = i;
        run.number = ++number;
        PlanRun(s, drive, run);
        runs.push_back(run);
      }
    }
  }

  auto start = std::chrono::steady_clock::now();
  int boots = 0;
  for (size_t next = 0; next < runs.size(); ++boots) next = Boot(root, drive, runs, next);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  int passed = 0, failed = 0, knownFailed = 0, knownPassed = 0;
  for (size_t i = 0; i < scripts.size(); ++i) {
    const Script& s = scripts[i];
    if (!s.x.hostOnly.empty()) {
      bool here = s.x.hostOnly.rfind("not on this DOS", 0) == 0;
      std::printf("skip  %s (%s%s)\n", ShortName(s.path).c_str(),
                  here ? "" : "host-only: ", s.x.hostOnly.c_str());
      continue;
    }
    std::string report;
    int failures = 0;
    for (const Run& run : runs)
      if (run.script == i) failures += CheckRun(s, run, drive, report);
    const char* verdict = failures == 0 ? (s.known.empty() ? "pass" : "PASS (known failure)")
                                        : (s.known.empty() ? "FAIL" : "known");
    std::printf("%-5s %s%s%s\n%s", verdict, ShortName(s.path).c_str(),
                s.known.empty() || failures == 0 ? "" : " - ", failures == 0 ? "" : s.known.c_str(),
                failures == 0 && !s.x.dosMemoryGoal ? "" : report.c_str());
    if (failures == 0 && s.known.empty()) ++passed;
    if (failures == 0 && !s.known.empty()) ++knownPassed;
    if (failures > 0 && s.known.empty()) ++failed;
    if (failures > 0 && !s.known.empty()) ++knownFailed;
  }
  std::printf(
      "DOS: %d passed, %d failed, %d known failures, %d host-only; %zu runs in %d boots, "
      "%.1f s\n",
      passed, failed, knownFailed, skipped, runs.size(), boots, seconds);
  if (knownPassed > 0)
    std::printf("%d known failures pass now: take them off the list\n", knownPassed);
  if (KeepAfterFailure(root, failed > 0))
    std::printf(
        "A script that cannot run on DOS says why with \"; host-only: reason\"; one that fails "
        "from a DOS fault not yet mended goes into tests/dos/known_failures.txt.\n");
  return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  return Main(argc, argv);
}

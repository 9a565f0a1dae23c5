// Runs one script test: a .bsa file whose comment lines carry directives
// (`; name: value`, on their own lines or after an instruction) that say what
// to feed the script and what to expect.
// The script runs under `batrun run` in a fresh, empty temporary directory
// with a clean environment; the driver compares and prints what differs.
//
//   batrun_script_driver BATRUN SCRIPT.bsa
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "directives.h"
#include "script_files.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTimeoutSeconds = 30;

void PrintDiff(const std::string& expected, const std::string& actual) {
  std::vector<std::string> e = Lines(expected), a = Lines(actual);
  std::printf("standard output differs (line by line, '-' expected, '+' actual):\n");
  size_t n = std::max(e.size(), a.size());
  for (size_t i = 0; i < n; ++i) {
    bool have_e = i < e.size(), have_a = i < a.size();
    if (have_e && have_a && e[i] == a[i]) {
      std::printf("  %3zu  %s\n", i + 1, Show(e[i]).c_str());
      continue;
    }
    if (have_e) std::printf("- %3zu  %s\n", i + 1, Show(e[i]).c_str());
    if (have_a) std::printf("+ %3zu  %s\n", i + 1, Show(a[i]).c_str());
  }
}

// The script line of the first expectation the output does not meet: the
// piece that holds the first differing byte, or the last piece when the
// output goes on past them all.
int FirstWrongLine(const std::vector<OutputPiece>& pieces, const std::string& actual) {
  size_t at = 0;
  for (const OutputPiece& piece : pieces) {
    if (actual.compare(at, piece.bytes.size(), piece.bytes) != 0) return piece.line;
    at += piece.bytes.size();
  }
  return pieces.back().line;
}

// Rows of the screen file, trailing blanks trimmed.
std::vector<std::string> ScreenRows(const std::string& text) {
  std::vector<std::string> rows;
  for (std::string line : Lines(text)) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
      line.pop_back();
    rows.push_back(line);
  }
  return rows;
}

int Check(const std::string& batrun, const std::string& script) {
  Expectations x;
  std::string error;
  if (!ReadDirectives(script, x, error)) {
    std::printf("%s\n", error.c_str());
    return 1;
  }

  char pattern[] = "/tmp/batrun-script-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::printf("cannot make a temporary directory\n");
    return 1;
  }
  fs::path root = pattern;
  fs::path work = root / "work", home = root / "home", side = root / "side";
  fs::create_directories(work);
  fs::create_directories(home);
  fs::create_directories(side);
  for (const auto& [name, content] : x.files) WriteFile(work / name, content);

  const char* path = std::getenv("PATH");
  ProgramRun run;
  run.environment = {std::string("PATH=") + (path ? path : "/usr/bin:/bin"),
                     "HOME=" + home.string(), "BATRUN_CONSOLE=" + x.console,
                     "BATRUN_ENV_FILE=" + (side / "export.sh").string()};
  if (x.stdinGiven) {
    run.input = (side / "stdin").string();
    WriteFile(run.input, x.stdinBytes);
  }
  if (x.keysGiven) {
    WriteFile(side / "keys", x.keys);
    run.environment.push_back("BATRUN_KEYS=" + (side / "keys").string());
  }
  if (!x.screenRows.empty())
    run.environment.push_back("BATRUN_SCREEN=" + (side / "screen.txt").string());
  run.environment = WithEnvironment(run.environment, x.env);
  run.argv = {fs::absolute(batrun).string(), "run", fs::absolute(script).string()};
  run.argv.insert(run.argv.end(), x.args.begin(), x.args.end());
  run.directory = work.string();
  run.ownSession = true;
  run.timeoutSeconds = kTimeoutSeconds;
  ProgramResult result = RunProgram(run);
  const std::string& out = result.out;
  const std::string& err = result.err;
  int code = result.exitCode;
  int failures = 0;
  auto fail = [&](const std::string& what) {
    std::printf("FAIL: %s\n", what.c_str());
    ++failures;
  };
  if (result.timedOut) fail("no end after " + std::to_string(kTimeoutSeconds) + " seconds");
  if (code != x.exitCode)
    fail("exit code " + std::to_string(code) + ", expected " + std::to_string(x.exitCode));
  std::string expected;
  for (const OutputPiece& piece : x.output) expected += piece.bytes;
  if (!x.output.empty() && out != expected) {
    fail("standard output, from the expectation on line " +
         std::to_string(FirstWrongLine(x.output, out)) + " of the script");
    PrintDiff(expected, out);
  }
  for (const std::string& want : x.stderrLines) {
    bool found = false;
    for (const std::string& line : Lines(err))
      found = found || line.find(want) != std::string::npos;
    if (!found) fail("standard error has no line containing \"" + Show(want) + "\"");
  }
  for (const auto& [name, content] : x.expectFiles) {
    std::string actual;
    if (!ReadFile(work / name, actual)) {
      fail("file " + name + " is missing");
    } else if (actual != content) {
      fail("file " + name + " holds \"" + Show(actual) + "\", expected \"" + Show(content) + "\"");
    }
  }
  for (const std::string& name : x.noFiles) {
    std::error_code ignored;
    if (fs::exists(work / name, ignored)) fail("file " + name + " exists");
  }
  if (!x.screenRows.empty()) {
    std::string screen;
    if (!ReadFile(side / "screen.txt", screen)) {
      fail("no screen was written (BATRUN_SCREEN)");
    } else {
      std::vector<std::string> rows = ScreenRows(screen);
      for (const auto& [row, text] : x.screenRows) {
        std::string actual = static_cast<size_t>(row) <= rows.size() ? rows[row - 1] : "";
        if (actual != text)
          fail("screen row " + std::to_string(row) + " is \"" + actual + "\", expected \"" + text +
               "\"");
      }
    }
  }
  if (!x.exportLines.empty()) {
    std::string exported;
    ReadFile(side / "export.sh", exported);
    for (const std::string& want : x.exportLines) {
      bool found = false;
      for (std::string line : Lines(exported)) {
        if (!line.empty() && line.back() == '\n') line.pop_back();
        found = found || line == want;
      }
      if (!found) fail("the export has no line \"" + Show(want) + "\"");
    }
    if (failures > 0) std::printf("export:\n%s", exported.c_str());
  }
  if (failures > 0 && !err.empty()) std::printf("standard error:\n%s", err.c_str());
  // A failed run keeps its directory for a look, unless the test expects the
  // failure (the driver's own tests set BATRUN_SCRIPT_KEEP=0).
  const char* keep = std::getenv("BATRUN_SCRIPT_KEEP");
  if (failures == 0 || (keep != nullptr && std::strcmp(keep, "0") == 0)) {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  } else {
    std::printf("(kept %s)\n", root.c_str());
  }
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: batrun_script_driver BATRUN SCRIPT.bsa\n");
    return 2;
  }
  return Check(argv[1], argv[2]);
}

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

#include "checks.h"
#include "directives.h"
#include "script_files.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTimeoutSeconds = 30;

// Returns 0 when everything expected was met and 1 otherwise. ReadDirectives fills the
// expectations, RunProgram runs the script, and CheckOutcome compares the two and appends each
// difference to the report.
int Check(const std::string& batrun, const std::string& script) {
  Expectations x;
  std::string error;
  if (!ReadDirectives(script, x, error)) {
    std::printf("%s\n", error.c_str());
    return 1;
  }

  // mkdtemp writes the chosen name over the X's, so this must be a writable array; afterwards it
  // holds the real path.
  char pattern[] = "/tmp/batrun-script-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::printf("cannot make a temporary directory\n");
    return 1;
  }
  fs::path root = pattern;
  // The script starts in `work`. The driver's own files go to `side`, so that they never turn up
  // among the files the script sees in its directory.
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
  // Without this directive the input stays /dev/null, so a script that reads gets end of file at
  // once.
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
  // Merged last, so that a directive can replace any variable set above, even PATH or
  // BATRUN_CONSOLE.
  run.environment = WithEnvironment(run.environment, x.env);
  // Both paths are made absolute because the child changes to `work` before it starts the program;
  // a relative path would be looked up there.
  run.argv = {fs::absolute(batrun).string(), "run", fs::absolute(script).string()};
  run.argv.insert(run.argv.end(), x.args.begin(), x.args.end());
  run.directory = work.string();
  run.ownSession = true;
  run.timeoutSeconds = kTimeoutSeconds;
  ProgramResult result = RunProgram(run);
  int failures = 0;
  std::string report;
  // A timeout does not end the check: the exit code is then -1, and the output gathered so far is
  // still compared.
  if (result.timedOut) {
    report += "FAIL: no end after " + std::to_string(kTimeoutSeconds) + " seconds\n";
    ++failures;
  }
  Outcome outcome;
  outcome.exitCode = result.exitCode;
  outcome.out = result.out;
  outcome.err = result.err;
  // The path is filled in even when the file is missing; only the return value tells. The lambda
  // refers to `work`, so it must not outlive this call.
  outcome.findFile = [&](const std::string& name, fs::path& found) {
    std::error_code ignored;
    found = work / name;
    return fs::exists(found, ignored);
  };
  std::string screen;
  // The screen is set only if the run left a screen file.
  if (ReadFile(side / "screen.txt", screen)) outcome.screen = TrimmedRows(screen);
  ReadFile(side / "export.sh", outcome.exported);
  failures += CheckOutcome(x, outcome, "", report);
  std::printf("%s", report.c_str());
  if (failures > 0 && !result.err.empty()) std::printf("standard error:\n%s", result.err.c_str());
  KeepAfterFailure(root, failures > 0);
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Wrong usage gives 2, apart from the 1 of a failed test.
  if (argc != 3) {
    std::fprintf(stderr, "usage: batrun_script_driver BATRUN SCRIPT.bsa\n");
    return 2;
  }
  return Check(argv[1], argv[2]);
}

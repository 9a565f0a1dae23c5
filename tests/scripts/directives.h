// The directives of a script test: comments `; name: value` that say what to
// feed the script and what to expect. Read by the host driver and by the DOS
// harness alike, so both run a script with the same expectations.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Standard output bytes one directive expects, and the script line to name
// when the output goes wrong there.
struct OutputPiece {
  std::string bytes;
  int line = 0;
};

struct Expectations {
  std::vector<std::string> args;
  std::vector<std::string> env;
  std::string stdinBytes;
  bool stdinGiven = false;
  std::string keys;
  bool keysGiven = false;
  std::vector<std::pair<std::string, std::string>> files;
  std::string console = "headless";
  std::vector<OutputPiece> output;  // empty: standard output is not checked
  std::vector<std::string> stderrLines;
  int exitCode = 0;
  std::vector<std::pair<std::string, std::string>> expectFiles;
  std::vector<std::string> noFiles;
  std::vector<std::pair<int, std::string>> screenRows;
  std::vector<std::string> exportLines;
  // Why the script cannot run on the DOS build (empty: it runs on both).
  std::string hostOnly;
  // DOS-only tests: how many runs must each meet the expectations, whether the
  // stand-in interpreter installs its 2Eh hook for the run, whether the
  // free-memory figure is checked, whether the script runs after all others
  // (it leaves memory in use).
  int dosRuns = 1;
  bool dosHook = false;
  bool dosMemoryGoal = false;
  bool dosLast = false;
};

// Reads the directives of the script at `path`; false with a message naming
// the line on an unknown directive or a malformed value, and for a script
// that expects nothing.
bool ReadDirectives(const std::string& path, Expectations& x, std::string& error);

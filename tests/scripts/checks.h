// The expectations both script drivers check the same way, against what one
// run of a script left behind as the driver collected it.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "directives.h"

struct Outcome {
  int exitCode = 0;
  std::string out, err;
  // Where a file the script names is on the host; false when there is none.
  std::function<bool(const std::string& name, std::filesystem::path& found)> findFile;
  std::optional<std::vector<std::string>> screen;  // rows; none: no screen was recorded
  std::string exported;                            // the export statements of the run
};

// Rows of a screen file, trailing blanks and line ends trimmed.
std::vector<std::string> TrimmedRows(const std::string& text);

// Adds a line "FAIL: what" to `report` for each expectation the outcome does
// not meet, with details after it, every line starting with `indent`.
// Returns how many failed.
int CheckOutcome(const Expectations& x, const Outcome& outcome, const std::string& indent,
                 std::string& report);

/*
 * Compares what a script run left behind with its expectations and reports each mismatch in words.
 * CheckOutcome goes through all the checks even after one fails, so a single report shows
 * everything that is wrong. Standard output is compared whole, byte for byte; standard error and
 * the export are only searched for the wanted lines. The helpers name the script line at fault and
 * print the differing output.
 */
#include "checks.h"

#include <algorithm>
#include <cstdio>

#include "script_files.h"

namespace {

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

std::string Diff(const std::string& expected, const std::string& actual,
                 const std::string& indent) {
  std::vector<std::string> e = Lines(expected), a = Lines(actual);
  std::string diff = indent + "standard output differs (line by line, '-' expected, '+' actual):\n";
  auto row = [&](const char* mark, size_t i, const std::string& line) {
    char number[16];
    std::snprintf(number, sizeof number, "%3zu", i + 1);
    diff += indent + mark + " " + number + "  " + Show(line) + "\n";
  };
  // Lines are paired by position and not realigned: one line missing near the top shifts the rest,
  // which then mostly show as pairs of '-' and '+'.
  for (size_t i = 0; i < std::max(e.size(), a.size()); ++i) {
    bool have_e = i < e.size(), have_a = i < a.size();
    if (have_e && have_a && e[i] == a[i]) {
      row(" ", i, e[i]);
      continue;
    }
    if (have_e) row("-", i, e[i]);
    if (have_a) row("+", i, a[i]);
  }
  return diff;
}

bool HasLineContaining(const std::string& text, const std::string& want) {
  for (const std::string& line : Lines(text))
    if (line.find(want) != std::string::npos) return true;
  return false;
}

bool HasLine(const std::string& text, const std::string& want) {
  for (std::string line : Lines(text)) {
    // Only '\n' is taken off; a '\r' before it stays in the line and prevents a match.
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (line == want) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> TrimmedRows(const std::string& text) {
  std::vector<std::string> rows;
  for (std::string line : Lines(text)) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
      line.pop_back();
    // Blank rows are kept as empty strings, so that a row's index still gives its place on the
    // screen.
    rows.push_back(line);
  }
  return rows;
}

int CheckOutcome(const Expectations& x, const Outcome& outcome, const std::string& indent,
                 std::string& report) {
  int failures = 0;
  auto fail = [&](const std::string& what) {
    report += indent + "FAIL: " + what + "\n";
    ++failures;
  };
  if (outcome.exitCode != x.exitCode)
    fail("exit code " + std::to_string(outcome.exitCode) + ", expected " +
         std::to_string(x.exitCode));
  std::string expected;
  for (const OutputPiece& piece : x.output) expected += piece.bytes;
  // Without any piece the output is not checked at all. An `expect-raw:` with no value still adds
  // an empty piece, and so demands empty output.
  if (!x.output.empty() && outcome.out != expected) {
    fail("standard output, from the expectation on line " +
         std::to_string(FirstWrongLine(x.output, outcome.out)) + " of the script");
    report += Diff(expected, outcome.out, indent);
  }
  for (const std::string& want : x.stderrLines)
    if (!HasLineContaining(outcome.err, want))
      fail("standard error has no line containing \"" + Show(want) + "\"");
  for (const auto& [name, content] : x.expectFiles) {
    std::filesystem::path found;
    std::string actual;
    // A file that is found but cannot be read is reported as missing too.
    if (!outcome.findFile(name, found) || !ReadFile(found, actual)) {
      fail("file " + name + " is missing");
    } else if (actual != content) {
      fail("file " + name + " holds \"" + Show(actual) + "\", expected \"" + Show(content) + "\"");
    }
  }
  for (const std::string& name : x.noFiles) {
    std::filesystem::path found;
    if (outcome.findFile(name, found)) fail("file " + name + " exists");
  }
  if (!x.screenRows.empty() && !outcome.screen) fail("no screen was recorded");
  if (!x.screenRows.empty() && outcome.screen) {
    const std::vector<std::string>& rows = *outcome.screen;
    for (const auto& [row, text] : x.screenRows) {
      // Rows count from 1. A row past the last recorded one reads as empty, so expecting empty
      // text there passes.
      std::string actual = static_cast<size_t>(row) <= rows.size() ? rows[row - 1] : "";
      if (actual != text)
        fail("screen row " + std::to_string(row) + " is \"" + actual + "\", expected \"" + text +
             "\"");
    }
  }
  for (const std::string& want : x.exportLines)
    if (!HasLine(outcome.exported, want)) fail("the export has no line \"" + Show(want) + "\"");
  // The export is printed after any failure, not just one of its own lines.
  if (!x.exportLines.empty() && failures > 0) report += indent + "export:\n" + outcome.exported;
  return failures;
}

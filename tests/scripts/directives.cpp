#include "directives.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The escapes of directive values: \r \n \t \e \\ \xNN.
bool Unescape(const std::string& in, std::string& out, std::string& error) {
  out.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '\\') {
      out += in[i];
      continue;
    }
    char e = i + 1 < in.size() ? in[i + 1] : '\0';
    switch (e) {
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'e': out += '\x1B'; break;
      case '\\': out += '\\'; break;
      case 'x':
        if (i + 3 < in.size() && Hex(in[i + 2]) >= 0 && Hex(in[i + 3]) >= 0) {
          out += static_cast<char>(Hex(in[i + 2]) * 16 + Hex(in[i + 3]));
          i += 2;
          break;
        }
        error = "\\x needs two hexadecimal digits";
        return false;
      default: error = std::string("unknown escape \\") + e; return false;
    }
    ++i;
  }
  return true;
}

// NAME=content, split at the first '='.
bool SplitAssignment(const std::string& value, std::pair<std::string, std::string>& out) {
  size_t eq = value.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  out = {value.substr(0, eq), value.substr(eq + 1)};
  return true;
}

}  // namespace

bool ReadDirectives(const std::string& path, Expectations& x, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t p = line.find_first_not_of(" \t");
    if (p == std::string::npos || line[p] != ';') continue;
    p = line.find_first_not_of(" \t", p + 1);
    if (p == std::string::npos) continue;
    size_t colon = line.find(':', p);
    if (colon == std::string::npos) continue;
    std::string name = line.substr(p, colon - p);
    std::string raw = line.substr(colon + 1);
    if (!raw.empty() && raw[0] == ' ') raw.erase(0, 1);
    static const char* const kNames[] = {
        "args",        "env",      "stdin",          "keys",          "file",
        "console",     "expect",   "expect-raw",     "expect-stderr", "exit",
        "expect-file", "no-file",  "expect-screen",  "expect-export", "host-only",
        "dos-runs",    "dos-hook", "dos-memory-goal"};
    bool known = false;
    for (const char* k : kNames) known = known || name == k;
    if (!known) continue;  // an ordinary comment that holds a colon
    std::string value;
    std::string where = path + ":" + std::to_string(number) + ": ";
    if (!Unescape(raw, value, error)) {
      error = where + error;
      return false;
    }
    std::pair<std::string, std::string> assignment;
    if (name == "args") {
      std::istringstream words(value);
      std::string word;
      while (words >> word) x.args.push_back(word);
    } else if (name == "env") {
      if (value.find('=') == std::string::npos) {
        error = where + "env: needs NAME=value";
        return false;
      }
      x.env.push_back(value);
    } else if (name == "stdin") {
      x.stdinBytes += value;
      x.stdinGiven = true;
    } else if (name == "keys") {
      x.keys += value;
      x.keysGiven = true;
    } else if (name == "console") {
      x.console = value;
    } else if (name == "expect") {
      x.stdoutBytes += value + "\r\n";
      x.stdoutChecked = true;
    } else if (name == "expect-raw") {
      x.stdoutBytes += value;
      x.stdoutChecked = true;
    } else if (name == "expect-stderr") {
      x.stderrLines.push_back(value);
    } else if (name == "exit") {
      char* end = nullptr;
      x.exitCode = static_cast<int>(std::strtol(value.c_str(), &end, 10));
      if (value.empty() || *end != '\0') {
        error = where + "exit: needs a number";
        return false;
      }
    } else if (name == "no-file") {
      x.noFiles.push_back(value);
    } else if (name == "expect-export") {
      x.exportLines.push_back(value);
    } else if (name == "expect-screen") {
      size_t bar = value.find('|');
      int row = bar == std::string::npos ? 0 : std::atoi(value.substr(0, bar).c_str());
      if (row < 1) {
        error = where + "expect-screen: needs ROW|text with ROW from 1";
        return false;
      }
      x.screenRows.push_back({row, value.substr(bar + 1)});
    } else if (name == "host-only") {
      if (value.empty()) {
        error = where + "host-only: needs the reason";
        return false;
      }
      x.hostOnly = value;
    } else if (name == "dos-runs") {
      x.dosRuns = std::atoi(value.c_str());
      if (x.dosRuns < 1) {
        error = where + "dos-runs: needs a number from 1";
        return false;
      }
    } else if (name == "dos-hook") {
      x.dosHook = true;
    } else if (name == "dos-memory-goal") {
      x.dosMemoryGoal = true;
    } else {  // file, expect-file
      if (!SplitAssignment(value, assignment)) {
        error = where + name + ": needs NAME=content";
        return false;
      }
      (name == "file" ? x.files : x.expectFiles).push_back(assignment);
    }
  }
  return true;
}

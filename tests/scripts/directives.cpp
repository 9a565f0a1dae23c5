/*
 * Turns the directive comments of a script into an Expectations record. ReadDirectives goes line
 * by line: it finds the comment, decides by its shape whether it is a directive, decodes the
 * escapes in its value, and lets the name choose the field. Repeated directives add to the lists
 * and byte strings, while single values such as `exit` or `console` keep the last one given. The
 * first error ends the reading, with `x` holding what came before it.
 */
#include "directives.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "runtime/number_text.h"

namespace {

// The escapes of directive values: \r \n \t \e \\ \xNN.
bool Unescape(const std::string& in, std::string& out, std::string& error) {
  out.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '\\') {
      out += in[i];
      continue;
    }
    // A backslash at the very end of the value gives '\0' here and ends in the unknown-escape
    // error.
    char e = i + 1 < in.size() ? in[i + 1] : '\0';
    switch (e) {
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'e': out += '\x1B'; break;
      case '\\': out += '\\'; break;
      case 'x':
        if (i + 3 < in.size() && HexDigitValue(in[i + 2]) >= 0 && HexDigitValue(in[i + 3]) >= 0) {
          out += static_cast<char>(HexDigitValue(in[i + 2]) * 16 + HexDigitValue(in[i + 3]));
          // Skips the two digits; the shared ++i below skips the letter, and the loop's own step
          // goes on. For \x41 at index 0, i goes to 2, 3 and then 4, and the byte is 4 * 16 + 1 =
          // 65.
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

// A whole decimal number.
bool Number(const std::string& value, int& number) {
  char* end = nullptr;
  // strtol accepts leading blanks and a sign, so "-1" is a number here and the range is the
  // caller's concern. `number` is written even when the result is false: "12x" stores 12.
  number = static_cast<int>(std::strtol(value.c_str(), &end, 10));
  return !value.empty() && *end == '\0';
}

// NAME=content, split at the first '='.
bool SplitAssignment(const std::string& value, std::pair<std::string, std::string>& out) {
  size_t eq = value.find('=');
  // An empty name is refused, empty content is not. Later '=' signs stay in the content: "A=b=c"
  // gives "A" and "b=c".
  if (eq == std::string::npos || eq == 0) return false;
  out = {value.substr(0, eq), value.substr(eq + 1)};
  return true;
}

// Where the comment of a script line starts: its first ';' outside a quoted
// text (texts know \" and \\), or npos.
size_t CommentStart(const std::string& line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    // Inside quotes the character after a backslash is skipped, so \" does not close the text.
    // Outside them a backslash means nothing special. The state starts anew for each line, so an
    // unclosed quote hides every later ';' up to the line's end.
    if (quoted && c == '\\') {
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ';' && !quoted) {
      return i;
    }
  }
  return std::string::npos;
}

// A comment has the shape of a directive when it starts, after blanks, with
// one lower-case word (hyphens inside allowed) directly followed by ':'.
// Ordinary prose puts a capital or a second word before its first colon.
bool DirectiveShape(const std::string& comment, size_t& p, std::string& name) {
  // The search starts at 1 because comment[0] is the ';' itself.
  p = comment.find_first_not_of(" \t", 1);
  if (p == std::string::npos) return false;
  size_t end = p;
  // A hyphen counts only between letters: "no-file" passes, while "-x", "no-" and "a--b" stop the
  // scan before the colon and are taken as prose.
  while (end < comment.size() && ((comment[end] >= 'a' && comment[end] <= 'z') ||
                                  (comment[end] == '-' && end > p && end + 1 < comment.size() &&
                                   comment[end + 1] >= 'a' && comment[end + 1] <= 'z')))
    ++end;
  if (end == p || end >= comment.size() || comment[end] != ':') return false;
  name = comment.substr(p, end - p);
  // From here `p` is the index of the colon, after which the caller cuts the value: 6 for "; exit:
  // 3".
  p = end;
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
  bool expectsSomething = false;
  while (std::getline(in, line)) {
    ++number;
    // The file is read in binary, so the '\r' of a CR LF line is still there and would become part
    // of the value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t semicolon = CommentStart(line);
    if (semicolon == std::string::npos) continue;
    std::string comment = line.substr(semicolon);
    size_t colon = 0;
    std::string name;
    if (!DirectiveShape(comment, colon, name)) continue;
    std::string where = path + ":" + std::to_string(number) + ": ";
    std::string raw = comment.substr(colon + 1);
    // Just one blank belongs to the syntax; further ones are part of the value, so an expected
    // line can begin with blanks.
    if (!raw.empty() && raw[0] == ' ') raw.erase(0, 1);
    std::string value;
    // Escapes are decoded before the name is looked at, so the branches below see plain bytes. In
    // `args`, a \t or \n therefore separates words just as a blank does.
    if (!Unescape(raw, value, error)) {
      error = where + error;
      return false;
    }
    // Any name starting with "expect" sets this; a misspelt one still fails in the last branch.
    if (name.compare(0, 6, "expect") == 0 || name == "exit" || name == "no-file")
      expectsSomething = true;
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
      // Kept apart from the bytes, so that an empty value still counts as input given.
      x.stdinGiven = true;
    } else if (name == "keys") {
      x.keys += value;
      x.keysGiven = true;
    } else if (name == "console") {
      if (value != "headless" && value != "virtual") {
        error = where + "console: is headless or virtual";
        return false;
      }
      x.console = value;
    } else if (name == "host-only") {
      // Marks a script the DOS build cannot run; on the host it changes nothing.
      if (value.empty()) {
        error = where + "host-only: needs the reason";
        return false;
      }
      x.hostOnly = value;
    } else if (name == "dos-runs") {
      if (!Number(value, x.dosRuns) || x.dosRuns < 1) {
        error = where + "dos-runs: needs a number from 1";
        return false;
      }
    } else if (name == "dos-hook" || name == "dos-memory-goal" || name == "dos-last") {
      if (value != "on") {
        error = where + name + ": takes only the value on";
        return false;
      }
      (name == "dos-hook" ? x.dosHook : name == "dos-last" ? x.dosLast : x.dosMemoryGoal) = true;
    } else if (name == "expect") {
      // `expect` stands for a whole line and supplies the line end itself; `expect-raw` takes the
      // bytes exactly as written. The line number is what a failure report names.
      x.output.push_back({value + "\r\n", number});
    } else if (name == "expect-raw") {
      x.output.push_back({value, number});
    } else if (name == "expect-stderr") {
      x.stderrLines.push_back(value);
    } else if (name == "exit") {
      if (!Number(value, x.exitCode)) {
        error = where + "exit: needs a number";
        return false;
      }
    } else if (name == "no-file") {
      x.noFiles.push_back(value);
    } else if (name == "expect-export") {
      x.exportLines.push_back(value);
    } else if (name == "expect-screen") {
      size_t bar = value.find('|');
      // A missing bar and a row that is no number both end up as 0 and fail the same test. Only
      // the first bar splits: "3|a|b" is row 3 with the text "a|b".
      int row = bar == std::string::npos ? 0 : std::atoi(value.substr(0, bar).c_str());
      if (row < 1) {
        error = where + "expect-screen: needs ROW|text with ROW from 1";
        return false;
      }
      x.screenRows.push_back({row, value.substr(bar + 1)});
    } else if (name == "file" || name == "expect-file") {
      if (!SplitAssignment(value, assignment)) {
        error = where + name + ": needs NAME=content";
        return false;
      }
      (name == "file" ? x.files : x.expectFiles).push_back(assignment);
    } else {
      error = where + "unknown directive \"" + name +
              ":\" (write an ordinary comment with a capital or a second word before its colon)";
      return false;
    }
  }
  // Inputs alone are not enough, although the exit code is compared with 0 by default: a script
  // that wants only that check must say `exit: 0`.
  if (!expectsSomething) {
    error = path +
            ": expects nothing (give at least one expect, expect-raw, expect-stderr, exit, "
            "expect-file, no-file, expect-screen or expect-export)";
    return false;
  }
  return true;
}

// Runs one script test: a .bsa file whose comment lines carry directives
// (`; name: value`, on their own lines or after an instruction) that say what
// to feed the script and what to expect.
// The script runs under `batrun run` in a fresh, empty temporary directory
// with a clean environment; the driver compares and prints what differs.
//
//   batrun_script_driver BATRUN SCRIPT.bsa
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kTimeoutSeconds = 30;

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
};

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

// Where the comment of a script line starts: its first ';' outside a quoted
// text (texts know \" and \\), or npos.
size_t CommentStart(const std::string& line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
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
  p = comment.find_first_not_of(" \t", 1);
  if (p == std::string::npos) return false;
  size_t end = p;
  while (end < comment.size() && ((comment[end] >= 'a' && comment[end] <= 'z') ||
                                  (comment[end] == '-' && end > p && end + 1 < comment.size() &&
                                   comment[end + 1] >= 'a' && comment[end + 1] <= 'z')))
    ++end;
  if (end == p || end >= comment.size() || comment[end] != ':') return false;
  name = comment.substr(p, end - p);
  p = end;
  return true;
}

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
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t semicolon = CommentStart(line);
    if (semicolon == std::string::npos) continue;
    std::string comment = line.substr(semicolon);
    size_t colon = 0;
    std::string name;
    if (!DirectiveShape(comment, colon, name)) continue;
    std::string where = path + ":" + std::to_string(number) + ": ";
    static const char* const kNames[] = {
        "args",    "env",         "stdin",   "keys",          "file",
        "console", "host-only",   "expect",  "expect-raw",    "expect-stderr",
        "exit",    "expect-file", "no-file", "expect-screen", "expect-export"};
    bool known = false;
    for (const char* k : kNames) known = known || name == k;
    if (!known) {
      error = where + "unknown directive \"" + name +
              ":\" (write an ordinary comment with a capital or a second word before its colon)";
      return false;
    }
    std::string raw = comment.substr(colon + 1);
    if (!raw.empty() && raw[0] == ' ') raw.erase(0, 1);
    std::string value;
    if (!Unescape(raw, value, error)) {
      error = where + error;
      return false;
    }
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
      x.stdinGiven = true;
    } else if (name == "keys") {
      x.keys += value;
      x.keysGiven = true;
    } else if (name == "console") {
      x.console = value;
    } else if (name == "host-only") {
      // Marks a script the DOS build cannot run; on the host it changes nothing.
      if (value.empty()) {
        error = where + "host-only: needs the reason";
        return false;
      }
    } else if (name == "expect") {
      x.output.push_back({value + "\r\n", number});
    } else if (name == "expect-raw") {
      x.output.push_back({value, number});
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
    } else {  // file, expect-file
      if (!SplitAssignment(value, assignment)) {
        error = where + name + ": needs NAME=content";
        return false;
      }
      (name == "file" ? x.files : x.expectFiles).push_back(assignment);
    }
  }
  if (!expectsSomething) {
    error = path +
            ": expects nothing (give at least one expect, expect-raw, expect-stderr, exit, "
            "expect-file, no-file, expect-screen or expect-export)";
    return false;
  }
  return true;
}

bool WriteFile(const fs::path& path, const std::string& bytes) {
  std::error_code ignored;
  fs::create_directories(path.parent_path(), ignored);
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}

bool ReadFile(const fs::path& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  bytes = all.str();
  return true;
}

// Bytes as a readable line: printable ASCII as is, the rest escaped.
std::string Show(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == 0x1B) {
      out += "\\e";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// Splits after each "\n" so that every piece shows its own line end.
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    end = end == std::string::npos ? bytes.size() : end + 1;
    lines.push_back(bytes.substr(start, end - start));
    start = end;
  }
  return lines;
}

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

// Runs the program with the given argv and environment in `directory`;
// standard input from `input`, output and error to files. Returns the exit
// status as the shell shows it (128 + signal), or -1 after the timeout.
int RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const fs::path& directory, const fs::path& input, const fs::path& output,
               const fs::path& errors) {
  pid_t pid = fork();
  if (pid < 0) return -2;
  if (pid == 0) {
    int in = open(input.c_str(), O_RDONLY);
    int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || chdir(directory.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    setsid();  // no controlling terminal: the program cannot reach /dev/tty
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    execve(args[0], args.data(), envp.data());
    dprintf(2, "cannot start %s: %s\n", args[0], std::strerror(errno));
    _exit(127);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kTimeoutSeconds);
  int status = 0;
  while (true) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return -2;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -2;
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
  std::vector<std::string> env = {std::string("PATH=") + (path ? path : "/usr/bin:/bin"),
                                  "HOME=" + home.string(), "BATRUN_CONSOLE=" + x.console,
                                  "BATRUN_ENV_FILE=" + (side / "export.sh").string()};
  fs::path input = "/dev/null";
  if (x.stdinGiven) {
    input = side / "stdin";
    WriteFile(input, x.stdinBytes);
  }
  if (x.keysGiven) {
    WriteFile(side / "keys", x.keys);
    env.push_back("BATRUN_KEYS=" + (side / "keys").string());
  }
  if (!x.screenRows.empty()) env.push_back("BATRUN_SCREEN=" + (side / "screen.txt").string());
  for (const std::string& e : x.env) {
    std::string name = e.substr(0, e.find('=') + 1);
    for (size_t i = 0; i < env.size(); ++i)
      if (env[i].compare(0, name.size(), name) == 0)
        env.erase(env.begin() + static_cast<long>(i--));
    env.push_back(e);
  }

  std::vector<std::string> argv = {fs::absolute(batrun).string(), "run",
                                   fs::absolute(script).string()};
  argv.insert(argv.end(), x.args.begin(), x.args.end());
  int code = RunProcess(argv, env, work, input, side / "stdout", side / "stderr");

  std::string out, err;
  ReadFile(side / "stdout", out);
  ReadFile(side / "stderr", err);
  int failures = 0;
  auto fail = [&](const std::string& what) {
    std::printf("FAIL: %s\n", what.c_str());
    ++failures;
  };
  if (code == -1) fail("no end after " + std::to_string(kTimeoutSeconds) + " seconds");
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

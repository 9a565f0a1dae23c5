// The command tail as a program's argv, as properties. The first byte picks
// the program (a POSIX shell or another), the rest is the tail:
// - argv[0] is the program; a shell given "/C command" gets "-c" and the
//   command unchanged;
// - otherwise no argument holds a double quote, and only a quoted one may
//   be empty or hold a blank;
// - a tail without quotes splits at runs of blanks and tabs;
// - each argument quoted and the quoted ones joined by a blank give the
//   same arguments again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/child_arguments.h"

namespace {

ByteView View(const std::string& text) {
  return ByteView{reinterpret_cast<const uint8_t*>(text.data()),
                  static_cast<uint16_t>(text.size())};
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::vector<std::string> SplitAtBlanks(const std::string& path, const std::string& tail) {
  std::vector<std::string> words{path};
  std::string word;
  for (char c : tail + ' ') {
    if (!IsBlank(c)) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 300) return 0;
  const std::string path = (data[0] & 1) != 0 ? "/bin/sh" : "/usr/bin/prog";
  const std::string tail(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string> arguments = ChildArguments(path, View(tail));
  if (arguments.empty() || arguments[0] != path) std::abort();
  bool shellCommand = path == "/bin/sh" && tail.size() >= 3 && tail[0] == '/' &&
                      (tail[1] | 0x20) == 'c' && tail[2] == ' ';
  if (shellCommand) {
    if (arguments.size() != 3 || arguments[1] != "-c" || arguments[2] != tail.substr(3))
      std::abort();
    return 0;
  }
  bool quotes = tail.find('"') != std::string::npos;
  if (!quotes && arguments != SplitAtBlanks(path, tail)) std::abort();
  std::string quoted;
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument.find('"') != std::string::npos) std::abort();
    if (!quotes && (argument.empty() || argument.find_first_of(" \t") != std::string::npos))
      std::abort();
    quoted += (i > 1 ? " \"" : "\"") + argument + "\"";
  }
  if (quoted.size() > 0xFFFF) return 0;
  // Given to the other program, where "/C " has no meaning.
  std::vector<std::string> again = ChildArguments("/usr/bin/prog", View(quoted));
  again[0] = path;
  if (again != arguments) std::abort();
  return 0;
}

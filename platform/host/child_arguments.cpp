// The translation of a DOS command tail into a host program's arguments.
#include "platform/host/child_arguments.h"

namespace {

bool SeparatesArguments(uint8_t c) {
  return c == ' ' || c == '\t';
}

// The DOS C runtime's rule: blanks separate, double quotes group and are
// removed.
void SplitArguments(ByteView tail, std::vector<std::string>& arguments) {
  uint16_t i = 0;
  while (i < tail.length) {
    while (i < tail.length && SeparatesArguments(tail.data[i])) ++i;
    // Blanks at the end of the tail stop here, so they add no empty argument.
    if (i >= tail.length) break;
    std::string argument;
    bool quoted = false;
    // A quote only switches grouping and may stand inside a word: a" b"c becomes the one argument
    // a bc, "" an empty one, and an unclosed quote runs to the tail's end.
    for (; i < tail.length && (quoted || !SeparatesArguments(tail.data[i])); ++i) {
      if (tail.data[i] == '"')
        quoted = !quoted;
      else
        argument += static_cast<char>(tail.data[i]);
    }
    arguments.push_back(argument);
  }
}

bool IsPosixShell(const std::string& path) {
  // Without a slash, npos + 1 wraps to 0 and the whole path is the base name.
  std::string base = path.substr(path.find_last_of('/') + 1);
  return base == "sh" || base == "bash" || base == "dash" || base == "zsh";
}

bool StartsWithInterpreterSwitch(ByteView tail) {
  // The length is tested before the bytes are read; OR with 0x20 makes C and c alike.
  return tail.length >= 3 && tail.data[0] == '/' && (tail.data[1] | 0x20) == 'c' &&
         tail.data[2] == ' ';
}

}  // namespace

std::vector<std::string> ChildArguments(const std::string& path, ByteView tail) {
  std::vector<std::string> arguments{path};
  if (IsPosixShell(path) && StartsWithInterpreterSwitch(tail)) {
    arguments.emplace_back("-c");
    // Quotes stay in for the shell to parse: "/C ls -l", 8 bytes, passes the 5 of "ls -l".
    arguments.emplace_back(reinterpret_cast<const char*>(tail.data + 3), tail.length - 3);
  } else {
    SplitArguments(tail, arguments);
  }
  return arguments;
}

/*
 * Builds the help texts of the command line and guesses which command a misspelt word meant. One
 * constant table holds the wording for each command; the overview, the help of a single command
 * and the guess all loop over it, so an entry added there reaches all three. The two help builders
 * share a helper that wraps long usages. Nothing here prints or keeps state: callers get strings
 * back, and an empty one means that no command matched.
 */
#include "tools/command_help.h"

#include <algorithm>
#include <vector>

#include "tools/nearest_name.h"

// Written out by hand, not built from kCommands, so a changed operand or option has to be changed
// in both. A const at namespace scope is local to its file unless an earlier declaration says
// extern, so other files can use this one only through such a declaration.
const char* const kUsage =
    "usage: batrun run [--trace] IMAGE|SOURCE.bsa [ARGS...] | asm SOURCE.bsa -o IMAGE |\n"
    "       disasm IMAGE |\n"
    "       pack [--line-end lf] [--charset utf-8] [--menu arrows] [--target dos]\n"
    "            IMAGE|SOURCE.bsa -o PROGRAM |\n"
    "       import LEGACY.EXE -o IMAGE |\n"
    "       shell-init bash|zsh | help [COMMAND] | --help | --version\n";

namespace {

// The pointers refer to string literals, so nothing is owned or freed. None may be null, as the
// functions below turn them into std::string or append them.
struct CommandText {
  // The word that CommandHelp and NearestCommand compare with; usage must begin with the same
  // word, as nothing joins the two.
  const char* name;
  const char* usage;        // the command and its operands; a '\n' wraps it
  const char* summary;      // what it does, for the overview
  const char* description;  // what `help COMMAND` adds
};

// The order is that of the general help, and it also settles ties in NearestCommand. Each
// description ends in a newline because CommandHelp adds none after it.
const CommandText kCommands[] = {
    {"run", "run [--trace] IMAGE|SOURCE.bsa [ARGS...]", "run a script (an image or source)",
     "Runs a script. A file whose name ends in .bsa (in any case) is assembly\n"
     "source, assembled in memory; a DOS executable that holds a script (what\n"
     "import reads) runs that script, and one without a script is refused (exit\n"
     "code 1); any other file is an image (the option byte, then the\n"
     "instructions). Each ARG is one parameter, %1 to %9 (cut to 127\n"
     "characters; arguments after the ninth are dropped); %0 is the file's\n"
     "absolute path. The exit code is the script's.\n"
     "  --trace    write each instruction as it runs to standard error, with its\n"
     "             offset, and for Run the program started and its exit-code\n"
     "             word (or the directories searched); also BATRUN_TRACE=1\n"},
    {"asm", "asm SOURCE.bsa -o IMAGE", "assemble source into an image",
     "Assembles SOURCE.bsa into the image file IMAGE. Errors and warnings go to\n"
     "standard error as FILE:LINE:COLUMN: message; on an error nothing is written\n"
     "and the exit code is 1. Warnings (exit code 0) mark a colour the runtime\n"
     "cuts, a place off the 80x25 screen and a '%' that vanishes; a misspelt\n"
     "instruction or label gets the nearest name suggested.\n"},
    {"disasm", "disasm IMAGE", "print an image as source",
     "Prints IMAGE as assembly source that assembles to the same bytes.\n"},
    {"pack",
     "pack [--line-end lf] [--charset utf-8] [--menu arrows] [--target dos]\n"
     "IMAGE|SOURCE.bsa -o PROGRAM",
     "make a standalone program of a script",
     "Writes PROGRAM, a copy of batrun that runs the script: every argument of\n"
     "PROGRAM goes to the script; it has no options of its own. The script may\n"
     "come from an image, source or a DOS executable, as run takes them.\n"
     "  --line-end lf    line ends to files and pipes are LF alone unless\n"
     "                   BATRUN_LINE_END says otherwise (default: crlf)\n"
     "  --charset utf-8  text to and from files and pipes is UTF-8 unless\n"
     "                   BATRUN_CHARSET says otherwise (default: cp)\n"
     "  --menu arrows    the Menu marks an item with a bar that the cursor keys\n"
     "                   move and Enter takes, unless BATRUN_MENU says otherwise\n"
     "                   (default: digits)\n"
     "  --target dos     PROGRAM is a DOS executable instead (386 or later,\n"
     "                   DOS 3.0 or later)\n"},
    {"import", "import LEGACY.EXE -o IMAGE", "take a DOS executable's script out",
     "Writes the script that LEGACY.EXE carries (the bytes from its data\n"
     "segment's offset 0x410 to the end of the file, or the script that pack\n"
     "appended) to IMAGE.\n"},
    {"shell-init", "shell-init bash|zsh", "print the hook for kept variables",
     "Prints the shell hook that keeps the variables a script sets in your shell\n"
     "after it ends. Add to ~/.bashrc or ~/.zshrc:\n"
     "    eval \"$(batrun shell-init bash)\"\n"},
    {"help", "help [COMMAND]", "this help, or one command's",
     "Prints the help, or one command's help.\n"},
};

// Ends in a newline, so the single "\n" that GeneralHelp adds after it makes the blank line before
// the exit codes.
constexpr const char* kSettings =
    "Settings (environment variables, all optional):\n"
    "  BATRUN_CONSOLE=headless|virtual  no terminal; virtual: output on the screen model\n"
    "  BATRUN_SCREEN=FILE               write the final screen to FILE as text\n"
    "  BATRUN_KEYS=FILE                 read keys from FILE (/dev/tty: the terminal)\n"
    "  BATRUN_MENU=arrows|digits        the Menu's keys (digits; arrows: a bar too)\n"
    "  BATRUN_CODEPAGE=865|437|850      the code page of the script's texts (865)\n"
    "  BATRUN_ENV_ROOM=N                free bytes in the environment block (1024)\n"
    "  BATRUN_ENV_FILE=FILE             where the shell hook collects variables\n"
    "  BATRUN_DRIVE_X=DIR               the directory that drive X: names (/)\n"
    "  BATRUN_LINE_END=lf|crlf          line ends to files and pipes (crlf)\n"
    "  BATRUN_CHARSET=utf-8|cp          text to and from files and pipes (cp)\n"
    "  BATRUN_TRACE=1                   trace each instruction on standard error\n"
    "  COLUMNS, LINES                   the screen size without a terminal\n";

constexpr const char* kExitCodes =
    "Exit codes:\n"
    "  0        the script ended\n"
    "  N        the code of the script's Exit\n"
    "  1        a file could not be read or written, or the source has an error\n"
    "  2        bad use of the command line\n"
    "  202      run-time error: calls or loops nested too deeply\n"
    "  203      run-time error: out of memory\n"
    "  255      Ctrl-Break (Ctrl-C), or the keys ran out\n";

// The usage after `prefix`, a wrapped line indented under the command's
// first operand, so it fits 80 columns.
std::string UsageLine(const std::string& prefix, const std::string& usage) {
  // The indent is the prefix plus the command word and its space: for pack after "  batrun " that
  // is 9 + 4 + 1 = 14 columns. In a usage without a space, find gives npos and npos + 1 wraps to
  // 0, leaving the prefix's width alone.
  std::string indent(prefix.size() + usage.find(' ') + 1, ' ');
  std::string line = prefix;
  // std::string(1, c) gives both branches of the conditional the same type.
  for (char c : usage) line += c == '\n' ? "\n" + indent : std::string(1, c);
  return line;
}

}  // namespace

std::string GeneralHelp() {
  std::string text = "batrun runs compiled batch-style scripts.\n\n";
  for (const CommandText& command : kCommands) {
    std::string usage = UsageLine("  batrun ", command.usage);
    // Summaries start at column 42, counted from 0. A usage of up to 41 characters is padded to
    // there, which leaves at least one space: asm takes 9 + 23 = 32 and gets ten. A longer one,
    // such as run with 9 + 40 = 49, keeps its line and the summary goes on the next. The size
    // counts a wrapped usage as a whole, so pack takes this branch too. The 9 is the length of "
    // batrun ". A summary has room for 38 characters in 80 columns; pack's has 37.
    if (usage.size() > 32 + 9)
      usage += "\n" + std::string(9 + 33, ' ');
    else
      usage.resize(9 + 33, ' ');
    text += usage + command.summary + "\n";
  }
  // These two are options, not table entries, so CommandHelp returns an empty string for them.
  text += "  batrun --help | --version\n\n";
  text += "A packed program (made by pack) runs its script with every argument.\n";
  text += "`batrun help COMMAND` tells more of one command; man batrun, all of it.\n\n";
  text += kSettings;
  text += "\n";
  text += kExitCodes;
  return text;
}

// The name must match in full and in case. An unknown one gives an empty string, which no real
// command can give, so the caller can tell the two apart.
std::string CommandHelp(const std::string& command) {
  for (const CommandText& known : kCommands) {
    if (command != known.name) continue;
    return UsageLine("usage: batrun ", known.usage) + "\n\n" + known.description;
  }
  return "";
}

// Returns the closest command name, or an empty string when none is close enough to suggest.
std::string NearestCommand(const std::string& word) {
  std::string best;
  // Starts one above the limit, since the test below is a strict less-than.
  size_t bestDistance = 3;  // at most two edits
  for (const CommandText& known : kCommands) {
    std::string name = known.name;
    size_t distance = EditDistance(word, name);
    // A beginning of two or more letters counts as one edit however much is missing, so "sh" finds
    // shell-init, eight letters longer. A single letter gets no such help, as it says too little.
    // A word longer than the name can't compare equal here.
    if (word.size() >= 2 && name.compare(0, word.size(), word) == 0) distance = 1;
    // On equal distances the earlier table entry stays. The second condition refuses a name so
    // short that the edits could replace all of it; with distances of at most 2 it matters only
    // for names of one or two letters.
    if (distance < bestDistance && distance < name.size()) {
      best = name;
      bestDistance = distance;
    }
  }
  return best;
}

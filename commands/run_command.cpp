// Run: splits the command line, resolves a bare program name through the
// current directory and PATH, and starts it.
#include "commands/launch_program.h"
#include "commands/path_search.h"
#include "console/fixed_messages.h"
#include "console/script_output.h"
#include "platform/dos_platform.h"
#include "runtime/encoding.h"
#include "runtime/handlers.h"
#include "runtime/operand_readers.h"
#include "variables/expand_text.h"
#include "variables/lookup_environment.h"

namespace {

struct Extension {
  const char* text;
  uint16_t requiredAttributes;
};

// Every directory is searched for the first extension before any is searched
// for the next. Where programs may carry no extension (the host's), the bare
// name comes last and counts only when the platform may execute it.
constexpr Extension kExtensions[] = {
    {".COM", 0},
    {".EXE", 0},
    {"", kAttrHostExecutable},
};

// Its own frame (noinline): the texts of the search are not kept on the
// stack while the program runs.
[[gnu::noinline]] bool SearchCommand(ByteView command, CountedString<kFoundPathCapacity>& found) {
  CountedString<255> path;
  LookupEnvironment(LiteralText("PATH"), path);
  for (const Extension& extension : kExtensions) {
    if (extension.text[0] == '\0' && !Dos().Rules().bareProgramNames) break;
    CountedString<127> name;
    name.Assign(command);
    name.Append(extension.text);
    if (PathSearch(name.View(), path.View(), extension.requiredAttributes, found)) return true;
  }
  return false;
}

// Its own frame (noinline) too: the trace's copy of PATH is not part of
// the frame that stays on the stack while the program runs.
[[gnu::noinline]] void TraceNotFound(ByteView command) {
  CountedString<255> path;
  LookupEnvironment(LiteralText("PATH"), path);
  Dos().TraceNotFound(command, path.View());
}

}  // namespace

constexpr uint8_t kLineCapacity = TextCapacity(kRun);

void RunCommand(Activation& a) {
  CountedString<127> line;
  ReadScriptText(a, kLineCapacity, line);

  uint16_t space = 0;
  while (space < line.length && line.text[space] != ' ') ++space;
  CountedString<kLineCapacity> command;
  command.Assign(line.text, space);
  CountedString<kLineCapacity> tail;
  tail.Clear();
  if (space < line.length) tail.Assign(line.text + space + 1, line.length - space - 1);

  if (Holds(tail.View(), '<') || Holds(tail.View(), '>')) a.opcode |= kRunInterpreter;

  if ((a.opcode & kRunInterpreter) == 0 && !Holds(command.View(), '.')) {
    CountedString<kFoundPathCapacity> found;
    if (!SearchCommand(command.View(), found)) {
      if (Dos().tracing) TraceNotFound(command.View());
      WriteScriptLine(LiteralText(kUnknownCommand));
      return;
    }
    command = found;
  }
  LaunchProgram(a, command.View(), tail.View());
}

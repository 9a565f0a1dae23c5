// The program entry: a packed program runs its script; otherwise the tool
// front end takes the command line.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "console/menu.h"
#include "platform/host/host_platform.h"
#include "program/startup.h"
#include "runtime/script_image.h"
#include "tools/assembler.h"
#include "tools/command_help.h"
#include "tools/disassembler.h"
#include "tools/dos_runtime.h"
#include "tools/embedded_script.h"
#include "tools/file_io.h"
#include "tools/shell_init.h"

#ifndef BATRUN_VERSION
#define BATRUN_VERSION "0.1.0"
#endif

namespace {

int UsageError(const std::string& what) {
  std::fprintf(stderr, "batrun: %s\nTry 'batrun --help' for more.\n", what.c_str());
  return 2;
}

int Fail(const std::string& file, const std::string& what) {
  std::fprintf(stderr, "batrun: %s: %s\n", file.c_str(), what.c_str());
  return 1;
}

// A tool's text on standard output; a write that fails (a full disk,
// /dev/full) is reported and is exit code 1.
int WriteStandardOutput(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  return Fail("standard output", std::strerror(errno));
}

// Writing the output must not destroy an input or the running program.
bool OutputWouldDestroy(const std::string& output, const std::vector<std::string>& inputs) {
  for (const std::string& input : inputs)
    if (SameFile(output, input)) {
      Fail(output, "is the same file as " + input + "; choose another output");
      return true;
    }
  return false;
}

// Assembly source is told by its extension, in any case (.bsa, .BSA).
bool IsSource(const std::string& path) {
  if (path.size() < 4 || path[path.size() - 4] != '.') return false;
  std::string extension = path.substr(path.size() - 3);
  for (char& c : extension) c = static_cast<char>(c | 0x20);
  return extension == "bsa";
}

// The script a DOS executable carries, as `import` takes it out: behind
// pack's trailer, or at the data segment of the original layout.
bool ScriptOfDosExecutable(const std::string& path, const std::vector<uint8_t>& file,
                           std::vector<uint8_t>& image) {
  PackedOptions options;
  std::string error;
  switch (ParseEmbeddedScript(file, image, options)) {
    case EmbeddedScript::Found: return true;
    case EmbeddedScript::Damaged:
      Fail(path, "the appended script is damaged (its trailer or its check does not hold)");
      return false;
    default: break;
  }
  if (ImportLegacyScript(file, image, error)) return true;
  Fail(path, "is a DOS program with no script in it (" + error + ")");
  return false;
}

// The image of an image file, of a DOS executable that holds a script, or of
// .bsa source; messages on standard error.
bool LoadScript(const std::string& path, std::vector<uint8_t>& image) {
  std::string error;
  if (IsSource(path)) {
    std::vector<uint8_t> source;
    if (!ReadWholeFile(path, source, error, 16 << 20)) {
      Fail(path, error);
      return false;
    }
    std::vector<std::string> messages;
    bool ok = Assemble(std::string(source.begin(), source.end()), path, image, messages);
    for (const std::string& message : messages) std::fprintf(stderr, "%s\n", message.c_str());
    return ok;
  }
  std::vector<uint8_t> file;
  if (!ReadWholeFile(path, file, error, 1 << 20)) {
    Fail(path, error);
    return false;
  }
  if (IsDosExecutable(file)) return ScriptOfDosExecutable(path, file, image);
  if (file.size() > 65536) {
    Fail(path, "too large (" + std::to_string(file.size()) + " bytes, at most 65536)");
    return false;
  }
  image = std::move(file);
  return true;
}

// The file batrun runs from: Linux names it in /proc; elsewhere, and in a
// portable build, argv[0] and PATH tell.
std::string OwnExecutable(const char* argv0) {
#ifndef BATRUN_PORTABLE
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n > 0) return std::string(path, static_cast<size_t>(n));
#endif
  return ProgramFileFromArgv0(argv0, std::getenv("PATH"));
}

// The trace's text of the instruction at `offset` of the running image (as
// Count has changed it): decoded from the bytes from there on.
std::string DescribeInstruction(uint16_t offset) {
  constexpr size_t kLongestInstruction = 4096;  // a Menu of many long items
  std::vector<uint8_t> bytes;
  for (size_t at = offset; at < kScriptImageSize && bytes.size() < kLongestInstruction; ++at)
    bytes.push_back(ImageByte(static_cast<uint16_t>(at)));
  return DisassembleInstruction(bytes, 0);
}

[[noreturn]] void RunImage(const std::vector<uint8_t>& image,
                           const std::vector<std::string>& arguments,
                           const std::string& programPath, const PackedOptions& options = {},
                           bool trace = false) {
  static HostPlatform* host =
      new HostPlatform(arguments, programPath, options.lineFeedLineEnds, options.utf8Text);
  if (trace) host->tracing = true;
  MenuArrowKeys = MenuArrowSetting(host->settings.menu, options.menuArrowKeys);
  host->describeInstruction = DescribeInstruction;
  SetPlatform(host);
  LoadScriptImage(image.data(), static_cast<uint32_t>(image.size()));
  RunScript();
}

// Takes "NAME VALUE" or "NAME=VALUE" out of `args` (after the command);
// false when NAME is there without a value.
bool TakeOption(std::vector<std::string>& args, const std::string& name, std::string& value,
                bool& given) {
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == name) {
      if (i + 1 >= args.size()) return false;
      value = args[i + 1];
      args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
      given = true;
      return true;
    }
    if (args[i].rfind(name + "=", 0) == 0) {
      value = args[i].substr(name.size() + 1);
      args.erase(args.begin() + static_cast<long>(i));
      given = true;
      return true;
    }
  }
  return true;
}

// "-o OUTPUT" after one input: the two forms asm, pack and import take.
bool InputAndOutput(const std::vector<std::string>& args, std::string& input, std::string& output) {
  if (args.size() != 4) return false;
  if (args[2] == "-o") {
    input = args[1];
    output = args[3];
  } else if (args[1] == "-o") {
    output = args[2];
    input = args[3];
  } else {
    return false;
  }
  return true;
}

// run [--trace] IMAGE ARGS...: options only before IMAGE; what follows it
// is the script's.
int RunFile(const std::vector<std::string>& args) {
  size_t at = 1;
  bool trace = false;
  if (at < args.size() && args[at] == "--trace") {
    trace = true;
    ++at;
  }
  if (at >= args.size()) return UsageError("run needs an image");
  std::vector<uint8_t> image;
  if (!LoadScript(args[at], image)) return 1;
  std::vector<std::string> scriptArguments(args.begin() + static_cast<long>(at) + 1, args.end());
  RunImage(image, scriptArguments, AbsolutePath(args[at]), {}, trace);
}

int Asm(const std::vector<std::string>& args, const char* argv0) {
  std::string input, output;
  if (!InputAndOutput(args, input, output)) return UsageError("asm needs SOURCE.bsa -o IMAGE");
  std::vector<uint8_t> source, image;
  std::string error;
  if (!ReadWholeFile(input, source, error, 16 << 20)) return Fail(input, error);
  std::vector<std::string> messages;
  bool ok = Assemble(std::string(source.begin(), source.end()), input, image, messages);
  for (const std::string& message : messages) std::fprintf(stderr, "%s\n", message.c_str());
  if (!ok) return 1;
  if (OutputWouldDestroy(output, {input, OwnExecutable(argv0)})) return 1;
  if (!WriteFileAtomically(output, image, 0644, error)) return Fail(output, error);
  return 0;
}

int Disasm(const std::vector<std::string>& args) {
  if (args.size() != 2) return UsageError("disasm needs one image");
  std::vector<uint8_t> image;
  std::string error;
  if (!ReadWholeFile(args[1], image, error, 65536)) return Fail(args[1], error);
  if (image.empty())
    return Fail(args[1], "the file is empty; an image holds at least its option byte");
  std::string source = Disassemble(image);
  return WriteStandardOutput(source);
}

int Pack(std::vector<std::string> args, const char* argv0) {
  std::string input, output, lineEnd, target, charset, menu;
  bool lineEndGiven = false, targetGiven = false, charsetGiven = false, menuGiven = false;
  if (!TakeOption(args, "--line-end", lineEnd, lineEndGiven) ||
      (lineEndGiven && lineEnd != "lf" && lineEnd != "crlf"))
    return UsageError("--line-end takes lf or crlf");
  if (!TakeOption(args, "--charset", charset, charsetGiven) ||
      (charsetGiven && charset != "utf-8" && charset != "cp"))
    return UsageError("--charset takes utf-8 or cp");
  if (!TakeOption(args, "--target", target, targetGiven) ||
      (targetGiven && target != "dos" && target != "host"))
    return UsageError("--target takes dos or host");
  if (!TakeOption(args, "--menu", menu, menuGiven) ||
      (menuGiven && menu != "arrows" && menu != "digits"))
    return UsageError("--menu takes arrows or digits");
  bool dos = target == "dos";
  // A DOS program writes CR LF as DOS does; the setting is the host's.
  if (dos && lineEnd == "lf")
    return UsageError("--line-end lf is for host programs, not --target dos");
  if (dos && charset == "utf-8")
    return UsageError("--charset utf-8 is for host programs, not --target dos");
  if (dos && menu == "arrows")
    return UsageError("--menu arrows is for host programs, not --target dos");
  PackedOptions options;
  options.lineFeedLineEnds = lineEnd == "lf";
  options.utf8Text = charset == "utf-8";
  options.menuArrowKeys = menu == "arrows";
  if (!InputAndOutput(args, input, output))
    return UsageError("pack needs IMAGE -o PROGRAM [--target dos]");
  if (dos && kDosRuntimeSize == 0)
    return Fail("pack --target dos",
                "this build of batrun has no DOS runtime (it was built without clang and lld for "
                "the code16 target)");
  std::vector<uint8_t> image, runtime;
  if (!LoadScript(input, image)) return 1;
  std::string error, self = OwnExecutable(argv0);
  if (dos)
    runtime.assign(kDosRuntime, kDosRuntime + kDosRuntimeSize);
  else if (!ReadWholeFile(self, runtime, error))
    return Fail(self, error);
  if (OutputWouldDestroy(output, {input, self})) return 1;
  if (!WriteFileAtomically(output, PackProgram(runtime, image, options), dos ? 0644 : 0755, error))
    return Fail(output, error);
  return 0;
}

int Import(const std::vector<std::string>& args, const char* argv0) {
  std::string input, output;
  if (!InputAndOutput(args, input, output)) return UsageError("import needs LEGACY.EXE -o IMAGE");
  std::vector<uint8_t> executable, image;
  std::string error;
  if (!ReadWholeFile(input, executable, error, 1 << 20)) return Fail(input, error);
  // What `pack --target dos` wrote carries its image behind a trailer; an
  // executable of the original layout carries it at its data segment.
  PackedOptions options;
  switch (ParseEmbeddedScript(executable, image, options)) {
    case EmbeddedScript::Found: break;
    case EmbeddedScript::Damaged:
      return Fail(input, "the appended script is damaged (its trailer or its check does not hold)");
    default:
      if (!ImportLegacyScript(executable, image, error)) return Fail(input, error);
  }
  if (OutputWouldDestroy(output, {input, OwnExecutable(argv0)})) return 1;
  if (!WriteFileAtomically(output, image, 0644, error)) return Fail(output, error);
  return 0;
}

int ShellInit(const std::vector<std::string>& args) {
  if (args.size() != 2) return UsageError("shell-init needs bash or zsh");
  std::string script = ShellInitScript(args[1]);
  if (script.empty()) return UsageError("shell-init knows bash and zsh, not " + args[1]);
  return WriteStandardOutput(script);
}

int UnknownCommand(const std::string& command) {
  std::string nearest = NearestCommand(command);
  return UsageError("unknown command '" + command + "'" +
                    (nearest.empty() ? "" : "; did you mean '" + nearest + "'?"));
}

// `help`, `help COMMAND`, and `COMMAND --help`.
int Help(const std::vector<std::string>& args) {
  if (args.size() > 2) return UsageError("help takes at most one command");
  if (args.size() == 1) {
    std::fputs(GeneralHelp().c_str(), stdout);
    return 0;
  }
  std::string text = CommandHelp(args[1]);
  if (text.empty()) return UnknownCommand(args[1]);
  std::fputs(text.c_str(), stdout);
  return 0;
}

bool AsksForHelp(const std::string& word) {
  return word == "--help" || word == "-h";
}

int FrontEnd(const std::vector<std::string>& args, const char* argv0) {
  if (args.empty()) return UsageError("no command given");
  const std::string& command = args[0];
  if (AsksForHelp(command)) return Help({"help"});
  if (command == "help") return Help(args);
  if (args.size() == 2 && AsksForHelp(args[1]) && !CommandHelp(command).empty())
    return Help({"help", command});
  if (command == "--version") {
    std::printf("batrun %s\n", BATRUN_VERSION);
    return 0;
  }
  if (command == "run") return RunFile(args);
  if (command == "asm") return Asm(args, argv0);
  if (command == "disasm") return Disasm(args);
  if (command == "pack") return Pack(args, argv0);
  if (command == "import") return Import(args, argv0);
  if (command == "shell-init") return ShellInit(args);
  return UnknownCommand(command);
}

// One line and exit 1 instead of an abort. Output files are written beside
// and renamed, so none is left half-written; the line is written without
// allocating.
void OutOfMemory() {
  static const char kMessage[] = "batrun: out of memory\n";
  ssize_t ignored = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  (void)ignored;
  _exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  std::set_new_handler(OutOfMemory);
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string self = OwnExecutable(argv[0]);
  std::vector<uint8_t> image;
  std::string error;
  PackedOptions options;
  switch (FindEmbeddedScript(self, image, options, error)) {
    case EmbeddedScript::Found: RunImage(image, args, self, options);
    case EmbeddedScript::Damaged:
      return Fail(self, "the appended script is damaged (its trailer or its check does not hold)");
    case EmbeddedScript::Unreadable:
      return Fail(self, "cannot read this program's own file to find its script: " + error);
    case EmbeddedScript::None: break;
  }
  return FrontEnd(args, argv[0]);
}

// DOS program execution on the host: the command tail becomes argv, the
// master environment block becomes the child's environment, the wait status
// becomes the DOS exit-code word. The child starts as child_start.h says,
// its signals put as the plan of signal_plan.h says. Execute relies on the
// vector exchange around it (LaunchProgram makes it): that has put back the
// dispositions of batrun's start, but for Ctrl-C and Ctrl-\, whose handlers
// do nothing while a child runs, and batrun ignores both keys while it waits.
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/host/child_arguments.h"
#include "platform/host/child_start.h"
#include "platform/host/directory_names.h"
#include "platform/host/dos_paths.h"
#include "platform/host/environment_export.h"
#include "platform/host/host_platform.h"
#include "platform/host/path_lists.h"
#include "platform/host/signal_plan.h"

namespace {

// The name of a "NAME=value" entry; false for an entry without "=".
bool EntryName(const char* entry, std::string_view& name) {
  const char* equals = std::strchr(entry, '=');
  if (equals == nullptr) return false;
  name = std::string_view(entry, static_cast<size_t>(equals - entry));
  return true;
}

// The host variables that did not fit the block, as the children get them,
// and an index of their names; made again only when the list changes (at
// the start, and when the script removes one of them).
struct KeptOverflow {
  std::vector<const char*> texts;  // where each entry's text lay
  std::string joined;              // the texts one after another, to compare
  std::vector<char*> pointers;
  std::unordered_map<std::string_view, size_t> names;  // name -> index; variables only
  std::vector<uint8_t> shadowed;                       // one flag an entry, all clear between uses
};

bool SameOverflow(const KeptOverflow& kept, const std::vector<std::string>& overflow) {
  if (kept.texts.size() != overflow.size()) return false;
  size_t at = 0;
  for (size_t i = 0; i < overflow.size(); ++i) {
    const std::string& entry = overflow[i];
    if (kept.texts[i] != entry.data() || kept.joined.compare(at, entry.size(), entry) != 0)
      return false;
    at += entry.size();
  }
  return at == kept.joined.size();
}

void KeepOverflow(KeptOverflow& kept, std::vector<std::string>& overflow) {
  kept.texts.clear();
  kept.joined.clear();
  kept.pointers.clear();
  kept.names.clear();
  kept.names.reserve(overflow.size());
  for (size_t i = 0; i < overflow.size(); ++i) {
    std::string& entry = overflow[i];
    kept.texts.push_back(entry.data());
    kept.joined += entry;
    kept.pointers.push_back(entry.data());
    std::string_view name;
    if (EntryName(entry.c_str(), name)) kept.names.emplace(name, i);
  }
  kept.shadowed.assign(overflow.size(), 0);
}

// The last child's environment, kept with what it was built from: a script
// mostly runs programs without a Set in between. The pointers lie in the
// block, so they hold while its entries lie where they did: the same block,
// of the same size, with no edit since (the core announces each).
struct KeptEnvironment {
  const uint8_t* block = nullptr;
  uint32_t size = 0;
  // The block's bytes when its entries were pointed at: while they stay the
  // same, so do the entries, wherever the edits came from.
  std::vector<uint8_t> bytes;
  KeptOverflow overflow;
  std::vector<char*> pointers;
  std::string hostPath;  // "PATH=" and the block's PATH in host form, when that differs
};

KeptEnvironment keptEnvironment;

// A child gets PATH in host form: the block's own entry (what the script
// reads back) may hold DOS directories and ";".
void GiveHostFormPath(std::vector<char*>& pointers, std::string& hostPath) {
  for (char*& entry : pointers) {
    if (entry == nullptr || std::strncmp(entry, "PATH=", 5) != 0) continue;
    std::string hostForm = HostFormPath(entry + 5);
    if (hostForm == entry + 5) return;
    hostPath = "PATH=" + hostForm;
    entry = hostPath.data();
    return;
  }
}

// The child's environment: the block's entries, pointed at where they lie,
// then the host variables that did not fit, but for those whose name the
// block now has (the script set it). One lookup a block entry.
void BuildChildEnvironment(KeptEnvironment& kept, DosMemory& memory, uint16_t segment) {
  std::vector<char*>& pointers = kept.pointers;
  pointers = EnvironmentPointers(memory, segment);
  KeptOverflow& overflow = kept.overflow;
  size_t inBlock = pointers.size();
  if (!overflow.names.empty()) {
    for (size_t i = 0; i < inBlock; ++i) {
      std::string_view name;
      if (!EntryName(pointers[i], name)) continue;
      auto found = overflow.names.find(name);
      if (found != overflow.names.end()) overflow.shadowed[found->second] = 1;
    }
  }
  pointers.reserve(inBlock + overflow.pointers.size() + 1);
  for (size_t i = 0; i < overflow.pointers.size(); ++i) {
    if (overflow.shadowed[i] == 0)
      pointers.push_back(overflow.pointers[i]);
    else
      overflow.shadowed[i] = 0;
  }
  pointers.push_back(nullptr);
}

const std::vector<char*>& ChildEnvironmentOf(DosMemory& memory, uint16_t segment) {
  KeptEnvironment& kept = keptEnvironment;
  uint32_t size = 0;
  const uint8_t* block = EnvironmentBlockAt(memory, segment, size);
  bool sameOverflow = SameOverflow(kept.overflow, memory.overflow);
  if (block != nullptr && kept.block == block && kept.size == size && sameOverflow &&
      !kept.pointers.empty() && std::memcmp(kept.bytes.data(), block, size) == 0)
    return kept.pointers;
  if (!sameOverflow) KeepOverflow(kept.overflow, memory.overflow);
  BuildChildEnvironment(kept, memory, segment);
  GiveHostFormPath(kept.pointers, kept.hostPath);
  kept.block = block;
  kept.size = size;
  if (block != nullptr)
    kept.bytes.assign(block, block + size);
  else
    kept.bytes.clear();
  return kept.pointers;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

uint16_t DosErrorOfStart(int error) {
  switch (error) {
    case ENOENT: return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kDosPathNotFound;
    case ENOEXEC:
    case ELIBBAD: return kDosBadFormat;
    case ENOMEM:
    case E2BIG:
    case EAGAIN: return kDosNotEnoughMemory;
    default: return kDosAccessDenied;
  }
}

uint16_t ExitCodeWord(int status) {
  if (WIFEXITED(status)) return static_cast<uint16_t>(WEXITSTATUS(status) & 0xFF);
  int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  if (signal == SIGINT || signal == SIGQUIT) return 0x0100;
  return static_cast<uint16_t>(0x0200 + (signal & 0xFF));
}

}  // namespace

uint16_t HostPlatform::Execute(ByteView program, const uint8_t* commandTail,
                               uint16_t environmentSegment) {
  // A child may rewrite a file batrun appended to, within one tick of a
  // coarse clock and to the same size: its tail is read again next time.
  ForgetKnownTails();
  std::string path = HostPath(program);
  std::vector<std::string> arguments =
      ChildArguments(path, ByteView{commandTail + 1, commandTail[0]});
  // The changes so far go to the export first: a child batrun appends its
  // own after them, in the order they happened.
  ExportEnvironment(memory, settings.environmentFile);
  std::vector<char*> argv = Pointers(arguments);
  const std::vector<char*>& envp = ChildEnvironmentOf(memory, environmentSegment);

  BlockSignalsKeepingStartMask(nullptr);
  int status = 0;
  int failed = RunChild(path.c_str(), argv.data(), envp.data(), PlanChildSignals(), status);
  uint16_t error = kDosOk;
  if (failed != 0) error = DosErrorOfStart(failed);
  if (error == kDosOk) lastReturnCode = ExitCodeWord(status);
  NoteDirectoryChange();  // the program may have changed any directory
  return error;
}

FarAddress HostPlatform::GetInterruptVector(uint8_t number) {
  if (number == 0x2E) return memory.iret;
  return FarAddress{0, 0};
}

void HostPlatform::ExchangeVectors() {
  if (SignalsOnBatrunSide()) InstallQuitHandler();
  ExchangeSignals();
  // The terminal as batrun found it for the child, the run's mode afterwards.
  ExchangeConsole();
}

// The host has no resident interpreter: its 2Eh vector points at an IRET,
// so interpreter lines always go through COMSPEC and this is never reached.
void HostPlatform::CallResidentInterpreter(const uint8_t*) {}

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

// Whether the block entry ("NAME=value") has the name of `other`, a host
// entry ("NAME=value") or a bare name.
bool SameName(const char* entry, const std::string& other) {
  size_t length = other.find('=');
  if (length == std::string::npos) length = other.size();
  return std::strncmp(entry, other.data(), length) == 0 && entry[length] == '=';
}

// The child's environment: the block's entries, pointed at where they lie,
// then the host variables that did not fit, unless the block has the name.
std::vector<char*> ChildEnvironment(DosMemory& memory, uint16_t segment) {
  std::vector<char*> pointers = EnvironmentPointers(memory, segment);
  size_t inBlock = pointers.size();
  for (std::string& entry : memory.overflow) {
    bool shadowed = false;
    for (size_t i = 0; i < inBlock && !shadowed; ++i) shadowed = SameName(pointers[i], entry);
    if (!shadowed) pointers.push_back(entry.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

// The last child's environment, kept with what it was built from: a script
// mostly runs programs without a Set in between. The pointers lie in the
// block, so they hold while its entries lie where they did: the same block,
// of the same size, with no edit since (the core announces each).
struct KeptEnvironment {
  const uint8_t* block = nullptr;
  uint32_t size = 0;
  uint64_t edits = 0;
  std::vector<std::string> overflow;
  std::vector<const char*> overflowTexts;  // where the overflow's texts lay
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

bool SameOverflow(const KeptEnvironment& kept, const std::vector<std::string>& overflow) {
  if (kept.overflow.size() != overflow.size()) return false;
  for (size_t i = 0; i < overflow.size(); ++i)
    if (kept.overflowTexts[i] != overflow[i].data() || kept.overflow[i] != overflow[i])
      return false;
  return true;
}

const std::vector<char*>& ChildEnvironmentOf(DosMemory& memory, uint16_t segment) {
  KeptEnvironment& kept = keptEnvironment;
  uint32_t size = 0;
  const uint8_t* block = EnvironmentBlockAt(memory, segment, size);
  if (block != nullptr && kept.block == block && kept.size == size &&
      kept.edits == memory.masterEdits && SameOverflow(kept, memory.overflow))
    return kept.pointers;
  kept.pointers = ChildEnvironment(memory, segment);
  GiveHostFormPath(kept.pointers, kept.hostPath);
  kept.block = block;
  kept.size = size;
  kept.edits = memory.masterEdits;
  kept.overflow = memory.overflow;
  kept.overflowTexts.clear();
  for (const std::string& entry : memory.overflow) kept.overflowTexts.push_back(entry.data());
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

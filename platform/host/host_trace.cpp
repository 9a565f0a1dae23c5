// The trace (BATRUN_TRACE=1, `run --trace`): each instruction before it runs
// and what each Run started, on standard error, so standard output stays as
// it is. The instruction's text comes from `describeInstruction`, which the
// front end fills with the disassembler.
#include <cstdio>
#include <string>

#include "platform/host/dos_paths.h"
#include "platform/host/host_platform.h"
#include "platform/host/path_lists.h"

namespace {

std::string Text(ByteView bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data), bytes.length);
}

// The entries of a directory list as the path search splits it, an empty
// one as the root it stands for.
std::string Directories(const std::string& list) {
  std::string out;
  for (const std::string& entry : DirectoryListEntries(list))
    out += ", " + (entry.empty() ? std::string("\\") : entry);
  return out;
}

}  // namespace

void HostPlatform::TraceInstruction(uint16_t offset) {
  std::string text = describeInstruction ? describeInstruction(offset) : "";
  std::fprintf(stderr, "+ %04X %s\n", offset, text.c_str());
}

void HostPlatform::TraceProgram(ByteView program, bool started, uint16_t code) {
  std::string path = HostPath(program);
  if (started)
    std::fprintf(stderr, "+      ran %s: exit-code word %04Xh\n", path.c_str(), code);
  else
    std::fprintf(stderr, "+      could not start %s: DOS error %u\n", path.c_str(), code);
}

void HostPlatform::TraceNotFound(ByteView command, ByteView directoryList) {
  std::fprintf(stderr, "+      not found: %s (searched the current directory%s)\n",
               Text(command).c_str(), Directories(Text(directoryList)).c_str());
}

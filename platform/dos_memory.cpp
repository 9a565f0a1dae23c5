#include "platform/dos_memory.h"

#include <algorithm>
#include <cstring>

#include "environment/environment_entries.h"

namespace {

constexpr uint16_t kDosOwner = 0x0008;
constexpr uint16_t kFirstControlBlock = 0x0100;

void PutWord(DosMemory& memory, uint16_t segment, uint16_t offset, uint16_t value) {
  if (uint8_t* at = DosMemoryAt(memory, segment, offset, 2)) StoreWord(at, value);
}

uint16_t Paragraphs(uint32_t bytes) {
  return static_cast<uint16_t>((bytes + kParagraphBytes - 1) / kParagraphBytes);
}

bool IsComspec(const std::string& entry) {
  return entry.size() >= 8 && entry.compare(0, 8, "COMSPEC=") == 0;
}

}  // namespace

uint8_t* DosMemoryAt(DosMemory& memory, uint16_t segment, uint16_t offset, uint16_t length) {
  uint32_t linear = static_cast<uint32_t>(segment) * kParagraphBytes + offset;
  if (linear + length > memory.bytes.size()) return nullptr;
  return memory.bytes.data() + linear;
}

void WriteControlBlock(DosMemory& memory, uint16_t segment, uint8_t type, uint16_t owner,
                       uint16_t paragraphs) {
  uint8_t* at = DosMemoryAt(memory, segment, 0, kParagraphBytes);
  if (at == nullptr) return;
  std::memset(at, 0, kParagraphBytes);
  at[kMcbType] = type;
  StoreWord(at + kMcbOwner, owner);
  StoreWord(at + kMcbParagraphs, paragraphs);
}

uint16_t ReleaseDosBlock(DosMemory& memory, uint16_t segment) {
  uint8_t* control = DosMemoryAt(memory, static_cast<uint16_t>(segment - 1), 0, kParagraphBytes);
  if (control == nullptr || !IsControlBlock(control)) return kDosInvalidBlock;
  StoreWord(control + kMcbOwner, kMcbFree);
  return kDosOk;
}

void BuildDosMemory(DosMemory& memory, const std::vector<std::string>& hostEntries, uint16_t room,
                    const std::string& programPath) {
  if (!memory.untouched) std::memset(memory.bytes.data(), 0, memory.bytes.size());
  memory.untouched = false;
  memory.overflow.clear();
  memory.removedOverflow.clear();

  // The interrupt table's 2Eh vector points at an IRET: no resident
  // interpreter hook is installed on the host.
  memory.iret = FarAddress{0x0070, 0x0000};
  *DosMemoryAt(memory, memory.iret.segment, memory.iret.offset, 1) = kIretInstruction;
  PutWord(memory, 0, kResidentInterpreterVector * 4, memory.iret.offset);
  PutWord(memory, 0, kResidentInterpreterVector * 4 + 2, memory.iret.segment);

  // The list of lists; the word before it is the first control block.
  memory.listOfLists = FarAddress{0x0080, 0x0026};
  PutWord(memory, memory.listOfLists.segment, memory.listOfLists.offset - kListOfListsFirstMcb,
          kFirstControlBlock);

  // Which host entries go into the block: all that fit beside the room, the
  // COMSPEC entry (given or added) first in claim. The list is also kept
  // short enough for the program's own copy, with its count word and path,
  // to stay within 32,768 bytes. A COMSPEC that could never fit is treated
  // like any other entry that does not.
  std::vector<std::string> entries;
  bool hasComspec = std::any_of(hostEntries.begin(), hostEntries.end(), IsComspec);
  uint32_t limit = kMaxEnvironmentBlock - 1 - std::min<uint32_t>(room, kMaxEnvironmentBlock - 1);
  uint32_t ownCopyLimit = programPath.size() + 4 < kMaxEnvironmentBlock
                              ? kMaxEnvironmentBlock - 4 - static_cast<uint32_t>(programPath.size())
                              : 0;
  limit = std::min(limit, ownCopyLimit);
  std::vector<bool> claims(hostEntries.size(), false);
  uint32_t used = hasComspec ? 0 : sizeof("COMSPEC=/bin/sh");
  for (size_t i = 0; i < hostEntries.size(); ++i) {
    if (!IsComspec(hostEntries[i]) || used + hostEntries[i].size() + 1 > kMaxEnvironmentBlock - 1)
      continue;
    claims[i] = true;
    used += static_cast<uint32_t>(hostEntries[i].size()) + 1;
  }
  for (size_t i = 0; i < hostEntries.size(); ++i) {
    const std::string& entry = hostEntries[i];
    if (entry.empty()) continue;
    if (entry.find('=') == std::string::npos) {
      memory.overflow.push_back(entry);  // not a variable, but still the child's
      continue;
    }
    if (claims[i]) {
      entries.push_back(entry);
      continue;
    }
    if (used + entry.size() + 1 <= limit) {
      entries.push_back(entry);
      used += static_cast<uint32_t>(entry.size()) + 1;
    } else {
      memory.overflow.push_back(entry);
    }
  }
  if (!hasComspec) entries.push_back("COMSPEC=/bin/sh");

  std::string list;
  for (const std::string& entry : entries) list += entry + '\0';
  uint32_t blockBytes =
      std::min<uint32_t>(static_cast<uint32_t>(list.size()) + 1 + room, kMaxEnvironmentBlock);
  if (blockBytes < list.size() + 1) blockBytes = static_cast<uint32_t>(list.size()) + 1;

  // DOS's own block, then the interpreter's PSP, then its environment.
  uint16_t m = kFirstControlBlock;
  WriteControlBlock(memory, m, kMcbMember, kDosOwner, 0x0F);
  m = static_cast<uint16_t>(m + 0x0F + 1);
  memory.interpreterPsp = static_cast<uint16_t>(m + 1);
  WriteControlBlock(memory, m, kMcbMember, memory.interpreterPsp, kPspParagraphs);
  m = static_cast<uint16_t>(m + kPspParagraphs + 1);
  memory.interpreterEnvironment = static_cast<uint16_t>(m + 1);
  uint16_t masterParagraphs = Paragraphs(blockBytes);
  if (masterParagraphs > kMaxEnvironmentBlock / kParagraphBytes)
    masterParagraphs = kMaxEnvironmentBlock / kParagraphBytes;
  WriteControlBlock(memory, m, kMcbMember, memory.interpreterPsp, masterParagraphs);
  std::memcpy(
      DosMemoryAt(memory, memory.interpreterEnvironment, 0, static_cast<uint16_t>(list.size())),
      list.data(), list.size());
  PutWord(memory, memory.interpreterPsp, kPspEnvironment, memory.interpreterEnvironment);
  m = static_cast<uint16_t>(m + masterParagraphs + 1);

  // The program's environment (a copy, the count word, its path), then its PSP.
  std::string own = list + '\0';
  own += static_cast<char>(1);
  own += static_cast<char>(0);
  own += programPath;
  own += '\0';
  uint16_t ownParagraphs = Paragraphs(static_cast<uint32_t>(own.size()));
  uint16_t ownEnvironmentBlock = m;
  m = static_cast<uint16_t>(m + ownParagraphs + 1);
  memory.ownPsp = static_cast<uint16_t>(m + 1);
  memory.ownEnvironment = static_cast<uint16_t>(ownEnvironmentBlock + 1);
  WriteControlBlock(memory, ownEnvironmentBlock, kMcbMember, memory.ownPsp, ownParagraphs);
  std::memcpy(DosMemoryAt(memory, memory.ownEnvironment, 0, static_cast<uint16_t>(own.size())),
              own.data(), own.size());
  WriteControlBlock(memory, m, kMcbMember, memory.ownPsp, kPspParagraphs);
  PutWord(memory, memory.ownPsp, kPspEnvironment, memory.ownEnvironment);
  m = static_cast<uint16_t>(m + kPspParagraphs + 1);

  // The rest of conventional memory is one free block.
  uint16_t last = static_cast<uint16_t>(kConventionalMemoryBytes / kParagraphBytes - 1);
  WriteControlBlock(memory, m, kMcbLast, kMcbFree, static_cast<uint16_t>(last - m));

  uint8_t* master = DosMemoryAt(memory, memory.interpreterEnvironment, 0,
                                static_cast<uint16_t>(masterParagraphs * kParagraphBytes));
  memory.masterAtStart.assign(master, master + masterParagraphs * kParagraphBytes);
}

uint8_t* EnvironmentBlockAt(DosMemory& memory, uint16_t segment, uint32_t& size) {
  uint8_t* control = DosMemoryAt(memory, static_cast<uint16_t>(segment - 1), 0, kParagraphBytes);
  if (control == nullptr) return nullptr;
  size = ControlBlockBytes(control);
  if (size > kMaxEnvironmentBlock) size = kMaxEnvironmentBlock;
  return DosMemoryAt(memory, segment, 0, static_cast<uint16_t>(size));
}

std::vector<std::string> EnvironmentEntries(DosMemory& memory, uint16_t segment) {
  std::vector<std::string> entries;
  uint32_t size = 0;
  uint8_t* block = EnvironmentBlockAt(memory, segment, size);
  if (block == nullptr) return entries;
  WalkEnvironmentEntries(block, static_cast<uint16_t>(size), [&](uint16_t start, uint16_t end) {
    entries.emplace_back(reinterpret_cast<char*>(block + start), end - start);
    return true;
  });
  return entries;
}

std::vector<char*> EnvironmentPointers(DosMemory& memory, uint16_t segment) {
  std::vector<char*> entries;
  uint32_t size = 0;
  uint8_t* block = EnvironmentBlockAt(memory, segment, size);
  if (block == nullptr) return entries;
  WalkEnvironmentEntries(block, static_cast<uint16_t>(size), [&](uint16_t start, uint16_t end) {
    if (end == size) return false;  // an entry without its NUL inside the block
    entries.push_back(reinterpret_cast<char*>(block + start));
    return true;
  });
  return entries;
}

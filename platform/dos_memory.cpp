#include "platform/dos_memory.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string_view>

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

// Page-aligned with its flags in front: the flags, the vectors, the list of
// lists and the first control blocks share one page, the first blocks of
// the chain the next.
struct alignas(4096) StaticMemory {
  std::atomic<bool> taken;  // exchanged: the page's first touch is a write
  bool used;
  alignas(64) uint8_t bytes[kConventionalMemoryBytes];
};
constinit StaticMemory staticMemory{};

}  // namespace

void* TakeStaticConventionalMemory(size_t bytes) {
  if (bytes != sizeof staticMemory.bytes || staticMemory.taken.exchange(true)) return nullptr;
  if (staticMemory.used) std::memset(staticMemory.bytes, 0, sizeof staticMemory.bytes);
  staticMemory.used = true;
  return staticMemory.bytes;
}

bool GiveBackStaticConventionalMemory(void* block) {
  if (block != staticMemory.bytes) return false;
  staticMemory.taken = false;
  return true;
}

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

namespace {

// The host entries as texts, from either form the callers keep them in.
struct EntryList {
  const char* const* pointers = nullptr;
  const std::vector<std::string>* strings = nullptr;
  size_t count = 0;
  std::string_view operator[](size_t i) const {
    return strings != nullptr ? std::string_view((*strings)[i]) : std::string_view(pointers[i]);
  }
  // Without measuring the entry first.
  bool IsComspec(size_t i) const {
    return strings != nullptr
               ? (*strings)[i].compare(0, 8, "COMSPEC=") == 0
               : pointers[i][0] == 'C' && std::strncmp(pointers[i], "COMSPEC=", 8) == 0;
  }
};

bool IsComspec(std::string_view entry) {
  return entry.size() >= 8 && entry.compare(0, 8, "COMSPEC=") == 0;
}

// Which entries repeat the name of an earlier one. Of a name given twice the
// first is the variable, as getenv and the shells take it; the later ones
// are left out of the block and of the children's environments. One pass
// through a table of the names, open addressing; entries without "=" name
// no variable and repeat nothing.
std::vector<bool> LaterDuplicates(const EntryList& entries) {
  std::vector<bool> later(entries.count, false);
  size_t capacity = 16;
  while (capacity < entries.count * 2) capacity *= 2;
  std::vector<uint32_t> table(capacity, 0);  // index + 1 of the first entry of a name
  std::vector<std::string_view> names(entries.count);
  for (size_t i = 0; i < entries.count; ++i) {
    std::string_view entry = entries[i];
    size_t equals = entry.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view name = entry.substr(0, equals);
    names[i] = name;
    uint64_t hash = 1469598103934665603ull;
    for (char c : name) hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
    for (size_t slot = hash & (capacity - 1);; slot = (slot + 1) & (capacity - 1)) {
      if (table[slot] == 0) {
        table[slot] = static_cast<uint32_t>(i + 1);
        break;
      }
      if (names[table[slot] - 1] == name) {
        later[i] = true;
        break;
      }
    }
  }
  return later;
}

void Build(DosMemory& memory, const EntryList& hostEntries, uint16_t room,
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

  // DOS's own block, then the interpreter's PSP, then its environment, whose
  // list is written in place as the entries are taken.
  uint16_t m = kFirstControlBlock;
  WriteControlBlock(memory, m, kMcbMember, kDosOwner, 0x0F);
  m = static_cast<uint16_t>(m + 0x0F + 1);
  memory.interpreterPsp = static_cast<uint16_t>(m + 1);
  WriteControlBlock(memory, m, kMcbMember, memory.interpreterPsp, kPspParagraphs);
  m = static_cast<uint16_t>(m + kPspParagraphs + 1);
  memory.interpreterEnvironment = static_cast<uint16_t>(m + 1);
  uint8_t* list = DosMemoryAt(memory, memory.interpreterEnvironment, 0, kMaxEnvironmentBlock - 1);
  uint32_t listBytes = 0;
  auto take = [&](std::string_view entry) {
    std::memcpy(list + listBytes, entry.data(), entry.size());
    listBytes += static_cast<uint32_t>(entry.size()) + 1;  // the NUL is there already
  };

  // Which host entries go into the block: all that fit beside the room, the
  // COMSPEC entry (given or added) first in claim. The list is also kept
  // short enough for the program's own copy, with its count word and path,
  // to stay within 32,768 bytes. A COMSPEC that could never fit is treated
  // like any other entry that does not.
  auto claims = [](uint32_t claimed, std::string_view entry) {
    return IsComspec(entry) && claimed + entry.size() + 1 <= kMaxEnvironmentBlock - 1;
  };
  std::vector<bool> later = LaterDuplicates(hostEntries);
  bool hasComspec = false;
  uint32_t used = 0;
  for (size_t i = 0; i < hostEntries.count; ++i) {
    if (!hostEntries.IsComspec(i) || later[i]) continue;
    hasComspec = true;
    std::string_view entry = hostEntries[i];
    if (claims(used, entry)) used += static_cast<uint32_t>(entry.size()) + 1;
  }
  if (!hasComspec) used = sizeof("COMSPEC=/bin/sh");
  uint32_t limit = kMaxEnvironmentBlock - 1 - std::min<uint32_t>(room, kMaxEnvironmentBlock - 1);
  uint32_t ownCopyLimit = programPath.size() + 4 < kMaxEnvironmentBlock
                              ? kMaxEnvironmentBlock - 4 - static_cast<uint32_t>(programPath.size())
                              : 0;
  limit = std::min(limit, ownCopyLimit);
  uint32_t claimed = 0;  // the claims again, in the same order
  for (size_t i = 0; i < hostEntries.count; ++i) {
    std::string_view entry = hostEntries[i];
    if (entry.empty() || later[i]) continue;
    if (entry.find('=') == std::string_view::npos) {
      memory.overflow.emplace_back(entry);  // not a variable, but still the child's
      continue;
    }
    if (claims(claimed, entry)) {
      claimed += static_cast<uint32_t>(entry.size()) + 1;
      take(entry);
      continue;
    }
    if (used + entry.size() + 1 <= limit) {
      take(entry);
      used += static_cast<uint32_t>(entry.size()) + 1;
    } else {
      memory.overflow.emplace_back(entry);
    }
  }
  if (!hasComspec) take("COMSPEC=/bin/sh");

  uint32_t blockBytes = std::min<uint32_t>(listBytes + 1 + room, kMaxEnvironmentBlock);
  if (blockBytes < listBytes + 1) blockBytes = listBytes + 1;
  uint16_t masterParagraphs = Paragraphs(blockBytes);
  if (masterParagraphs > kMaxEnvironmentBlock / kParagraphBytes)
    masterParagraphs = kMaxEnvironmentBlock / kParagraphBytes;
  WriteControlBlock(memory, m, kMcbMember, memory.interpreterPsp, masterParagraphs);
  PutWord(memory, memory.interpreterPsp, kPspEnvironment, memory.interpreterEnvironment);
  m = static_cast<uint16_t>(m + masterParagraphs + 1);

  // The program's environment (a copy, the count word, its path), then its PSP.
  uint32_t ownBytes = listBytes + 1 + 2 + static_cast<uint32_t>(programPath.size()) + 1;
  uint16_t ownParagraphs = Paragraphs(ownBytes);
  uint16_t ownEnvironmentBlock = m;
  m = static_cast<uint16_t>(m + ownParagraphs + 1);
  memory.ownPsp = static_cast<uint16_t>(m + 1);
  memory.ownEnvironment = static_cast<uint16_t>(ownEnvironmentBlock + 1);
  WriteControlBlock(memory, ownEnvironmentBlock, kMcbMember, memory.ownPsp, ownParagraphs);
  uint8_t* own = DosMemoryAt(memory, memory.ownEnvironment, 0, static_cast<uint16_t>(ownBytes));
  std::memcpy(own, list, listBytes);  // the empty entry's NUL follows as a 0
  own[listBytes + 1] = 1;             // the count word
  std::memcpy(own + listBytes + 3, programPath.data(), programPath.size());
  WriteControlBlock(memory, m, kMcbMember, memory.ownPsp, kPspParagraphs);
  PutWord(memory, memory.ownPsp, kPspEnvironment, memory.ownEnvironment);
  m = static_cast<uint16_t>(m + kPspParagraphs + 1);

  // The rest of conventional memory is one free block.
  uint16_t last = static_cast<uint16_t>(kConventionalMemoryBytes / kParagraphBytes - 1);
  WriteControlBlock(memory, m, kMcbLast, kMcbFree, static_cast<uint16_t>(last - m));

  memory.masterAtStart.clear();
  if (!memory.keepMasterAtStart) return;
  uint8_t* master = DosMemoryAt(memory, memory.interpreterEnvironment, 0,
                                static_cast<uint16_t>(masterParagraphs * kParagraphBytes));
  memory.masterAtStart.assign(master, master + masterParagraphs * kParagraphBytes);
}

}  // namespace

void BuildDosMemory(DosMemory& memory, const std::vector<std::string>& hostEntries, uint16_t room,
                    const std::string& programPath) {
  EntryList entries;
  entries.strings = &hostEntries;
  entries.count = hostEntries.size();
  Build(memory, entries, room, programPath);
}

void BuildDosMemory(DosMemory& memory, const char* const* hostEntries, uint16_t room,
                    const std::string& programPath) {
  EntryList entries;
  entries.pointers = hostEntries;
  while (hostEntries != nullptr && hostEntries[entries.count] != nullptr) ++entries.count;
  Build(memory, entries, room, programPath);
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

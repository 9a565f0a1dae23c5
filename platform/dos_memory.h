// The simulated conventional memory that the host and the test double give
// the core: the list of lists, the memory-control-block chain, the command
// interpreter's PSP and environment block (the master environment), and the
// program's own PSP and environment block, laid out as DOS lays them out.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos_layout.h"
#include "platform/dos_platform.h"

constexpr uint32_t kConventionalMemoryBytes = 0xA0000;  // 640 KiB
constexpr uint16_t kDefaultEnvironmentRoom = 1024;

// The program's first conventional memory: zero pages of its own uninitialised
// data, which cost no mapping of their own at start-up; nullptr when
// `bytes` is not its size or it is in use. Given back, it is cleared for the
// next taker.
void* TakeStaticConventionalMemory(size_t bytes);
bool GiveBackStaticConventionalMemory(void* block);

// Hands out zeroed memory and leaves elements uninitialised on construction:
// the 640 KiB come straight from fresh zero pages, and a page the program
// never touches costs nothing at start-up.
template <typename T>
struct ZeroPageAllocator {
  using value_type = T;
  ZeroPageAllocator() = default;
  template <typename U>
  ZeroPageAllocator(const ZeroPageAllocator<U>&) {}
  T* allocate(size_t n) {
    void* p = TakeStaticConventionalMemory(n * sizeof(T));
    if (p == nullptr) p = std::calloc(n, sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) {
    if (!GiveBackStaticConventionalMemory(p)) std::free(p);
  }
  template <typename U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <typename U>
  bool operator==(const ZeroPageAllocator<U>&) const {
    return true;
  }
};

struct DosMemory {
  std::vector<uint8_t, ZeroPageAllocator<uint8_t>> bytes =
      std::vector<uint8_t, ZeroPageAllocator<uint8_t>>(kConventionalMemoryBytes);
  bool untouched = true;  // all zero as allocated: the first build needs no clearing
  FarAddress listOfLists{};
  uint16_t interpreterPsp = 0;
  uint16_t interpreterEnvironment = 0;  // the block that becomes the master
  uint16_t ownPsp = 0;
  uint16_t ownEnvironment = 0;
  FarAddress iret{};  // where the 2Eh vector points: one IRET byte
  // Host variables that did not fit into the interpreter's block. The script
  // cannot see them, but every child still receives them.
  std::vector<std::string> overflow;
  // Names of `overflow` entries the script removed, for the export's unset.
  std::vector<std::string> removedOverflow;
  // The master block's bytes as built, for the environment export at exit;
  // left empty when nothing will be exported.
  std::vector<uint8_t> masterAtStart;
  bool keepMasterAtStart = true;
  // The host's PATH when batrun started, which the export never drops.
  std::string hostPathAtStart;
};

// Builds the chain from the host's "NAME=value" entries. COMSPEC=/bin/sh is
// added when the entries hold no COMSPEC. `room` free bytes follow the list;
// the block holds at most 32,768 bytes, and entries that do not fit go to
// `overflow`. The program's own block is a copy, then the count word 1 and
// `programPath`, as DOS writes them.
void BuildDosMemory(DosMemory& memory, const std::vector<std::string>& hostEntries, uint16_t room,
                    const std::string& programPath);
// The same from a list that ends in a null pointer, as `environ` does.
void BuildDosMemory(DosMemory& memory, const char* const* hostEntries, uint16_t room,
                    const std::string& programPath);

uint8_t* DosMemoryAt(DosMemory& memory, uint16_t segment, uint16_t offset, uint16_t length);

// DOS function 49h: the block at `segment` (its control block just before)
// becomes free; kDosInvalidBlock when no control block is there.
uint16_t ReleaseDosBlock(DosMemory& memory, uint16_t segment);

// Writes a memory control block at `segment`.
void WriteControlBlock(DosMemory& memory, uint16_t segment, uint8_t type, uint16_t owner,
                       uint16_t paragraphs);

// The environment block at `segment` within the size its control block
// gives (at most 32,768 bytes); nullptr when it lies outside memory.
uint8_t* EnvironmentBlockAt(DosMemory& memory, uint16_t segment, uint32_t& size);
// The entries ("NAME=value") of the environment block at `segment`, up to its
// empty entry, read within the block's size as its control block gives it.
std::vector<std::string> EnvironmentEntries(DosMemory& memory, uint16_t segment);
// The same entries as pointers into the block, each ending in its NUL there
// (an entry whose NUL would lie past the block is left out).
std::vector<char*> EnvironmentPointers(DosMemory& memory, uint16_t segment);

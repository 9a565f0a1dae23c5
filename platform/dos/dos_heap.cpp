// The heap for variable texts: the bytes between .bss and the stack, handed
// out first-fit in 4-byte units from a free list kept in address order, and
// joined with their neighbours when released. The core gives the size back
// on release, so blocks carry no header.
#include "platform/dos/dos_interrupt.h"
#include "platform/dos/dos_machine.h"

namespace {

struct FreeBlock {
  FreeBlock* next;
  uint16_t size;
};

FreeBlock* freeList = nullptr;
bool heapReady = false;

uint16_t Rounded(uint16_t size) {
  uint16_t units = static_cast<uint16_t>((size + 3u) & ~3u);
  return units < sizeof(FreeBlock) ? static_cast<uint16_t>(sizeof(FreeBlock)) : units;
}

void PrepareHeap() {
  heapReady = true;
  freeList = reinterpret_cast<FreeBlock*>(__heap_start);
  freeList->next = nullptr;
  freeList->size = static_cast<uint16_t>(__heap_end - __heap_start);
}

}  // namespace

void* DosMachine::AllocateHeapBlock(uint16_t size) {
  if (!heapReady) PrepareHeap();
  uint16_t needed = Rounded(size);
  for (FreeBlock** link = &freeList; *link != nullptr; link = &(*link)->next) {
    FreeBlock* block = *link;
    if (block->size < needed) continue;
    if (block->size - needed >= sizeof(FreeBlock)) {
      auto* rest = reinterpret_cast<FreeBlock*>(reinterpret_cast<uint8_t*>(block) + needed);
      rest->next = block->next;
      rest->size = static_cast<uint16_t>(block->size - needed);
      *link = rest;
    } else {
      *link = block->next;
    }
    return block;
  }
  return nullptr;
}

void DosMachine::ReleaseHeapBlock(void* pointer, uint16_t size) {
  if (pointer == nullptr) return;
  auto* block = static_cast<FreeBlock*>(pointer);
  block->size = Rounded(size);
  FreeBlock* before = nullptr;
  FreeBlock* after = freeList;
  while (after != nullptr && after < block) {
    before = after;
    after = after->next;
  }
  block->next = after;
  if (after != nullptr &&
      reinterpret_cast<uint8_t*>(block) + block->size == reinterpret_cast<uint8_t*>(after)) {
    block->size = static_cast<uint16_t>(block->size + after->size);
    block->next = after->next;
  }
  if (before == nullptr) {
    freeList = block;
  } else if (reinterpret_cast<uint8_t*>(before) + before->size ==
             reinterpret_cast<uint8_t*>(block)) {
    before->size = static_cast<uint16_t>(before->size + block->size);
    before->next = block->next;
  } else {
    before->next = block;
  }
}

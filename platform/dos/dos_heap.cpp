// The heap for variable texts: the region after .bss that it shares with the
// stack, handed out first-fit in 4-byte units from a free list kept in
// address order, and joined with their neighbours when released. The core
// gives the size back on release, so blocks carry no header. The last free
// block runs to the region's end, under the stack: a block is handed out
// only when it ends kActivationRoom below every Activation there has been,
// and a new Activation starts only kActivationRoom above the highest block
// (the stack's floor), so the two never meet.
#include "platform/dos/dos_interrupt.h"
#include "platform/dos/dos_machine.h"

namespace {

struct FreeBlock {
  FreeBlock* next;
  uint16_t size;
};

FreeBlock* freeList = nullptr;
bool heapReady = false;
uint8_t* heapTop = __heap_start;  // just past the highest block in use
constexpr uintptr_t kNoActivation = 0xFFFF;
uintptr_t activationLow = kNoActivation;  // the lowest frame an Activation has had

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

uintptr_t HeapTop() {
  return reinterpret_cast<uintptr_t>(heapTop);
}

void NoteActivation(uintptr_t frame) {
  if (frame < activationLow) activationLow = frame;
}

void* DosMachine::AllocateHeapBlock(uint16_t size) {
  if (!heapReady) PrepareHeap();
  uint16_t needed = Rounded(size);
  // Under the lowest Activation there has been (so under the one that runs
  // now) lies the deepest instruction's room; before the first one, under
  // this call.
  uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  uintptr_t limit = (activationLow != kNoActivation ? activationLow : here) - kActivationRoom;
  for (FreeBlock** link = &freeList; *link != nullptr; link = &(*link)->next) {
    FreeBlock* block = *link;
    if (block->size < needed) continue;
    uint8_t* end = reinterpret_cast<uint8_t*>(block) + needed;
    if (reinterpret_cast<uintptr_t>(end) > limit) return nullptr;  // the later ones lie higher
    if (end > heapTop) heapTop = end;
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
    block = before;
  } else {
    before->next = block;
  }
  // The block now free reaches the region's end: nothing in use lies above it.
  if (reinterpret_cast<uint8_t*>(block) + block->size == __heap_end)
    heapTop = reinterpret_cast<uint8_t*>(block);
}

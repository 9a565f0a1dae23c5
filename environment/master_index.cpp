#include "environment/master_index.h"

#include <string.h>

#include "platform/dos_platform.h"

bool MasterIndexEnabled = true;

namespace {

// The table's size, a power of two. It holds at most three entries for
// every four slots; a list with more is walked. The DOS program keeps its
// data small, so that children have room.
#if defined(BATRUN_DOS)
constexpr uint16_t kSlots = 16;
#else
constexpr uint16_t kSlots = 4096;
#endif
static_assert((kSlots & (kSlots - 1)) == 0, "the table's size is a power of two");
constexpr uint16_t kMask = kSlots - 1;
constexpr uint16_t kMaxEntries = kSlots / 4 * 3;
constexpr uint16_t kNone = 0xFFFF;

enum class IndexState : uint8_t { kForgotten, kBuilt, kUnusable };

struct MasterIndex {
  IndexState state;
  const DosPlatform* platform;  // the block it describes
  uint16_t segment;
  uint16_t size;
  uint16_t count;                // entries in the list
  uint16_t listEnd;              // the empty entry's NUL
  uint16_t shadowed;             // entries whose name an earlier entry has: not in the table
  uint16_t offset[kMaxEntries];  // entry j's first byte; ascending
  uint16_t slotOf[kMaxEntries];  // the table slot that names entry j, or kNone
  uint16_t homeOf[kMaxEntries];  // the slot its name hashes to
  uint16_t table[kSlots];        // an entry's number, or kNone
};

MasterIndex entries;

// Just past the NUL that ends the entry at `at`; past the block's size when
// the entry does not end inside it.
uint32_t PastNul(const MasterBlockView& block, uint16_t at) {
  int32_t nul = block.bytes.Find(at, 0, static_cast<uint16_t>(block.size - at));
  return nul < 0 ? static_cast<uint32_t>(block.size) + 1 : static_cast<uint32_t>(nul) + 1;
}

// The length of NAME= at the start of a key, 0 when it holds no "=".
uint16_t KeyNameLength(const uint8_t* key, uint16_t length) {
  const void* equals = memchr(key, '=', length);
  if (equals == nullptr) return 0;
  return static_cast<uint16_t>(static_cast<const uint8_t*>(equals) - key + 1);
}

// The same for the entry from `start` to its NUL at `end` - 1.
uint16_t EntryNameLength(const MasterBlockView& block, uint16_t start, uint32_t end) {
  int32_t equals = block.bytes.Find(start, '=', static_cast<uint16_t>(end - 1 - start));
  return equals < 0 ? 0 : static_cast<uint16_t>(equals - start + 1);
}

constexpr uint32_t kHashStart = 2166136261u;
uint32_t HashStep(uint32_t hash, uint8_t c) {
  return (hash ^ c) * 16777619u;
}
uint16_t SlotOfHash(uint32_t hash) {
  return static_cast<uint16_t>((hash ^ (hash >> 16)) & kMask);
}

uint16_t KeyHome(const uint8_t* name, uint16_t length) {
  uint32_t hash = kHashStart;
  for (uint16_t i = 0; i < length; ++i) hash = HashStep(hash, name[i]);
  return SlotOfHash(hash);
}

uint16_t EntryHome(const MasterBlockView& block, uint16_t start, uint16_t length) {
  uint32_t hash = kHashStart;
  for (uint16_t i = 0; i < length; ++i)
    hash = HashStep(hash, block.bytes.Get(static_cast<uint16_t>(start + i)));
  return SlotOfHash(hash);
}

// Entry k begins with `name`, a key's NAME= (so the entry's name is it).
bool Names(const MasterBlockView& block, uint16_t k, const uint8_t* name, uint16_t length) {
  uint16_t start = entries.offset[k];
  return block.size - start >= length && block.bytes.Matches(start, name, length);
}

// Entry k has the name of the entry at `start` (NAME= of `length` bytes).
bool SameName(const MasterBlockView& block, uint16_t k, uint16_t start, uint16_t length) {
  uint16_t other = entries.offset[k];
  if (block.size - other < length) return false;
  for (uint16_t i = 0; i < length; ++i)
    if (block.bytes.Get(other + i) != block.bytes.Get(static_cast<uint16_t>(start + i)))
      return false;
  return true;
}

// Puts entry j, which lies from `start` to `end`, into the table, unless it
// has no name or an earlier entry has its name.
void AddToTable(const MasterBlockView& block, uint16_t j, uint16_t start, uint32_t end) {
  entries.slotOf[j] = kNone;
  uint16_t length = EntryNameLength(block, start, end);
  if (length == 0) return;
  uint16_t home = EntryHome(block, start, length);
  uint16_t slot = home;
  for (; entries.table[slot] != kNone; slot = (slot + 1) & kMask) {
    if (SameName(block, entries.table[slot], start, length)) {
      ++entries.shadowed;
      return;
    }
  }
  entries.table[slot] = j;
  entries.slotOf[j] = slot;
  entries.homeOf[j] = home;
}

// Empties a slot and moves up the entries after it that belong before it
// (linear probing keeps no gaps inside a run).
void EmptySlot(uint16_t hole) {
  entries.table[hole] = kNone;
  for (uint16_t slot = (hole + 1) & kMask; entries.table[slot] != kNone;
       slot = (slot + 1) & kMask) {
    uint16_t k = entries.table[slot];
    uint16_t home = entries.homeOf[k];
    // The entry stays when its home lies cyclically after the hole, up to here.
    bool stays = hole < slot ? home > hole && home <= slot : home > hole || home <= slot;
    if (stays) continue;
    entries.table[hole] = k;
    entries.slotOf[k] = hole;
    entries.table[slot] = kNone;
    hole = slot;
  }
}

bool SameBlock(const MasterBlockView& block) {
  return entries.platform == &Dos() && entries.segment == block.segment &&
         entries.size == block.size;
}

void Build(const MasterBlockView& block) {
  entries.state = IndexState::kUnusable;
  entries.platform = &Dos();
  entries.segment = block.segment;
  entries.size = block.size;
  entries.count = 0;
  entries.shadowed = 0;
  for (uint16_t& slot : entries.table) slot = kNone;
  uint32_t i = 0;
  while (i < block.size && block.bytes.Get(static_cast<uint16_t>(i)) != 0) {
    if (entries.count == kMaxEntries) return;
    uint32_t past = PastNul(block, static_cast<uint16_t>(i));
    if (past > block.size) return;  // the entry runs off the block
    entries.offset[entries.count] = static_cast<uint16_t>(i);
    AddToTable(block, entries.count, static_cast<uint16_t>(i), past);
    ++entries.count;
    i = past;
  }
  if (i >= block.size) return;  // the list does not end inside the block
  entries.listEnd = static_cast<uint16_t>(i);
  entries.state = IndexState::kBuilt;
}

bool Ready(const MasterBlockView& block) {
  if (!MasterIndexEnabled || block.bytes.IsNull()) return false;
  if (entries.state == IndexState::kForgotten || !SameBlock(block)) Build(block);
  return entries.state == IndexState::kBuilt;
}

// The entry number whose first byte is `start`, or kNone.
uint16_t EntryAt(uint16_t start) {
  uint16_t low = 0, high = entries.count;
  while (low < high) {
    uint16_t middle = static_cast<uint16_t>(low + (high - low) / 2);
    if (entries.offset[middle] < start)
      low = static_cast<uint16_t>(middle + 1);
    else
      high = middle;
  }
  return low < entries.count && entries.offset[low] == start ? low : kNone;
}

// Whether an edit of `block` must change the index: it describes that block.
bool Follows(const MasterBlockView& block) {
  if (entries.state != IndexState::kBuilt || !SameBlock(block)) return false;
  if (MasterIndexEnabled) return true;
  ForgetMasterIndex();
  return false;
}

}  // namespace

IndexedEntry FindIndexedEntry(const MasterBlockView& block, const uint8_t* key,
                              uint16_t keyLength) {
  IndexedEntry unknown{IndexAnswer::kUnknown, 0, 0};
  if (!Ready(block)) return unknown;
  uint16_t length = KeyNameLength(key, keyLength);
  if (length == 0) return unknown;  // a key without "=": walk
  for (uint16_t slot = KeyHome(key, length); entries.table[slot] != kNone;
       slot = (slot + 1) & kMask) {
    uint16_t k = entries.table[slot];
    if (!Names(block, k, key, length)) continue;
    uint16_t start = entries.offset[k];
    uint16_t end = static_cast<uint16_t>(PastNul(block, start));
    if (keyLength == length ||
        (end - 1 - start >= keyLength && block.bytes.Matches(start, key, keyLength)))
      return IndexedEntry{IndexAnswer::kFound, start, end};
    // The key goes on past the name: a later entry of the same name might
    // begin with it.
    if (entries.shadowed != 0) return unknown;
    return IndexedEntry{IndexAnswer::kAbsent, 0, 0};
  }
  return IndexedEntry{IndexAnswer::kAbsent, 0, 0};
}

bool IndexedListEnd(const MasterBlockView& block, uint16_t* listEnd) {
  if (!Ready(block)) return false;
  *listEnd = entries.listEnd;
  return true;
}

void NoteEntryRemoved(const MasterBlockView& block, uint16_t start, uint16_t end) {
  if (!Follows(block)) return;
  uint16_t j = EntryAt(start);
  // Only named entries that the table holds are removed by name; anything
  // else, or a name that a later entry shares, is rebuilt from the block.
  if (j == kNone || entries.slotOf[j] == kNone || entries.shadowed != 0) {
    ForgetMasterIndex();
    return;
  }
  EmptySlot(entries.slotOf[j]);
  uint16_t length = static_cast<uint16_t>(end - start);
  for (uint16_t m = static_cast<uint16_t>(j + 1); m < entries.count; ++m) {
    entries.offset[m - 1] = static_cast<uint16_t>(entries.offset[m] - length);
    entries.slotOf[m - 1] = entries.slotOf[m];
    entries.homeOf[m - 1] = entries.homeOf[m];
    if (entries.slotOf[m - 1] != kNone)
      entries.table[entries.slotOf[m - 1]] = static_cast<uint16_t>(m - 1);
  }
  --entries.count;
  entries.listEnd = static_cast<uint16_t>(entries.listEnd - length);
}

void NoteEntryAppended(const MasterBlockView& block, uint16_t start, uint16_t length) {
  if (!Follows(block)) return;
  // A text holding a NUL made more than one entry, perhaps an early end of
  // the list: the block is read afresh.
  if (start != entries.listEnd || block.bytes.Find(start, 0, length) >= 0) {
    ForgetMasterIndex();
    return;
  }
  if (entries.count == kMaxEntries) {
    entries.state = IndexState::kUnusable;
    return;
  }
  uint32_t end = static_cast<uint32_t>(start) + length + 1;
  entries.offset[entries.count] = start;
  AddToTable(block, entries.count, start, end);
  ++entries.count;
  entries.listEnd = static_cast<uint16_t>(end);
}

void ForgetMasterIndex() {
  entries.state = IndexState::kForgotten;
}

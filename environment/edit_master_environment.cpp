// FindMasterVariable and SetMasterVariable: one NAME=value entry replaced,
// deleted or appended in the master block, in place. Nothing is read or
// written beyond the block's last byte. Where the entries lie comes from the
// index (master_index.h), which these edits keep up to date; without it, the
// block is walked.
#include <string.h>

#include "environment/environment_entries.h"
#include "environment/master_environment.h"
#include "environment/master_index.h"
#include "platform/dos_layout.h"
#include "platform/dos_platform.h"

namespace {

constexpr uint16_t kKeyLimit = 80;
constexpr uint16_t kRoomMargin = 32;

using Block = MasterBlockView;

// The index just past the NUL that ends the entry at `i`; past the block's
// size when the entry does not end inside it. One byte search: the walks over the
// entries are much of what every assignment costs.
uint32_t PastEntry(const Block& block, uint32_t i) {
  return static_cast<uint32_t>(
             EnvironmentEntryEnd(block.bytes, block.size, static_cast<uint16_t>(i))) +
         1;
}

// Walks the entries from index 0 and stops at the first that begins with the
// key. An entry must end inside the block to be found. With `listEnd`, the
// walk goes on to the end of the list and stores where it ends, as EndOfList
// would before any change: one walk instead of two for an assignment.
MasterSearch FindEntry(const Block& block, const uint8_t* key, uint16_t keyLength,
                       uint32_t* listEnd = nullptr) {
  MasterSearch result{false, 0, 0};
  // A key holding a NUL would have to match across an entry's end: never.
  bool mayMatch = keyLength == 0 || memchr(key, 0, keyLength) == nullptr;
  uint32_t i = 0;
  while (i < block.size && block.bytes.Get(static_cast<uint16_t>(i)) != 0) {
    uint32_t start = i;
    bool matches =
        mayMatch && !result.found && block.size - start >= keyLength &&
        (keyLength == 0 || (block.bytes.Get(static_cast<uint16_t>(start)) == key[0] &&
                            block.bytes.Matches(static_cast<uint16_t>(start), key, keyLength)));
    i = PastEntry(block, i);
    if (i > block.size) {  // the entry runs off the block
      if (listEnd != nullptr) *listEnd = block.size;
      return result;
    }
    if (matches) {
      result = MasterSearch{true, static_cast<uint16_t>(start), static_cast<uint16_t>(i)};
      if (listEnd == nullptr) return result;
    }
  }
  if (listEnd != nullptr) *listEnd = i;
  return result;
}

// The index of the empty entry's NUL; the block's size when the list does not
// end inside the block.
uint16_t EndOfList(const Block& block) {
  uint32_t i = 0;
  while (i < block.size && block.bytes.Get(static_cast<uint16_t>(i)) != 0) i = PastEntry(block, i);
  return static_cast<uint16_t>(i > block.size ? block.size : i);
}

// FindEntry's answer, from the index when it knows.
MasterSearch Search(const Block& block, const uint8_t* key, uint16_t keyLength,
                    uint32_t* listEnd = nullptr) {
  IndexedEntry indexed = FindIndexedEntry(block, key, keyLength);
  uint16_t end = 0;
  if (indexed.answer == IndexAnswer::kUnknown ||
      (listEnd != nullptr && !IndexedListEnd(block, &end)))
    return FindEntry(block, key, keyLength, listEnd);
  if (listEnd != nullptr) *listEnd = end;
  return MasterSearch{indexed.answer == IndexAnswer::kFound, indexed.start, indexed.end};
}

void RemoveEntry(const Block& block, const MasterSearch& entry) {
  // An overlapping move down; the last bytes keep their old contents.
  // One move: these moves are the cost of every assignment in a loop.
  block.bytes.Move(entry.entryStart, entry.entryEnd,
                   static_cast<uint16_t>(block.size - entry.entryEnd));
  NoteEntryRemoved(block, entry.entryStart, entry.entryEnd);
}

void WriteEntry(const Block& block, uint16_t at, const CountedString<255>& text) {
  block.bytes.CopyIn(at, text.text, text.length);
  block.bytes.Put(static_cast<uint16_t>(at + text.length), 0);
  NoteEntryAppended(block, at, text.length);
}

}  // namespace

// Environment blocks hold at most 32,768 bytes, so indexes stay below 32768
// (and agree with what LookupEnvironment reads) whatever the size word says.
MasterBlockView MasterBlock() {
  if (MasterSegment == kNoMasterSegment) return Block{FarBytes{}, 0, MasterSegment};
  uint16_t size = MasterSize < kMaxEnvironmentBlock ? MasterSize : kMaxEnvironmentBlock;
  return Block{Dos().Memory(MasterSegment, 0, size), size, MasterSegment};
}

MasterSearch FindMasterVariable(ByteView key) {
  Block block = MasterBlock();
  if (block.bytes.IsNull()) return MasterSearch{false, 0, 0};
  return Search(block, key.data, key.length < kKeyLimit ? key.length : kKeyLimit);
}

bool SetMasterVariable(ByteView text) {
  Block block = MasterBlock();
  if (block.bytes.IsNull()) return false;

  CountedString<255> copy;
  copy.Assign(text);
  // An entry ends at its first NUL: what follows must not become an entry.
  const void* nul = memchr(copy.text, 0, copy.length);
  if (nul != nullptr)
    copy.length = static_cast<uint8_t>(static_cast<const uint8_t*>(nul) - copy.text);
  uint16_t e = 0;  // the count of NAME and its "="
  while (e < copy.length && copy.text[e] != '=') ++e;
  // A text without "=" names no variable: nothing to change, nothing refused.
  if (e == copy.length) return true;
  ++e;
  UpperCaseName(copy.text, e);

  // A name of 80 characters or more is matched in full, "=" included: its
  // first 80 characters alone could begin another variable's name.
  uint32_t endBefore = 0;
  MasterSearch found = Search(block, copy.text, e, &endBefore);
  if (found.found && endBefore < block.size && e != copy.length &&
      found.entryEnd - found.entryStart == copy.length + 1 &&
      endBefore - (found.entryEnd - found.entryStart) + 1 + kRoomMargin < block.size) {
    // A value of the old one's length, room to spare: the removal's move down
    // and the insertion's move up cancel from the end of the list on, so
    // only the entries after the old one move. The bytes come out the same.
    uint16_t end = static_cast<uint16_t>(endBefore - copy.length - 1);
    block.bytes.Move(found.entryStart, found.entryEnd,
                     static_cast<uint16_t>(endBefore - found.entryEnd));
    NoteEntryRemoved(block, found.entryStart, found.entryEnd);
    WriteEntry(block, end, copy);
    return true;
  }
  if (found.found) RemoveEntry(block, found);
  if (e == copy.length) {  // an empty value: the variable is gone
    Dos().MasterVariableRemoved(ByteView{copy.text, static_cast<uint16_t>(e - 1)});
    return true;
  }

  // A list that ended inside the block ends the removed entry's length
  // earlier now; one that did not is walked again.
  uint16_t end = endBefore >= block.size ? EndOfList(block)
                 : found.found
                     ? static_cast<uint16_t>(endBefore - (found.entryEnd - found.entryStart))
                     : static_cast<uint16_t>(endBefore);
  if (static_cast<uint32_t>(end) + 1 + kRoomMargin >= block.size) return false;
  // An entry that would reach past the block (its NUL and the empty entry's
  // must fit) is refused like one that fails the room test.
  uint32_t needed = static_cast<uint32_t>(copy.length) + 1;
  if (needed > static_cast<uint32_t>(block.size - end - 1)) return false;

  // Push the rest of the block up; bytes pushed past its end are lost.
  block.bytes.Move(static_cast<uint16_t>(end + needed), end,
                   static_cast<uint16_t>(block.size - end - needed));
  WriteEntry(block, end, copy);
  return true;
}

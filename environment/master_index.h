// Where the entries of the master block lie: the offset of every entry in
// block order, a table of them by name, and the end of the list. It only
// saves the walks over the block; the block's bytes are edited exactly as
// without it. SetMasterVariable, the one place that edits the block, keeps
// it up to date; whatever else may have changed the block (start-up, a
// program that ran) forgets it, and the next use builds it afresh.
//
// Only a list that ends inside the block is indexed; a damaged one, or one
// with more entries than the table holds, is walked as before.
#pragma once

#include <cstdint>

#include "platform/far_memory.h"
#include "runtime/counted_string.h"

// The master block: its bytes (null when there is none), its size and the
// segment it lies at.
struct MasterBlockView {
  FarBytes bytes;
  uint16_t size;
  uint16_t segment;
};

// What a search through the index found out.
enum class IndexAnswer : uint8_t {
  kFound,    // `start`, `end` give the entry
  kAbsent,   // no entry begins with the key
  kUnknown,  // the index cannot tell: walk the block
};

struct IndexedEntry {
  IndexAnswer answer;
  uint16_t start;
  uint16_t end;  // just past the entry's NUL
};

// The first entry that begins with the key, as the walk from index 0 would
// find it. Builds the index when it is not there.
IndexedEntry FindIndexedEntry(const MasterBlockView& block, const uint8_t* key, uint16_t keyLength);

// The end of the list, when the index knows it (after a search of the same
// block): the index of the empty entry's NUL.
bool IndexedListEnd(const MasterBlockView& block, uint16_t* listEnd);

// SetMasterVariable reports its edits: an entry removed (the bytes after it
// moved down), then perhaps one appended at the end of the list. Edits of
// another block than the indexed one leave the index alone.
void NoteEntryRemoved(const MasterBlockView& block, uint16_t start, uint16_t end);
void NoteEntryAppended(const MasterBlockView& block, uint16_t start, uint16_t length);

// The block may have changed behind the index's back.
void ForgetMasterIndex();

// Off: every search walks the block, as checks of the index compare with.
// Edits made while it is off make the index forget the block.
extern bool MasterIndexEnabled;

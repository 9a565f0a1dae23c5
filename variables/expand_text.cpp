/*
 * Expands references inside a 127-character buffer, working in place. ExpandText searches once and
 * leaves a text without % untouched; otherwise ExpandFrom cuts out one reference, puts its value
 * there and searches again from the start. References inside an inserted value are therefore
 * expanded too, and those formed by joining it to its neighbours.
 */
#include "variables/expand_text.h"

#include <string.h>

#include "runtime/hot_path.h"
#include "variables/lookup_environment.h"
#include "variables/variable_store.h"

namespace {

constexpr uint16_t kTextCapacity = 127;

// Removes `count` characters at `at` (0-based).
void RemoveAt(CountedString<127>& text, uint16_t at, uint16_t count) {
  if (at >= text.length) return;
  if (at + count > text.length) count = static_cast<uint16_t>(text.length - at);
  for (uint16_t i = at; i + count < text.length; ++i) text.text[i] = text.text[i + count];
  text.length = static_cast<uint8_t>(text.length - count);
}

// Inserts `value` at `at` and cuts the end at 127 characters.
void InsertAt(CountedString<127>& text, uint16_t at, ByteView value) {
  if (value.length == 0 || at > text.length) return;
  uint16_t newLength = static_cast<uint16_t>(text.length + value.length);
  if (newLength > kTextCapacity) newLength = kTextCapacity;
  // Move the tail right, from its end, keeping what still fits.
  for (int i = static_cast<int>(newLength) - 1; i >= static_cast<int>(at + value.length); --i)
    text.text[i] = text.text[i - value.length];
  for (uint16_t i = 0; i < value.length && at + i < newLength; ++i)
    text.text[at + i] = value.data[i];
  text.length = static_cast<uint8_t>(newLength);
}

int FindPercent(const CountedString<127>& text, uint16_t from) {
  if (from >= text.length) return -1;
  const uint8_t* found = FindByte(text.text + from, static_cast<uint16_t>(text.length - from), '%');
  return found == nullptr ? -1 : static_cast<int>(found - text.text);
}

void RemoveEveryPercent(CountedString<127>& text) {
  uint16_t kept = 0;
  for (uint16_t i = 0; i < text.length; ++i)
    if (text.text[i] != '%') text.text[kept++] = text.text[i];
  text.length = static_cast<uint8_t>(kept);
}

// The replacements, from the first % found on.
[[gnu::noinline]] void ExpandFrom(CountedString<127>& text, int found) {
  // The caller has already found the first %; later rounds search for themselves.
  for (uint16_t replacements = 0;; ++replacements) {
    if (replacements > 0) found = FindPercent(text, 0);
    if (found < 0) return;
    if (replacements >= kMaxReplacements) {
      RemoveEveryPercent(text);
      return;
    }
    uint16_t p = static_cast<uint16_t>(found);
    bool hasNext = p + 1 < text.length;
    uint8_t next = hasNext ? text.text[p + 1] : 0;
    // A digit wins over a name: %5X% is slot 5 followed by X%.
    if (hasNext && next >= '0' && next <= '9') {
      RemoveAt(text, p, 2);
      InsertAt(text, p, SlotText(ParameterSlots[next - '0']));
    } else if (hasNext && next == '%') {
      if (p + 2 < text.length) {
        // The value goes in behind the reference before its three characters go, so they count
        // towards the 127: a full text given a 5-character value there loses its last 5 and ends
        // at 124.
        CountedString<127> value;
        GetLetterVariable(text.text[p + 2], value);
        InsertAt(text, static_cast<uint16_t>(p + 3), value.View());
        RemoveAt(text, p, 3);
      } else {
        RemoveAt(text, p, 2);
      }
    } else {
      // For %PATH% at 0 this leaves PATH%, so q is 4 and five characters go. Without a closing %
      // the name stays empty and only the % itself is removed.
      RemoveAt(text, p, 1);
      int q = FindPercent(text, p);
      uint16_t nameLength = 0;
      CountedString<30> name;
      name.Clear();
      if (q >= 0) {
        nameLength = static_cast<uint16_t>(q - p);
        name.Assign(text.text + p, nameLength);
        RemoveAt(text, p, static_cast<uint16_t>(nameLength + 1));
      }
      CountedString<255> value;
      LookupEnvironment(name.View(), value);
      InsertAt(text, p, value.View());
    }
  }
}

}  // namespace

// Most texts hold no %: one search tells.
BATRUN_HOT void ExpandText(CountedString<127>& text) {
  int found = FindPercent(text, 0);
  if (found >= 0) ExpandFrom(text, found);
}

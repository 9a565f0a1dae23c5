#include "variables/variable_store.h"

#include "platform/dos_platform.h"
#include "runtime/terminate.h"
#include "variables/national_upcase.h"

uint8_t* ParameterSlots[10];
uint8_t* LetterVariables[26];

namespace {

constexpr uint8_t kHeapOverflow = 203;

void Release(uint8_t*& slot) {
  if (slot == nullptr) return;
  Dos().ReleaseHeapBlock(slot, static_cast<uint16_t>(slot[0] + 1));
  slot = nullptr;
}

// Replaces the slot's text; the value is copied before the old block goes, so
// a value read from the same slot may be passed.
void Store(uint8_t*& slot, ByteView value) {
  CountedString<127> copy;
  copy.Assign(value);
  // A text of the held one's length goes into its block: releasing it and
  // taking one of the same size would leave the heap as it is.
  if (slot != nullptr && copy.length != 0 && slot[0] == copy.length) {
    for (uint8_t i = 0; i < copy.length; ++i) slot[1 + i] = copy.text[i];
    return;
  }
  Release(slot);
  if (copy.length == 0) return;
  uint8_t* block = static_cast<uint8_t*>(Dos().AllocateHeapBlock(copy.length + 1));
  if (block == nullptr) RuntimeError(kHeapOverflow);
  block[0] = copy.length;
  for (uint8_t i = 0; i < copy.length; ++i) block[1 + i] = copy.text[i];
  slot = block;
}

// The slot index a letter names, or -1.
int LetterSlot(uint8_t letter) {
  uint8_t upper = NationalUpCase(letter);
  return upper >= 'A' && upper <= 'Z' ? upper - 'A' : -1;
}

}  // namespace

ByteView SlotText(const uint8_t* block) {
  if (block == nullptr) return ByteView{nullptr, 0};
  return ByteView{block + 1, block[0]};
}

void StoreParameter(uint8_t slot, ByteView text) {
  if (slot < 10) Store(ParameterSlots[slot], text);
}

void EmptyParameterSlots() {
  for (uint8_t*& slot : ParameterSlots) Release(slot);
}

void EmptyLetterVariables() {
  for (uint8_t*& slot : LetterVariables) Release(slot);
}

void GetLetterVariable(uint8_t letter, CountedString<127>& value) {
  int slot = LetterSlot(letter);
  value.Clear();
  if (slot >= 0) value.Assign(SlotText(LetterVariables[slot]));
}

void SetLetterVariable(uint8_t letter, ByteView value) {
  int slot = LetterSlot(letter);
  if (slot >= 0) Store(LetterVariables[slot], value);
}

void ResetVariableStore() {
  // Tests reset between scripts; the blocks belong to the platform's heap,
  // which the test resets with them.
  for (uint8_t*& slot : ParameterSlots) slot = nullptr;
  for (uint8_t*& slot : LetterVariables) slot = nullptr;
}

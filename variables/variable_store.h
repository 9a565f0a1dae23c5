// The parameter slots %0-%9 and the letter variables A-Z. A slot is empty
// (nullptr) or owns a heap block: a length byte and exactly that many bytes.
#pragma once

#include <cstdint>

#include "runtime/counted_string.h"
#include "runtime/layer_services.h"

extern uint8_t* ParameterSlots[10];
extern uint8_t* LetterVariables[26];

// Slot `slot` (0-9) takes a heap copy of the text, cut to 127 characters;
// the empty text leaves the slot empty.
void StoreParameter(uint8_t slot, ByteView text);
void EmptyParameterSlots();
void EmptyLetterVariables();

// The variable a letter names, or the empty text. A character that is not
// 'A'-'Z' after NationalUpCase names no slot and reads as empty.
void GetLetterVariable(uint8_t letter, CountedString<127>& value);
// SetLetterVariable (runtime/layer_services.h) stores one.

// The text held by a slot or letter variable (empty for nullptr).
ByteView SlotText(const uint8_t* block);

void ResetVariableStore();

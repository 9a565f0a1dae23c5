// What the runtime asks of the layers above it: declared here, defined where
// the work lives, so that the runtime includes nothing of variables/ or
// console/ (as with the handlers of runtime/handlers.h). The layers' own
// headers include this one.
#pragma once

#include <cstdint>

#include "runtime/counted_string.h"

// --- variables/: what operand readers and the loops need of the variables.
// Replaces every %d, %%X and %NAME% in place; the result holds no '%'
// (variables/expand_text.cpp).
void ExpandText(CountedString<127>& text);
// Stores a copy (cut to 127) in the letter variable; a character that names
// no slot is ignored (variables/variable_store.cpp).
void SetLetterVariable(uint8_t letter, ByteView value);
// Sets the variable named by the letter in the master environment and, when
// that succeeds, in the letter variables; "Environment is full" otherwise
// (variables/variable_instructions.cpp).
void AssignVariable(uint8_t letter, ByteView value);

// --- console/: the loop's steps around every instruction, and the end.
// Before an instruction: set while the clock shows (console/clock.cpp), so
// that the loop tests one pointer; null otherwise.
extern void (*BeforeInstruction)();
// The after-instruction step: flush ScriptOutput and end a redirection
// (console/script_output.cpp).
void RestoreOutput();
// Writes out what is buffered; closes the target unless it is standard
// output (console/script_output.cpp).
void CloseScriptOutput();

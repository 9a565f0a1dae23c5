// What only the assembler and disassembler read of the encoding: each
// instruction's name and what each of its operands means, expanded from the
// same list as the runtime's table.
#pragma once

#include <array>
#include <string>

#include "runtime/encoding.h"

struct InstructionNames {
  const char* name;                 // nullptr for a code that selects no instruction
  const char* roles[kMaxOperands];  // by operand, as in the row's layout
};

// By code, as kInstructions.
extern const std::array<InstructionNames, kCodes> kInstructionNames;

inline const char* NameOf(const Instruction& row) {
  return kInstructionNames[row.code].name;
}
inline const char* RoleOf(const Instruction& row, int operand) {
  return kInstructionNames[row.code].roles[operand];
}

// The roles of the operands inside If's condition and a Menu item.
const char* ConditionRole(IfForm form);
extern const char* const kMenuItemRoles[3];

// The row of an instruction name (any case), the first of a name given to
// two codes; nullptr when no row has it.
const Instruction* InstructionNamed(const std::string& name);

/*
 * Expands the instruction list into a table of names and operand roles indexed by code, and finds
 * an instruction's row by name in a linear scan that ignores case.
 */
#include "tools/instruction_names.h"

#include "tools/lower_case.h"

namespace {

#define BATRUN_ROLE(kind, capacity, role) role
#define BATRUN_NAMES_ROW(opcode, code, name, handler, rule, ...) \
  names[code] = InstructionNames{name, {__VA_ARGS__}};

constexpr std::array<InstructionNames, kCodes> BuildNames() {
  std::array<InstructionNames, kCodes> names{};
  BATRUN_INSTRUCTIONS(BATRUN_NAMES_ROW, BATRUN_ROLE)
  return names;
}

#undef BATRUN_NAMES_ROW
#undef BATRUN_ROLE

}  // namespace

const std::array<InstructionNames, kCodes> kInstructionNames = BuildNames();

const char* ConditionRole(IfForm form) {
  return form == IfForm::ErrorLevel ? "error level" : "condition text";
}

const char* const kMenuItemRoles[3] = {"reserved byte", "label", "target"};

const Instruction* InstructionNamed(const std::string& name) {
  std::string lower = Lower(name);
  for (const Instruction& row : kInstructions) {
    const char* rowName = NameOf(row);
    // The null test comes first because Lower would build a std::string from the pointer, which
    // must not be null.
    if (rowName != nullptr && Lower(rowName) == lower) return &row;
  }
  return nullptr;
}

// The encoding of every instruction, stated once. The instruction loop
// dispatches through kInstructions; the handlers, the assembler and the
// disassembler read the same rows for each instruction's operand layout, and
// the functions below for what the layout alone does not say. The rows come
// from runtime/instruction_list.h; the names and roles that only the tools
// read are expanded from the same list by tools/instruction_names.h.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/activation.h"
#include "runtime/handlers.h"
#include "runtime/instruction_list.h"

using Handler = void (*)(Activation&);

enum class Operand : uint8_t {
  None,       // ends an operand list
  Byte,       // one unsigned byte
  Letter,     // one byte naming a letter variable
  Word,       // 16 bits, low byte first
  Address,    // a word that is a ScriptOffset
  Text,       // CountedString, expanded when read; `capacity` characters kept
  RawText,    // CountedString, read as stored
  Switch,     // Clock's byte: when 0, the operands after it are absent
  ItemCount,  // Menu's byte: how many items follow the title
  Condition,  // If's condition operands: IfCondition(form) of the opcode's bits
  Guarded,    // If's length byte L, then the guarded instruction in L bytes
  MenuItems,  // ItemCount items, each laid out as kMenuItem
  Body,       // a loop body follows the operands at once
};

struct OperandLayout {
  Operand kind;
  uint8_t capacity;  // for Text and RawText (and the texts inside Condition and MenuItems)
};

// Which opcode bytes select the instruction of a row.
enum class ByteRule : uint8_t {
  AnyModifiers,  // bits 5-7 are modifiers that the instruction ignores or reads
  ExactEnd,      // End: the byte 0x00 alone
  ExactRun,      // Run: the bytes 0x7F and 0xFF alone
};

constexpr uint8_t kCodeMask = 0x1F;
constexpr int kCodes = 32;
constexpr int kMaxOperands = 6;

// Codes by name, for the handlers and tools that build or test images.
#define BATRUN_OPCODE(opcode, code, ...) opcode = code,
#define BATRUN_NO_OPERAND(...)
enum Opcode : uint8_t { BATRUN_INSTRUCTIONS(BATRUN_OPCODE, BATRUN_NO_OPERAND) };
#undef BATRUN_OPCODE
#undef BATRUN_NO_OPERAND

struct Instruction {
  uint8_t code;     // bits 0-4 of the opcode byte; the row's index
  Handler handler;  // nullptr: the code selects no instruction
  ByteRule rule;
  uint8_t usual;  // the opcode byte written for the instruction's name
  OperandLayout operands[kMaxOperands];
};

// The modifier bits of the two instructions that read them.
constexpr uint8_t kIfNegate = 0x80;
constexpr uint8_t kIfErrorLevel = 0x20;  // wins over kIfExists
constexpr uint8_t kIfExists = 0x40;
constexpr uint8_t kRunInterpreter = 0x80;
constexpr uint8_t kRunByte = 0x7F;

namespace encoding_detail {

constexpr bool SameName(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

struct ListedRow {
  uint8_t code;
  const char* name;  // read only while the table is built
  Handler handler;
  ByteRule rule;
  OperandLayout operands[kMaxOperands];
};

constexpr OperandLayout Layout(Operand kind, uint8_t capacity) {
  return {kind, capacity};
}

#define BATRUN_LAYOUT(kind, capacity, role) Layout(Operand::kind, capacity)
#define BATRUN_LISTED_ROW(opcode, code, name, handler, rule, ...) \
  ListedRow{code, name, handler, ByteRule::rule, {__VA_ARGS__}},
constexpr ListedRow kListedRows[] = {BATRUN_INSTRUCTIONS(BATRUN_LISTED_ROW, BATRUN_LAYOUT)};
#undef BATRUN_LISTED_ROW
#undef BATRUN_LAYOUT

// One row per code, in code order; a name's usual byte is that of the first
// row listed with it, and Run's is 0x7F.
constexpr std::array<Instruction, kCodes> BuildTable() {
  std::array<Instruction, kCodes> table{};
  for (int code = 0; code < kCodes; ++code) table[code].code = static_cast<uint8_t>(code);
  for (const ListedRow& row : kListedRows) {
    Instruction& entry = table[row.code];
    entry.handler = row.handler;
    entry.rule = row.rule;
    for (const ListedRow& first : kListedRows) {
      if (SameName(first.name, row.name)) {
        entry.usual = first.rule == ByteRule::ExactRun ? kRunByte : first.code;
        break;
      }
    }
    for (int i = 0; i < kMaxOperands; ++i) entry.operands[i] = row.operands[i];
  }
  return table;
}

// Every code listed once, and each within bits 0-4.
constexpr bool CodesListedOnce() {
  for (const ListedRow& row : kListedRows) {
    if (row.code >= kCodes) return false;
    int times = 0;
    for (const ListedRow& other : kListedRows) times += other.code == row.code ? 1 : 0;
    if (times != 1) return false;
  }
  return true;
}
static_assert(CodesListedOnce(), "each code is listed once, within bits 0-4");

}  // namespace encoding_detail

inline constexpr std::array<Instruction, kCodes> kInstructions = encoding_detail::BuildTable();

// The instruction an opcode byte selects, or nullptr when the byte selects
// none and is passed over.
constexpr const Instruction* DecodeOpcode(uint8_t opcodeByte) {
  const Instruction& row = kInstructions[opcodeByte & kCodeMask];
  // The usual rule first: the loop decodes an opcode per instruction.
  if (row.rule == ByteRule::AnyModifiers) [[likely]]
    return row.handler != nullptr ? &row : nullptr;
  switch (row.rule) {
    case ByteRule::ExactEnd: return opcodeByte == 0x00 ? &row : nullptr;
    case ByteRule::ExactRun: return (opcodeByte & 0x7F) == kRunByte ? &row : nullptr;
    case ByteRule::AnyModifiers: return row.handler != nullptr ? &row : nullptr;
  }
  return nullptr;
}

// The capacity of the instruction's first text operand: what its handler
// reads the text into.
constexpr uint8_t TextCapacity(Opcode code) {
  for (const OperandLayout& operand : kInstructions[code].operands)
    if (operand.kind == Operand::Text || operand.kind == Operand::RawText) return operand.capacity;
  return 0;
}

// How many bytes an operand of a fixed size takes; 0 for the others.
constexpr uint8_t FixedSize(Operand kind) {
  switch (kind) {
    case Operand::Byte:
    case Operand::Letter:
    case Operand::Switch:
    case Operand::ItemCount: return 1;
    case Operand::Word:
    case Operand::Address: return 2;
    default: return 0;
  }
}

// The length of an instruction whose operands all have fixed sizes.
constexpr uint16_t FixedLength(Opcode code) {
  uint16_t length = 1;
  for (const OperandLayout& operand : kInstructions[code].operands)
    length += FixedSize(operand.kind);
  return length;
}

// --- If: the form and negation bits, and the condition operands of a form.
enum class IfForm : uint8_t { Compare, Exists, ErrorLevel };
constexpr IfForm IfFormOf(uint8_t opcodeByte) {
  if (opcodeByte & kIfErrorLevel) return IfForm::ErrorLevel;
  if (opcodeByte & kIfExists) return IfForm::Exists;
  return IfForm::Compare;
}
constexpr bool IfNegated(uint8_t opcodeByte) {
  return (opcodeByte & kIfNegate) != 0;
}
// The opcode byte written for a form, negated or not.
constexpr uint8_t IfOpcodeByte(IfForm form, bool negate) {
  return static_cast<uint8_t>(kInstructions[kIf].usual | (negate ? kIfNegate : 0) |
                              (form == IfForm::ErrorLevel ? kIfErrorLevel : 0) |
                              (form == IfForm::Exists ? kIfExists : 0));
}

struct ConditionLayout {
  uint8_t count;
  OperandLayout operands[2];
};
// Compare: two texts; Exists: the mask text; ErrorLevel: the level byte.
constexpr ConditionLayout IfCondition(IfForm form) {
  constexpr OperandLayout text{Operand::Text, kInstructions[kIf].operands[0].capacity};
  switch (form) {
    case IfForm::Compare: return {2, {text, text}};
    case IfForm::Exists: return {1, {text, {}}};
    case IfForm::ErrorLevel: return {1, {{Operand::Byte, 0}, {}}};
  }
  return {0, {}};
}

// --- Menu: its leading bytes in order, its items, and how many it may hold.
enum MenuOperand : uint8_t {
  kMenuColumn,
  kMenuRow,
  kMenuItemCount,
  kMenuWidth,
  kMenuTitle,
  kMenuItemList
};
// An item: a reserved byte, the label (a counted text), the target word.
constexpr OperandLayout kMenuItem[3] = {
    {Operand::Byte, 0},
    {Operand::Text, kInstructions[kMenu].operands[kMenuItemList].capacity},
    {Operand::Address, 0}};
constexpr uint16_t kMenuItemLabel = 1;  // the label's length byte, from the item's start
constexpr uint16_t MenuItemTarget(uint8_t labelLength) {
  return static_cast<uint16_t>(kMenuItemLabel + 1 + labelLength);
}
constexpr uint16_t MenuItemLength(uint8_t labelLength) {
  return static_cast<uint16_t>(MenuItemTarget(labelLength) + 2);
}
// Rows 2 to 22 of a box that fits 25 rows: what the tools accept.
constexpr uint8_t kMaxMenuItems = 21;

// --- ForFiles and Count: the instruction that closes a loop's body, just
// before the exit address. ForFiles's body ends with Return; Count's with a
// Jump back to the Count, which counts the next pass.
struct LoopCloser {
  Opcode opcode;
  uint16_t length;
  bool jumpsBack;  // its target is the loop's own opcode byte
};
constexpr LoopCloser LoopCloserOf(Opcode loop) {
  return loop == kCount ? LoopCloser{kJump, FixedLength(kJump), true}
                        : LoopCloser{kReturn, FixedLength(kReturn), false};
}
constexpr bool HasBody(const Instruction& row) {
  for (const OperandLayout& operand : row.operands)
    if (operand.kind == Operand::Body) return true;
  return false;
}

static_assert(kInstructions[kMenu].operands[kMenuItemCount].kind == Operand::ItemCount &&
                  kInstructions[kMenu].operands[kMenuTitle].kind == Operand::Text &&
                  kInstructions[kMenu].operands[kMenuItemList].kind == Operand::MenuItems,
              "the Menu operands named above are the row's");
static_assert(HasBody(kInstructions[kForFiles]) && HasBody(kInstructions[kCount]),
              "the two loops are the rows with a body");

/*
 * Maps the low five bits of an opcode byte to an instruction's handler, byte rule and operand
 * layout. The constexpr builders shape the operand entries of the table, and DecodeOpcode indexes
 * that table directly and then applies the row's rule to the whole byte. A row's position
 * therefore decides what runs, so rows must stay in code order, with a placeholder for every code
 * that has no instruction.
 */
#include "runtime/encoding.h"

#include "runtime/handlers.h"

namespace {

constexpr OperandSpec kNone{Operand::None, 0, nullptr};
constexpr OperandSpec B(const char* role) {
  return {Operand::Byte, 0, role};
}
constexpr OperandSpec Letter() {
  return {Operand::Letter, 0, "letter"};
}
constexpr OperandSpec W(const char* role) {
  return {Operand::Word, 0, role};
}
constexpr OperandSpec Addr(const char* role) {
  return {Operand::Address, 0, role};
}
// The capacity limits the characters kept, not the bytes stored: a longer text is still passed
// over in full when read.
constexpr OperandSpec T(uint8_t capacity, const char* role) {
  return {Operand::Text, capacity, role};
}
constexpr OperandSpec Raw(uint8_t capacity, const char* role) {
  return {Operand::RawText, capacity, role};
}
constexpr OperandSpec kBody{Operand::Body, 0, "body"};

// The null name makes DecodeOpcode return nullptr for the code; the row itself keeps later rows at
// their index.
constexpr Instruction Unused(uint8_t code) {
  return {code, nullptr, nullptr, ByteRule::AnyModifiers, {kNone}};
}

}  // namespace

// Codes 14 and 15 share the handler Set, and 10 and 26 share Goto. Menu has six operands and no
// closing None entry.
const Instruction kInstructions[32] = {
    {0, "End", End, ByteRule::ExactEnd, {kNone}},
    {1, "Beep", Beep, ByteRule::AnyModifiers, {kNone}},
    {2,
     "Clock",
     Clock,
     ByteRule::AnyModifiers,
     {{Operand::Switch, 0, "switch"}, B("column"), B("row"), B("foreground"), B("background")}},
    {3, "ClearEol", ClearEol, ByteRule::AnyModifiers, {kNone}},
    {4, "ClearScreen", ClearScreen, ByteRule::AnyModifiers, {kNone}},
    {5, "Color", Color, ByteRule::AnyModifiers, {B("foreground"), B("background")}},
    {6, "ShowDate", ShowDate, ByteRule::AnyModifiers, {B("column"), B("row")}},
    {7, "Wait", Wait, ByteRule::AnyModifiers, {B("seconds")}},
    {8, "Echo", Echo, ByteRule::AnyModifiers, {T(127, "message")}},
    {9,
     "ForFiles",
     ForFiles,
     ByteRule::AnyModifiers,
     {Addr("exit address"), Letter(), T(67, "file mask"), kBody}},
    {10, "Goto", Goto, ByteRule::AnyModifiers, {Addr("target")}},
    {11,
     "If",
     If,
     ByteRule::AnyModifiers,
     {{Operand::Condition, 127, "condition"}, {Operand::Guarded, 0, "guarded instruction"}}},
    {12, "Pause", Pause, ByteRule::AnyModifiers, {T(127, "prompt")}},
    {13, "Shift", Shift, ByteRule::AnyModifiers, {kNone}},
    {14, "Set", Set, ByteRule::AnyModifiers, {Raw(127, "assignment")}},
    {15, "Set", Set, ByteRule::AnyModifiers, {Raw(127, "assignment")}},
    {16, "Locate", Locate, ByteRule::AnyModifiers, {B("column"), B("row")}},
    {17, "GetKey", GetKey, ByteRule::AnyModifiers, {T(127, "prompt"), Letter(), B("upper-case")}},
    {18, "Input", Input, ByteRule::AnyModifiers, {T(127, "prompt"), Letter(), B("upper-case")}},
    {19, "Call", Call, ByteRule::AnyModifiers, {Addr("target")}},
    {20, "Return", Return, ByteRule::AnyModifiers, {kNone}},
    {21, "Exit", Exit, ByteRule::AnyModifiers, {B("exit code")}},
    {22,
     "Menu",
     Menu,
     ByteRule::AnyModifiers,
     {B("column"),
      B("row"),
      B("item count"),
      B("width"),
      T(127, "title"),
      {Operand::MenuItems, 127, "items"}}},
    Unused(23),
    Unused(24),
    {25,
     "Count",
     Count,
     ByteRule::AnyModifiers,
     {Raw(5, "count specification"), W("counter"), W("limit"), Addr("exit address"), kBody}},
    {26, "Jump", Goto, ByteRule::AnyModifiers, {Addr("target")}},
    Unused(27),
    Unused(28),
    Unused(29),
    Unused(30),
    {31, "Run", RunCommand, ByteRule::ExactRun, {T(79, "command line")}},
};

// For example, 0x88 & 0x1F is 8, so it selects Echo with a modifier bit set.
const Instruction* DecodeOpcode(uint8_t opcodeByte) {
  const Instruction& row = kInstructions[opcodeByte & 0x1F];
  switch (row.rule) {
    // 0x20 also lands on row 0 but gives nullptr, matching ExecuteFrom, which ends its loop on the
    // byte 0x00 and not on the row.
    case ByteRule::ExactEnd: return opcodeByte == 0x00 ? &row : nullptr;
    // Only bit 7 may vary: 0xFF masks to 0x7F and passes, while 0x9F reaches row 31 but masks to
    // 0x1F and is refused.
    case ByteRule::ExactRun: return (opcodeByte & 0x7F) == kRunByte ? &row : nullptr;
    case ByteRule::AnyModifiers: return row.name != nullptr ? &row : nullptr;
  }
  return nullptr;
}

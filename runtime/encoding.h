// The encoding of every instruction, stated once. The instruction loop
// dispatches through this table, and the assembler and disassembler read the
// same rows to know each instruction's name and operand layout.
#pragma once

#include <cstdint>

#include "runtime/activation.h"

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
  Condition,  // If's condition operands; their form follows from the opcode bits
  Guarded,    // If's length byte L, then the guarded instruction in L bytes
  MenuItems,  // item-count items: reserved byte, text label, word target
  Body,       // a loop body follows the operands at once
};

struct OperandSpec {
  Operand kind;
  uint8_t capacity;  // for Text and RawText
  const char* role;  // what the operand means, for tools and their messages
};

// Which opcode bytes select the instruction of a row.
enum class ByteRule : uint8_t {
  AnyModifiers,  // bits 5-7 are modifiers that the instruction ignores or reads
  ExactEnd,      // End: the byte 0x00 alone
  ExactRun,      // Run: the bytes 0x7F and 0xFF alone
};

struct Instruction {
  uint8_t code;      // bits 0-4 of the opcode byte
  const char* name;  // the instruction's plain name; nullptr for unused codes
  Handler handler;
  ByteRule rule;
  OperandSpec operands[6];
};

// One row per code 0 to 31, in code order.
extern const Instruction kInstructions[32];

// The instruction an opcode byte selects, or nullptr when the byte selects
// none and is passed over.
const Instruction* DecodeOpcode(uint8_t opcodeByte);

// The modifier bits of the two instructions that read them.
constexpr uint8_t kIfNegate = 0x80;
constexpr uint8_t kIfErrorLevel = 0x20;  // wins over kIfExists
constexpr uint8_t kIfExists = 0x40;
constexpr uint8_t kRunInterpreter = 0x80;
constexpr uint8_t kRunByte = 0x7F;

enum class IfForm : uint8_t { Compare, Exists, ErrorLevel };
inline IfForm IfFormOf(uint8_t opcodeByte) {
  if (opcodeByte & kIfErrorLevel) return IfForm::ErrorLevel;
  if (opcodeByte & kIfExists) return IfForm::Exists;
  return IfForm::Compare;
}

// Codes by name, for the handlers and tools that build or test images.
enum Opcode : uint8_t {
  kEnd = 0,
  kBeep = 1,
  kClock = 2,
  kClearEol = 3,
  kClearScreen = 4,
  kColor = 5,
  kShowDate = 6,
  kWait = 7,
  kEcho = 8,
  kForFiles = 9,
  kGoto = 10,
  kIf = 11,
  kPause = 12,
  kShift = 13,
  kSet = 14,
  kSetAlternate = 15,
  kLocate = 16,
  kGetKey = 17,
  kInput = 18,
  kCall = 19,
  kReturn = 20,
  kExit = 21,
  kMenu = 22,
  kCount = 25,
  kJump = 26,
  kRun = 31,
};

// The encoding table against the handlers: every handler reads exactly the
// operands its row lays out, so a change to a row that a handler does not
// follow (or the other way round) fails here.
#include "runtime/encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake_platform.h"
#include "program/startup.h"
#include "runtime/script_image.h"

namespace {

static_assert(kInstructions[kSetAlternate].usual == kSet, "a second code writes as the first");
static_assert(kInstructions[kRun].usual == kRunByte);
static_assert(DecodeOpcode(kRunByte | kRunInterpreter) == &kInstructions[kRun]);
static_assert(DecodeOpcode(0x20) == nullptr, "End is the byte 0x00 alone");
static_assert(FixedLength(kJump) == 3 && FixedLength(kReturn) == 1);
static_assert(MenuItemLength(2) == 6, "reserved byte, length byte, two characters, target word");

// Lays down one instruction from its row: bytes 3, letter A, words 0, texts
// "ab", addresses `target`, and where the layout nests operands, those of
// IfCondition, one Menu item and a guarded Beep.
struct Encoder {
  std::vector<uint8_t> bytes{0};  // the option byte
  std::vector<size_t> addresses;  // where `target` goes once known
  size_t guardedStart = 0;

  void Word(uint16_t w) {
    bytes.push_back(static_cast<uint8_t>(w & 0xFF));
    bytes.push_back(static_cast<uint8_t>(w >> 8));
  }
  void Text() { bytes.insert(bytes.end(), {2, 'a', 'b'}); }
  void Plain(Operand kind) {
    switch (kind) {
      case Operand::Byte: bytes.push_back(3); break;
      case Operand::Letter: bytes.push_back('A'); break;
      case Operand::Switch:
      case Operand::ItemCount: bytes.push_back(1); break;
      case Operand::Word: Word(0); break;
      case Operand::Address:
        addresses.push_back(bytes.size());
        Word(0);
        break;
      case Operand::Text:
      case Operand::RawText: Text(); break;
      default: ADD_FAILURE() << "not a plain operand";
    }
  }
  // Returns false at the end of the operands.
  bool Nested(const OperandLayout& layout, uint8_t opcode) {
    switch (layout.kind) {
      case Operand::None:
      case Operand::Body: return false;
      case Operand::Condition: {
        ConditionLayout condition = IfCondition(IfFormOf(opcode));
        for (uint8_t i = 0; i < condition.count; ++i) Plain(condition.operands[i].kind);
        return true;
      }
      case Operand::Guarded:
        bytes.push_back(1);
        guardedStart = bytes.size();
        bytes.push_back(kBeep);
        return true;
      case Operand::MenuItems:
        for (const OperandLayout& item : kMenuItem) Plain(item.kind);
        return true;
      default: Plain(layout.kind); return true;
    }
  }
  // The instruction, then End where every address points.
  size_t Lay(const Instruction& row, uint8_t opcode) {
    bytes.push_back(opcode);
    for (const OperandLayout& layout : row.operands)
      if (!Nested(layout, opcode)) break;
    size_t end = bytes.size();
    for (size_t at : addresses) {
      bytes[at] = static_cast<uint8_t>(end & 0xFF);
      bytes[at + 1] = static_cast<uint8_t>(end >> 8);
    }
    bytes.push_back(kEnd);
    return end;
  }
};

// Where the handler leaves `pc` after reading the instruction at offset 1.
uint16_t PcAfter(const std::vector<uint8_t>& image) {
  FakePlatform dos;
  dos.keys = {'1'};
  dos.standardInput = "x\r\n";
  dos.Prepare(image);
  StartUp();
  Activation a{2, image[1], 0, false};
  DecodeOpcode(image[1])->handler(a);
  return a.pc;
}

TEST(Encoding, EveryHandlerReadsTheBytesOfItsRow) {
  for (const Instruction& row : kInstructions) {
    if (row.handler == nullptr || row.code == kExit || row.code == kIf) continue;
    Encoder encoder;
    size_t end = encoder.Lay(row, row.usual);
    EXPECT_EQ(PcAfter(encoder.bytes), end) << "code " << int(row.code);
  }
}

// A false condition passes over the guarded instruction; a true one stops
// at its first byte.
TEST(Encoding, IfReadsTheConditionOfItsFormThenTheGuardedLength) {
  for (IfForm form : {IfForm::Compare, IfForm::Exists, IfForm::ErrorLevel}) {
    for (bool negate : {false, true}) {
      Encoder encoder;
      size_t end = encoder.Lay(kInstructions[kIf], IfOpcodeByte(form, negate));
      // "ab" == "ab" holds, no file matches "ab", and level 3 is above 0.
      bool holds = (form == IfForm::Compare) != negate;
      EXPECT_EQ(PcAfter(encoder.bytes), holds ? encoder.guardedStart : end)
          << int(form) << " " << negate;
    }
  }
}

TEST(Encoding, ClockSwitchedOffReadsNoMoreOperands) {
  std::vector<uint8_t> image{0, kClock, 0, kEnd};
  EXPECT_EQ(PcAfter(image), 3);
}

// Exit ends the program, so its operand is seen in the exit code.
TEST(Encoding, ExitReadsItsCode) {
  Encoder encoder;
  encoder.Lay(kInstructions[kExit], kExit);
  FakePlatform dos;
  EXPECT_EQ(dos.RunImage(encoder.bytes), 3);
}

}  // namespace

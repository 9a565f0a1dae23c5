// The disassembler: any image into source that reassembles to the same
// bytes. Instructions are decoded through kInstructions; bytes that decode to
// no instruction, operands that would run past the end, and instructions that
// a jump lands inside of come out as `byte` lines. Loops take their block form
// only when the image holds exactly the shape the assembler lays down.
#include "tools/disassembler.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "platform/code_page.h"
#include "platform/dos_layout.h"
#include "runtime/encoding.h"
#include "tools/instruction_names.h"

namespace {

constexpr size_t kDeepestIndent = 20;

struct Field {
  Operand kind;
  uint32_t value;             // Byte, Letter, Word, Address, Switch, ItemCount
  std::vector<uint8_t> text;  // Text, RawText
};

struct MenuEntry {
  uint8_t reserved;
  std::vector<uint8_t> label;
  uint16_t target;
};

struct Decoded {
  const Instruction* row = nullptr;
  uint8_t opcode = 0;
  size_t offset = 0, length = 0;
  std::vector<Field> fields;  // If: its condition operands; Menu: all but the items
  std::vector<MenuEntry> items;
  size_t guardedAt = 0, guardedLength = 0;  // If
};

// Reads operands from `pc` on; every read fails rather than pass `end`.
struct Reader {
  const std::vector<uint8_t>& image;
  size_t pc, end;

  bool Byte(uint32_t& value) {
    if (pc >= end) return false;
    value = image[pc++];
    return true;
  }
  bool Word(uint32_t& value) {
    if (pc + 2 > end) return false;
    value = LoadWord(&image[pc]);
    pc += 2;
    return true;
  }
  bool Text(std::vector<uint8_t>& bytes) {
    if (pc >= end) return false;
    size_t length = image[pc];
    if (pc + 1 + length > end) return false;
    bytes.assign(image.begin() + static_cast<long>(pc + 1),
                 image.begin() + static_cast<long>(pc + 1 + length));
    pc += 1 + length;
    return true;
  }
  // One operand of a fixed layout: a byte, a word or a counted text.
  bool Plain(const OperandLayout& layout, Field& field) {
    field = Field{layout.kind, 0, {}};
    switch (FixedSize(layout.kind)) {
      case 1: return Byte(field.value);
      case 2: return Word(field.value);
      default: return Text(field.text);
    }
  }
};

bool DecodeCondition(Reader& in, Decoded& out) {
  ConditionLayout condition = IfCondition(IfFormOf(out.opcode));
  for (uint8_t i = 0; i < condition.count; ++i) {
    Field field;
    if (!in.Plain(condition.operands[i], field)) return false;
    out.fields.push_back(field);
  }
  return true;
}

bool DecodeGuarded(Reader& in, Decoded& out) {
  uint32_t length = 0;
  if (!in.Byte(length) || in.pc + length > in.end) return false;
  out.guardedAt = in.pc;
  out.guardedLength = length;
  in.pc += length;
  return true;
}

bool DecodeMenuItems(Reader& in, Decoded& out) {
  uint32_t count = out.fields[kMenuItemCount].value;
  if (count > kMaxMenuItems) return false;
  for (uint32_t i = 0; i < count; ++i) {
    Field reserved, label, target;
    if (!in.Plain(kMenuItem[0], reserved) || !in.Plain(kMenuItem[1], label) ||
        !in.Plain(kMenuItem[2], target))
      return false;
    out.items.push_back(MenuEntry{static_cast<uint8_t>(reserved.value), label.text,
                                  static_cast<uint16_t>(target.value)});
  }
  return true;
}

// One operand of the row. `complete` is set when no further operands follow.
bool DecodeOperand(Reader& in, const OperandLayout& layout, Decoded& out, bool& complete) {
  switch (layout.kind) {
    case Operand::None:
    case Operand::Body: complete = true; return true;
    case Operand::Condition: return DecodeCondition(in, out);
    case Operand::Guarded: return DecodeGuarded(in, out);
    case Operand::MenuItems: return DecodeMenuItems(in, out);
    default: break;
  }
  Field field;
  if (!in.Plain(layout, field)) return false;
  complete = layout.kind == Operand::Switch && field.value == 0;
  out.fields.push_back(field);
  return true;
}

// Reads the instruction at `at`, which must end by `end`. False when the byte
// is no instruction or an operand would run past `end`.
bool Decode(const std::vector<uint8_t>& image, size_t at, size_t end, Decoded& out) {
  out = Decoded{};
  if (at >= end) return false;
  out.offset = at;
  out.opcode = image[at];
  out.row = DecodeOpcode(out.opcode);
  if (out.row == nullptr) return false;
  Reader in{image, at + 1, end};
  bool complete = false;
  for (const OperandLayout& layout : out.row->operands) {
    if (!DecodeOperand(in, layout, out, complete)) return false;
    if (complete) break;
  }
  out.length = in.pc - at;
  return true;
}

// The guarded instruction of an If, when its L bytes are exactly one
// instruction that can stand on the If's line.
bool GuardedInstruction(const std::vector<uint8_t>& image, const Decoded& ifInstruction,
                        Decoded& inner) {
  size_t end = ifInstruction.guardedAt + ifInstruction.guardedLength;
  return ifInstruction.guardedLength > 0 && Decode(image, ifInstruction.guardedAt, end, inner) &&
         inner.length == ifInstruction.guardedLength && inner.row->code != kMenu;
}

// Every address an instruction names, its guarded instruction included.
void CollectTargets(const std::vector<uint8_t>& image, const Decoded& d, std::set<size_t>& out) {
  for (const Field& f : d.fields)
    if (f.kind == Operand::Address) out.insert(f.value);
  for (const MenuEntry& item : d.items) out.insert(item.target);
  Decoded inner;
  if (d.row->code == kIf && GuardedInstruction(image, d, inner)) CollectTargets(image, inner, out);
}

std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
  return text;
}

std::string LabelName(size_t offset) {
  char text[16];
  std::snprintf(text, sizeof text, "L%04zX", offset);
  return text;
}

std::string QuotedText(const std::vector<uint8_t>& bytes) {
  std::string out = "\"";
  for (uint8_t b : bytes) {
    if (b == '"' || b == '\\') {
      out += '\\';
      out += static_cast<char>(b);
    } else if (b == 0x1B) {
      out += "\\e";
    } else if ((b >= 0x20 && b < 0x7F) || (b >= 0x80 && b != 0xFF)) {
      char utf8[4];
      out.append(utf8, EncodeUtf8(CodePageToUnicode(CodePage::Cp865, b), utf8));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out + "\"";
}

class Disassembler {
 public:
  explicit Disassembler(const std::vector<uint8_t>& image) : image_(image) {}
  std::string Source();
  std::string One(size_t offset) const;

 private:
  struct Item {
    bool data;
    Decoded d;  // for instructions
  };
  struct Block {
    size_t closer;  // offset of the closing Return or Jump
    const char* end;
  };

  std::string Address(uint32_t target) const {
    return labels_.count(target) ? LabelName(target) : Hex(target, 4);
  }
  void DecodeItems();
  bool SplitAtTargets();
  void Print();
  void PrintInstruction(size_t index);
  std::string IfLine(const Decoded& d) const;
  std::string Instruction(const Decoded& d, bool structured) const;
  std::string Operand(const Field& f) const;
  bool OpensBlock(size_t index, const std::vector<Block>& open, Block& block) const;
  // Two columns a block level, up to kDeepestIndent levels: deeper nests
  // (thousands are possible) would make the text quadratic in the image.
  void Line(const std::string& text) {
    out_ += std::string(4 + 2 * std::min(blocks_.size(), kDeepestIndent), ' ') + text + "\n";
  }
  void Labels(size_t offset) {
    if (labels_.count(offset)) out_ += LabelName(offset) + ":\n";
  }

  const std::vector<uint8_t>& image_;
  std::vector<Item> items_;     // one per instruction or data byte, in order
  std::vector<size_t> itemAt_;  // index of the item that starts at an offset, or npos
  std::set<size_t> labels_;
  std::vector<Block> blocks_;
  std::string out_;
  std::string bytes_;  // a run of data bytes on one line
  int inRun_ = 0;      // how many
  void FlushBytes() {
    if (!bytes_.empty()) Line("byte" + bytes_);
    bytes_.clear();
    inRun_ = 0;
  }
};

std::string Disassembler::Operand(const Field& f) const {
  switch (f.kind) {
    case Operand::Letter: {
      char c = static_cast<char>(f.value);
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return std::string(1, c);
      return std::to_string(f.value);
    }
    case Operand::Switch:
      return f.value == 0 ? "off" : f.value == 1 ? "on" : std::to_string(f.value);
    case Operand::Word: return std::to_string(f.value);
    case Operand::Address: return Address(f.value);
    case Operand::Text:
    case Operand::RawText: return QuotedText(f.text);
    default: return std::to_string(f.value);
  }
}

// An If on one line: its condition, then its guarded instruction, or the
// guarded bytes when they are not one instruction that can stand there.
std::string Disassembler::IfLine(const Decoded& d) const {
  std::string line = NameOf(*d.row);
  IfForm form = IfFormOf(d.opcode);
  bool negate = IfNegated(d.opcode);
  if (d.opcode != IfOpcodeByte(form, negate)) line += "[" + Hex(d.opcode, 2) + "]";
  if (negate) line += " not";
  if (form == IfForm::ErrorLevel) line += " errorlevel " + std::to_string(d.fields[0].value);
  if (form == IfForm::Exists) line += " exist " + QuotedText(d.fields[0].text);
  if (form == IfForm::Compare)
    line += " " + QuotedText(d.fields[0].text) + " == " + QuotedText(d.fields[1].text);
  Decoded inner;
  if (GuardedInstruction(image_, d, inner)) return line + " " + Instruction(inner, false);
  line += " byte";
  for (size_t i = 0; i < d.guardedLength; ++i)
    line += " " + std::to_string(image_[d.guardedAt + i]);
  return line;
}

// One instruction on one line; `structured` drops the words and addresses a
// block lays down itself. A Menu's item count is never written: its items are.
std::string Disassembler::Instruction(const Decoded& d, bool structured) const {
  if (d.row->code == kIf) return IfLine(d);
  std::string line = NameOf(*d.row);
  if (d.row->rule == ByteRule::ExactRun && d.opcode == (d.row->usual | kRunInterpreter)) {
    line += " shell";
  } else if (d.opcode != d.row->usual) {
    line += "[" + Hex(d.opcode, 2) + "]";
  }
  for (const Field& f : d.fields) {
    if (structured && (f.kind == Operand::Word || f.kind == Operand::Address)) continue;
    if (f.kind == Operand::ItemCount) continue;
    line += " " + Operand(f);
  }
  return line;
}

// Whether the loop at item `index` has exactly the block shape: the body's
// closing Return (ForFiles) or Jump back (Count) just before the exit
// address, inside the blocks already open, and Count's words at 0.
bool Disassembler::OpensBlock(size_t index, const std::vector<Block>& open, Block& block) const {
  const Item& item = items_[index];
  if (item.data) return false;
  const Decoded& d = item.d;
  uint32_t exit = 0;
  for (const Field& f : d.fields) {
    if (f.kind == Operand::Address) exit = f.value;
    if (f.kind == Operand::Word && f.value != 0) return false;
  }
  LoopCloser closer = LoopCloserOf(static_cast<Opcode>(d.row->code));
  size_t bodyStart = d.offset + d.length;
  if (exit < bodyStart + closer.length) return false;
  size_t closerAt = exit - closer.length;
  if (!open.empty() && exit > open.back().closer) return false;
  if (closerAt >= itemAt_.size() || itemAt_[closerAt] == SIZE_MAX) return false;
  const Item& last = items_[itemAt_[closerAt]];
  if (last.data || last.d.length != closer.length) return false;
  if (last.d.opcode != kInstructions[closer.opcode].usual) return false;
  if (closer.jumpsBack && last.d.fields[0].value != d.offset) return false;
  block = {closerAt, d.row->code == kForFiles ? "EndFor" : "EndCount"};
  return true;
}

// Decodes from offset 1 on, one instruction or one data byte at a time.
void Disassembler::DecodeItems() {
  for (size_t at = 1; at < image_.size();) {
    Item item{true, {}};
    if (Decode(image_, at, image_.size(), item.d)) {
      item.data = false;
    } else {
      item.d.offset = at;
      item.d.length = 1;
    }
    at += item.d.length;
    items_.push_back(item);
  }
}

// A target inside an instruction turns it into bytes, so that the label can
// stand there. True when any instruction was split; the labels are the
// targets found.
bool Disassembler::SplitAtTargets() {
  bool changed = false;
  std::set<size_t> targets;
  for (const Item& item : items_)
    if (!item.data) CollectTargets(image_, item.d, targets);
  std::vector<Item> split;
  for (const Item& item : items_) {
    auto inside = targets.upper_bound(item.d.offset);
    if (!item.data && inside != targets.end() && *inside < item.d.offset + item.d.length) {
      for (size_t i = 0; i < item.d.length; ++i) {
        Item byte{true, {}};
        byte.d.offset = item.d.offset + i;
        byte.d.length = 1;
        split.push_back(byte);
      }
      changed = true;
    } else {
      split.push_back(item);
    }
  }
  items_.swap(split);
  labels_.clear();
  for (size_t t : targets)
    if (t >= 1 && t <= image_.size()) labels_.insert(t);
  return changed;
}

// A loop in its block form when it has that shape, a Menu with its items,
// any other instruction on one line.
void Disassembler::PrintInstruction(size_t index) {
  const Decoded& d = items_[index].d;
  Block block{};
  if (HasBody(*d.row) && OpensBlock(index, blocks_, block)) {
    Line(Instruction(d, true));
    blocks_.push_back(block);
  } else if (d.row->code == kMenu) {
    Line(Instruction(d, true));
    for (const MenuEntry& entry : d.items) {
      std::string line = "  " + QuotedText(entry.label) + " " + Address(entry.target);
      if (entry.reserved != 0) line += " " + std::to_string(entry.reserved);
      Line(line);
    }
    Line("EndMenu");
  } else {
    Line(Instruction(d, false));
  }
}

void Disassembler::Print() {
  out_ = "option " + std::to_string(image_[0]) + "\n";
  for (size_t i = 0; i < items_.size(); ++i) {
    const Item& item = items_[i];
    size_t offset = item.d.offset;
    bool closes = !blocks_.empty() && blocks_.back().closer == offset;
    if (labels_.count(offset) || closes || !item.data || inRun_ == 16) FlushBytes();
    Labels(offset);
    if (closes) {
      const char* end = blocks_.back().end;
      blocks_.pop_back();
      Line(end);
    } else if (item.data) {
      bytes_ += " " + std::to_string(image_[offset]);
      ++inRun_;
    } else {
      PrintInstruction(i);
    }
  }
  FlushBytes();
  Labels(image_.size());
}

std::string Disassembler::Source() {
  if (image_.empty()) return "";
  DecodeItems();
  while (SplitAtTargets()) {
  }
  itemAt_.assign(image_.size() + 1, SIZE_MAX);
  for (size_t i = 0; i < items_.size(); ++i) itemAt_[items_[i].d.offset] = i;
  Print();
  return out_;
}

// The instruction at `offset` alone, its targets as numbers; a byte that is
// no instruction (or whose operands run past the image) as `byte`.
std::string Disassembler::One(size_t offset) const {
  Decoded d;
  if (!Decode(image_, offset, image_.size(), d)) return "byte " + Hex(image_[offset], 2);
  std::string line = Instruction(d, false);
  if (!d.items.empty()) line += " (" + std::to_string(d.items.size()) + " items)";
  return line;
}

}  // namespace

std::string Disassemble(const std::vector<uint8_t>& image) {
  return Disassembler(image).Source();
}

std::string DisassembleInstruction(const std::vector<uint8_t>& image, size_t offset) {
  if (offset >= image.size()) return "";
  return Disassembler(image).One(offset);
}

// The disassembler: any image into source that reassembles to the same
// bytes. Instructions are decoded through kInstructions; bytes that decode to
// no instruction, operands that would run past the end, and instructions that
// a jump lands inside of come out as `byte` lines. Loops take their block form
// only when the image holds exactly the shape the assembler lays down.
#include <cstdio>
#include <set>

#include "platform/code_page.h"
#include "platform/dos_layout.h"
#include "runtime/encoding.h"
#include "tools/assembler.h"

namespace {

constexpr size_t kMaxMenuItems = 21;  // what the assembler accepts

struct Field {
  Operand kind;
  const OperandSpec* spec;
  uint32_t value;             // Byte, Letter, Word, Address, Switch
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

// Reads the instruction at `at`, which must end by `end`. False when the byte
// is no instruction or an operand would run past `end`.
bool Decode(const std::vector<uint8_t>& image, size_t at, size_t end, Decoded& out) {
  out = Decoded{};
  if (at >= end) return false;
  out.offset = at;
  out.opcode = image[at];
  out.row = DecodeOpcode(out.opcode);
  if (out.row == nullptr) return false;
  size_t pc = at + 1;
  auto byte = [&](uint32_t& value) {
    if (pc >= end) return false;
    value = image[pc++];
    return true;
  };
  auto word = [&](uint32_t& value) {
    if (pc + 2 > end) return false;
    value = LoadWord(&image[pc]);
    pc += 2;
    return true;
  };
  auto text = [&](std::vector<uint8_t>& bytes) {
    if (pc >= end) return false;
    size_t length = image[pc];
    if (pc + 1 + length > end) return false;
    bytes.assign(image.begin() + static_cast<long>(pc + 1),
                 image.begin() + static_cast<long>(pc + 1 + length));
    pc += 1 + length;
    return true;
  };
  static const OperandSpec kConditionText{Operand::Text, 127, "condition text"};
  static const OperandSpec kLevel{Operand::Byte, 0, "error level"};
  bool complete = false;
  for (const OperandSpec& spec : out.row->operands) {
    if (complete) break;
    Field field{spec.kind, &spec, 0, {}};
    switch (spec.kind) {
      case Operand::None:
      case Operand::Body: complete = true; continue;
      case Operand::Byte:
      case Operand::Letter:
      case Operand::Switch:
        if (!byte(field.value)) return false;
        complete = spec.kind == Operand::Switch && field.value == 0;
        break;
      case Operand::Word:
      case Operand::Address:
        if (!word(field.value)) return false;
        break;
      case Operand::Text:
      case Operand::RawText:
        if (!text(field.text)) return false;
        break;
      case Operand::Condition: {
        IfForm form = IfFormOf(out.opcode);
        if (form == IfForm::ErrorLevel) {
          Field level{Operand::Byte, &kLevel, 0, {}};
          if (!byte(level.value)) return false;
          out.fields.push_back(level);
        } else {
          for (int i = 0; i < (form == IfForm::Compare ? 2 : 1); ++i) {
            Field t{Operand::Text, &kConditionText, 0, {}};
            if (!text(t.text)) return false;
            out.fields.push_back(t);
          }
        }
        continue;
      }
      case Operand::Guarded: {
        uint32_t length = 0;
        if (!byte(length) || pc + length > end) return false;
        out.guardedAt = pc;
        out.guardedLength = length;
        pc += length;
        continue;
      }
      case Operand::MenuItems: {
        uint32_t count = 0;
        for (const Field& f : out.fields)
          if (std::string(f.spec->role) == "item count") count = f.value;
        if (count > kMaxMenuItems) return false;
        for (uint32_t i = 0; i < count; ++i) {
          MenuEntry entry{};
          uint32_t reserved = 0, target = 0;
          if (!byte(reserved) || !text(entry.label) || !word(target)) return false;
          entry.reserved = static_cast<uint8_t>(reserved);
          entry.target = static_cast<uint16_t>(target);
          out.items.push_back(entry);
        }
        continue;
      }
    }
    out.fields.push_back(field);
  }
  out.length = pc - at;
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
  std::string Run();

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
  std::string Instruction(const Decoded& d, bool structured) const;
  std::string Operand(const Field& f) const;
  bool OpensBlock(size_t index, const std::vector<Block>& open, Block& block) const;
  void Line(const std::string& text) {
    out_ += std::string(4 + 2 * blocks_.size(), ' ') + text + "\n";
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

// One instruction on one line; `structured` drops the words and addresses a
// block lays down itself, and a Menu's item count.
std::string Disassembler::Instruction(const Decoded& d, bool structured) const {
  std::string line = d.row->name;
  // The byte the assembler lays down for the name: the first row that has it.
  uint8_t usual = d.row->rule == ByteRule::ExactRun ? kRunByte : d.row->code;
  for (const ::Instruction& row : kInstructions) {
    if (row.name != nullptr && std::string(row.name) == d.row->name) {
      if (row.rule != ByteRule::ExactRun) usual = row.code;
      break;
    }
  }
  if (d.row->code == kIf) {
    IfForm form = IfFormOf(d.opcode);
    bool negate = (d.opcode & kIfNegate) != 0;
    usual = static_cast<uint8_t>(kIf | (negate ? kIfNegate : 0) |
                                 (form == IfForm::ErrorLevel ? kIfErrorLevel : 0) |
                                 (form == IfForm::Exists ? kIfExists : 0));
    if (d.opcode != usual) line += "[" + Hex(d.opcode, 2) + "]";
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
  if (d.row->rule == ByteRule::ExactRun && d.opcode == (kRunByte | kRunInterpreter)) {
    line += " shell";
  } else if (d.opcode != usual) {
    line += "[" + Hex(d.opcode, 2) + "]";
  }
  for (const Field& f : d.fields) {
    if (structured && (f.kind == Operand::Word || f.kind == Operand::Address)) continue;
    if (d.row->code == kMenu && std::string(f.spec->role) == "item count") continue;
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
  size_t closerLength = d.row->code == kForFiles ? 1 : 3;
  size_t bodyStart = d.offset + d.length;
  if (exit < bodyStart + closerLength) return false;
  size_t closer = exit - closerLength;
  if (!open.empty() && exit > open.back().closer) return false;
  if (closer >= itemAt_.size() || itemAt_[closer] == SIZE_MAX) return false;
  const Item& last = items_[itemAt_[closer]];
  if (last.data || last.d.length != closerLength) return false;
  if (d.row->code == kForFiles) {
    if (last.d.opcode != kReturn) return false;
    block = {closer, "EndFor"};
  } else {
    if (last.d.opcode != kJump || last.d.fields[0].value != d.offset) return false;
    block = {closer, "EndCount"};
  }
  return true;
}

std::string Disassembler::Run() {
  if (image_.empty()) return "";
  size_t size = image_.size();

  // Decode from offset 1 on, one instruction or one data byte at a time.
  for (size_t at = 1; at < size;) {
    Item item{true, {}};
    if (Decode(image_, at, size, item.d)) {
      item.data = false;
    } else {
      item.d.offset = at;
      item.d.length = 1;
    }
    at += item.d.length;
    items_.push_back(item);
  }

  // A target inside an instruction turns it into bytes, so that the label
  // can stand there; repeat until every target is an item's start.
  for (bool changed = true; changed;) {
    changed = false;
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
      if (t >= 1 && t <= size) labels_.insert(t);
  }
  itemAt_.assign(size + 1, SIZE_MAX);
  for (size_t i = 0; i < items_.size(); ++i) itemAt_[items_[i].d.offset] = i;

  out_ = "option " + std::to_string(image_[0]) + "\n";
  std::string bytes;  // a run of data bytes on one line
  auto flush = [&]() {
    if (!bytes.empty()) Line("byte" + bytes);
    bytes.clear();
  };
  int inRun = 0;
  for (size_t i = 0; i < items_.size(); ++i) {
    const Item& item = items_[i];
    size_t offset = item.d.offset;
    if (labels_.count(offset) || (!blocks_.empty() && blocks_.back().closer == offset) ||
        !item.data || inRun == 16) {
      flush();
      inRun = 0;
    }
    if (!blocks_.empty() && blocks_.back().closer == offset) {
      Labels(offset);
      const char* end = blocks_.back().end;
      blocks_.pop_back();
      Line(end);
      continue;
    }
    Labels(offset);
    if (item.data) {
      bytes += " " + std::to_string(image_[offset]);
      ++inRun;
      continue;
    }
    const Decoded& d = item.d;
    Block block{};
    bool loop = d.row->code == kForFiles || d.row->code == kCount;
    if (loop && OpensBlock(i, blocks_, block)) {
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
  flush();
  Labels(size);
  return out_;
}

}  // namespace

std::string Disassemble(const std::vector<uint8_t>& image) {
  return Disassembler(image).Run();
}

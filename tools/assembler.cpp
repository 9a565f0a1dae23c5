// The assembler: .bsa source, one statement a line, into an image. Every
// instruction's operand layout comes from kInstructions and the functions of
// runtime/encoding.h, its name and roles from kInstructionNames; the only
// syntax of its own is the If condition, Run's "shell", the Clock switch words
// and the three structured forms (ForFiles, Count and Menu blocks).
#include "tools/assembler.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>

#include "platform/code_page.h"
#include "platform/dos_layout.h"
#include "runtime/encoding.h"
#include "runtime/number_text.h"
#include "tools/instruction_names.h"
#include "tools/lower_case.h"
#include "tools/nearest_name.h"

namespace {

// Addresses are 16-bit words, so the last byte an image can hold lies at offset 65535.
constexpr size_t kImageLimit = 65536;
// Each guarded If calls Instruction and IfInstruction again; this bound keeps a long line of Ifs
// from using up the stack. Depths 0 to 63 pass.
constexpr int kMaxIfNesting = 64;

enum class TokenKind { Name, Number, String, Equals, Colon, Open, Close };

// Tokenize makes these afresh for each line. Only a Number fills `number` and only a String fills
// `bytes`; a String leaves `text` empty, which LineEnds allows for in its message.
struct Token {
  TokenKind kind;
  int column;
  std::string text;            // a name as written
  int endColumn = 0;           // of the last character            // a name as written
  uint32_t number = 0;         // a number's value
  std::vector<uint8_t> bytes;  // a string's code-page bytes
};

Token MakeToken(TokenKind kind, int column, std::string text) {
  Token token;
  token.kind = kind;
  token.column = column;
  token.text = std::move(text);
  return token;
}

// Digits are left out, so the first character alone tells a name from a number.
bool IsNameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '.';
}
bool IsNameChar(char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9');
}

// Callers take a negative result to mean that the character is no hex digit.
int HexDigit(char c) {
  return HexDigitValue(static_cast<uint8_t>(c));
}

// A block whose closing line has not come yet. Places in the image are kept as offsets, not
// pointers, because the image vector moves its bytes as it grows.
struct OpenBlock {
  // The order matters: the values index kOpeners and kClosers in CloseBlock and kNames in
  // AssembleSource.
  enum Kind { ForFiles, Count, Menu } kind;
  int line, column;
  size_t exitOffset;                        // ForFiles, Count: the exit address word to patch
  size_t countOpcode;                       // Count: where the Jump back goes
  size_t itemCountAt;                       // Menu: the item-count byte to patch
  size_t items = 0;                         // Menu: items so far
  // `column_` is the box's screen column; `column` above is the place in the source line.
  uint8_t column_ = 0, row = 0, width = 0;  // Menu: the box, for the fit warning
  bool failed = false;  // an error was reported in it: the rest of it reports nothing
};

// A word that was written as 0 because it names a label. AssembleSource fills it in after the last
// line, when labels further down are known too.
struct Fixup {
  size_t offset;
  std::string name;  // as written
  int line, column;
};

// The offset is wider than an address, so a label that lands past 65535 can be recorded and
// reported when something uses it.
struct LabelDefinition {
  size_t offset;
  int line;
  std::string name;  // as written first
};

// Assembles in one pass: each line becomes tokens, Statement turns them into bytes at the image's
// end, and whatever is not known yet is written as 0 and patched later. Block addresses and item
// counts are patched by CloseBlock, label words at the end of AssembleSource. The functions that
// return bool give false only after an error has gone through Error, so callers just pass the
// false on.
class Assembler {
 public:
  Assembler(const std::string& fileName, std::vector<uint8_t>& image,
            std::vector<std::string>& messages)
      : fileName_(fileName), image_(image), messages_(messages) {}

  bool AssembleSource(const std::string& source);

 private:
  // Messages.
  // After the first error in a block, the rest of the block is still
  // assembled (so its closer matches) but reports nothing: what follows an
  // error there is mostly its consequence.
  bool Error(int column, const std::string& what) {
    // Report must come before the block is marked as failed, since it drops every message while a
    // failed block is open; the other way round, the block's first error would be lost.
    Report(line_, column, what);
    failed_ = true;
    lineFailed_ = true;
    if (!blocks_.empty()) blocks_.back().failed = true;
    return false;
  }
  void Warning(int column, const std::string& what) { Report(line_, column, "warning: " + what); }
  // All open blocks are looked at, not just the innermost, so an error in an outer loop also
  // silences the blocks nested in it.
  void Report(int line, int column, const std::string& what) {
    for (const OpenBlock& open : blocks_)
      if (open.failed) return;
    messages_.push_back(fileName_ + ":" + std::to_string(line) + ":" + std::to_string(column) +
                        ": " + what);
  }
  void FailedLine(const std::string& text);

  bool Tokenize(const std::string& text);
  bool TokenAt(const std::string& text, size_t& i);
  bool ReadString(const std::string& text, size_t& i, int column, Token& token);
  int ColumnAt(const std::string& text, size_t i) const;

  void Statement();
  bool Label(size_t& at, bool inMenu);
  void CloserLine(const std::string& keyword, size_t at);
  void OptionLine(size_t at);
  void LastStatement(bool mayRunOff, int column);
  bool Instruction(size_t& at, int ifDepth, bool guarded);
  bool UnknownInstruction(const Token& name);
  bool OpcodeByte(size_t& at, int column, const ::Instruction*& row, uint8_t& opcodeByte,
                  bool& overridden);
  bool ShellWord(size_t& at, bool overridden, uint8_t& opcodeByte);
  bool BlockForm(const ::Instruction& row, size_t at, int column, bool guarded, bool& block);
  bool Operands(const ::Instruction& row, size_t& at, bool block, OpenBlock& open);
  bool PutOperand(const ::Instruction& row, int index, size_t& at, bool block, OpenBlock& open,
                  bool& complete);
  bool SwitchOperand(size_t& at, const char* role);
  bool IfInstruction(size_t& at, int column, int ifDepth, bool overridden, uint8_t opcodeByte);
  bool Condition(size_t& at, IfForm form);
  bool MenuItem();
  bool CloseBlock(OpenBlock::Kind kind, int column);
  bool Data(const std::string& keyword, size_t& at, bool guarded);

  // Operands, each one token at `at`.
  bool Need(size_t at, const char* what);
  // Like the other operand functions, it moves `at` past its token only on success; on an error
  // `at` still points at the token that was refused.
  bool NumberOperand(size_t& at, uint32_t limit, const char* what, uint32_t& value);
  bool ByteOperand(size_t& at, const char* what);
  bool LetterOperand(size_t& at);
  bool WordOperand(size_t& at, const char* what);
  bool TextOperand(size_t& at, const OperandLayout& layout, const char* role, bool expanded = true);
  void VanishingPercent(const Token& text);
  void OperandWarnings(const ::Instruction& row, size_t first, size_t opcodeAt);
  bool LineEnds(size_t at);

  // No size check is made here; AssembleSource compares the image with its limit after each line.
  void Put(uint8_t b) { image_.push_back(b); }
  void PutWord(uint16_t w) {
    image_.resize(image_.size() + 2);
    StoreWord(&image_[image_.size() - 2], w);
  }
  // The value is cut to 16 bits without a word, so callers first make sure that it is at most
  // 0xFFFF. Both bytes must already be in the image.
  void Patch(size_t offset, size_t value) {
    StoreWord(&image_[offset], static_cast<uint16_t>(value));
  }
  // Gives the offset of the next byte to be written. An image of exactly 65,536 bytes is within
  // the limit, yet the address after it no longer fits a word and is an error here.
  bool Here(size_t& offset, int column) {
    offset = image_.size();
    if (offset > 0xFFFF) return Error(column, "this address lies past offset 65535");
    return true;
  }

  // Held by reference, like the image and the messages, so the caller's objects must outlive the
  // Assembler.
  const std::string& fileName_;
  std::vector<uint8_t>& image_;
  std::vector<std::string>& messages_;
  // Once set it stays set, and it decides the result of the whole run; lineFailed_ is its
  // counterpart for one line.
  bool failed_ = false;
  bool optionSet_ = false;
  bool sizeReported_ = false;
  bool lineFailed_ = false;
  bool mayRunOff_ = false;  // the last instruction can go on past the image's end
  int lastLine_ = 0, lastColumn_ = 0;
  // ColumnAt's place: the line it counted in, how far, and the column there.
  mutable const std::string* countedText_ = nullptr;
  mutable size_t countedTo_ = 0;
  mutable int countedColumn_ = 1;
  // Raised before a line is read, so messages count lines from 1.
  int line_ = 0;
  std::vector<Token> tokens_;
  std::vector<OpenBlock> blocks_;
  std::vector<Fixup> fixups_;
  std::map<std::string, LabelDefinition> labels_;  // by lower-case name
};

// Columns count characters, not bytes. The count goes on from the last
// question asked of the line Tokenize works on, so a line is scanned once, not once for
// every token on it.
int Assembler::ColumnAt(const std::string& text, size_t i) const {
  // A position before the counted one cannot be reached by going on, so the count starts again
  // from column 1.
  if (countedText_ != &text || i < countedTo_) {
    countedText_ = &text;
    countedTo_ = 0;
    countedColumn_ = 1;
  }
  // UTF-8 continuation bytes have the form 10xxxxxx and add no column. In "é;" the semicolon is at
  // byte 2 but in column 2, since the two bytes of é count once.
  for (; countedTo_ < i && countedTo_ < text.size(); ++countedTo_)
    if ((static_cast<uint8_t>(text[countedTo_]) & 0xC0) != 0x80) ++countedColumn_;
  return countedColumn_;
}

// Expects `i` at the opening quote and leaves it just after the closing one. The bytes collected
// are those of the image: escapes are resolved and characters are converted to code page 865.
bool Assembler::ReadString(const std::string& text, size_t& i, int column, Token& token) {
  token.kind = TokenKind::String;
  token.column = column;
  ++i;  // the opening quote
  while (true) {
    if (i >= text.size()) return Error(column, "the text has no closing quote");
    char c = text[i];
    if (c == '"') {
      ++i;
      return true;
    }
    if (c == '\\') {
      int escapeColumn = ColumnAt(text, i);
      // A backslash at the end of the line has no character after it; the zero matches none of the
      // known escapes and so leads to the error.
      char e = i + 1 < text.size() ? text[i + 1] : '\0';
      if (e == '\\' || e == '"') {
        token.bytes.push_back(static_cast<uint8_t>(e));
        i += 2;
      } else if (e == 'e') {
        token.bytes.push_back(0x1B);
        i += 2;
      } else if (e == 'x' && i + 3 < text.size() && HexDigit(text[i + 2]) >= 0 &&
                 HexDigit(text[i + 3]) >= 0) {
        // Exactly two digits are taken: "\x41B" gives 4 * 16 + 1 = 65 and then an ordinary B.
        token.bytes.push_back(
            static_cast<uint8_t>(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3])));
        i += 4;
      } else {
        return Error(escapeColumn, "unknown escape '\\" + std::string(1, e) +
                                       "'; a text knows \\\\, \\\", \\e and \\xNN (write a "
                                       "backslash as \\\\)");
      }
      continue;
    }
    // One source character may take several UTF-8 bytes but yields one image byte: ø is read as
    // two bytes and stored as 0x9B. Lengths checked later are therefore lengths in the image.
    uint32_t codePoint = 0;
    size_t size = DecodeUtf8(text.data() + i, text.size() - i, codePoint);
    if (size == 0) return Error(ColumnAt(text, i), "the source is not valid UTF-8 here");
    uint8_t byte = 0;
    if (!UnicodeToCodePage(CodePage::Cp865, codePoint, byte)) {
      char name[16];
      std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoint));
      return Error(ColumnAt(text, i), std::string("code page 865 has no character ") + name +
                                          " (\"" + text.substr(i, size) + "\")");
    }
    token.bytes.push_back(byte);
    i += size;
  }
}

// Splits one line into tokens_, replacing those of the line before. After an error tokens_ holds
// only the tokens before it, and the caller does not run Statement on them.
bool Assembler::Tokenize(const std::string& text) {
  tokens_.clear();
  countedText_ = nullptr;  // a new line, perhaps at the old one's address
  size_t i = 0;
  while (i < text.size()) {
    // TokenAt may skip a blank or a comment without adding a token; comparing the counts keeps the
    // end column of the previous token from being overwritten.
    size_t before = tokens_.size();
    if (!TokenAt(text, i)) return false;
    // ColumnAt gives the column after the token, so one is taken off: "End" at the start of a line
    // ends in column 3.
    if (tokens_.size() > before) tokens_.back().endColumn = ColumnAt(text, i) - 1;
  }
  return true;
}

// Takes one step at `i`: a single separator, the comment up to the line's end, or one whole token.
bool Assembler::TokenAt(const std::string& text, size_t& i) {
  {
    char c = text[i];
    int column = ColumnAt(text, i);
    // A comma counts as a blank, so operands may be separated by either. The '\r' is skipped so
    // that lines ending in CR LF read the same as those ending in LF.
    if (c == ' ' || c == '\t' || c == ',' || c == '\r') {
      ++i;
    } else if (c == ';') {
      // A semicolon inside quotes never gets here, because ReadString has already consumed the
      // whole text.
      i = text.size();
    } else if (c == '"') {
      Token token;
      if (!ReadString(text, i, column, token)) return false;
      tokens_.push_back(std::move(token));
    } else if (IsNameStart(c)) {
      size_t start = i;
      while (i < text.size() && IsNameChar(text[i])) ++i;
      tokens_.push_back(MakeToken(TokenKind::Name, column, text.substr(start, i - start)));
    } else if ((c >= '0' && c <= '9') || c == '$') {
      size_t start = i;
      uint64_t value = 0;
      bool hex = false;
      // Both "$1F" and "0x1F" are hexadecimal; a leading 0 alone changes nothing, so "010" is ten.
      if (c == '$') {
        hex = true;
        ++i;
      } else if (c == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
      }
      size_t digits = i;
      // The loop runs over name characters, not just digits, so "12ab" is refused as a bad number
      // instead of being split into a number and a name.
      while (i < text.size() && IsNameChar(text[i])) {
        int d = hex ? HexDigit(text[i]) : DecimalDigitValue(static_cast<uint8_t>(text[i]));
        if (d < 0)
          return Error(column, "'" + text.substr(start, i + 1 - start) + "...' is not a number");
        // The value was at most 0xFFFFFFFF before this digit, so the product and the sum fit 64
        // bits and the test after them sees the true value.
        value = value * (hex ? 16 : 10) + static_cast<uint64_t>(d);
        if (value > 0xFFFFFFFFu) return Error(column, "the number is too large");
        ++i;
      }
      // Reached by a bare "$" or "0x".
      if (i == digits) return Error(column, "a hexadecimal number needs digits");
      Token token = MakeToken(TokenKind::Number, column, text.substr(start, i - start));
      token.number = static_cast<uint32_t>(value);
      tokens_.push_back(std::move(token));
    } else if (c == '=' && i + 1 < text.size() && text[i + 1] == '=') {
      // A single '=' has no meaning outside a text and falls through to the unexpected character
      // below.
      tokens_.push_back(MakeToken(TokenKind::Equals, column, "=="));
      i += 2;
    } else if (c == ':') {
      tokens_.push_back(MakeToken(TokenKind::Colon, column, ":"));
      ++i;
    } else if (c == '[') {
      tokens_.push_back(MakeToken(TokenKind::Open, column, "["));
      ++i;
    } else if (c == ']') {
      tokens_.push_back(MakeToken(TokenKind::Close, column, "]"));
      ++i;
    } else {
      // The character is decoded so that the message shows all its bytes; when they are not valid
      // UTF-8, one byte is shown.
      uint32_t codePoint = 0;
      size_t size = DecodeUtf8(text.data() + i, text.size() - i, codePoint);
      return Error(column, "unexpected character '" + text.substr(i, size == 0 ? 1 : size) + "'");
    }
  }
  return true;
}

// Tells whether a token is left at `at`, and must come before tokens_[at] is read. The error
// points just behind the last token, where the operand should have stood.
bool Assembler::Need(size_t at, const char* what) {
  if (at < tokens_.size()) return true;
  int column = tokens_.empty() ? 1 : tokens_.back().endColumn + 1;
  return Error(column, std::string("missing operand: ") + what);
}

// Called once the operands are read, so that extra ones are reported and not silently dropped.
bool Assembler::LineEnds(size_t at) {
  if (at >= tokens_.size()) return true;
  return Error(
      tokens_[at].column,
      "too many operands; '" +
          (tokens_[at].kind == TokenKind::String ? std::string("\"...\"") : tokens_[at].text) +
          "' is one too many");
}

bool Assembler::NumberOperand(size_t& at, uint32_t limit, const char* what, uint32_t& value) {
  if (!Need(at, what)) return false;
  const Token& t = tokens_[at];
  if (t.kind != TokenKind::Number)
    return Error(t.column, std::string("expected a number (") + what + ")");
  // The limit itself is allowed: 255 for a byte, 0xFFFF for a word.
  if (t.number > limit)
    return Error(t.column, std::string("the ") + what + " must be 0 to " + std::to_string(limit));
  value = t.number;
  ++at;
  return true;
}

bool Assembler::ByteOperand(size_t& at, const char* what) {
  uint32_t value = 0;
  if (!NumberOperand(at, 255, what, value)) return false;
  Put(static_cast<uint8_t>(value));
  return true;
}

// The letter goes into the image in the case in which it was written. A number is accepted too, so
// any byte from 0 to 255 can stand in this place.
bool Assembler::LetterOperand(size_t& at) {
  if (!Need(at, "letter")) return false;
  const Token& t = tokens_[at];
  // '_' and '.' are names of one character to the tokenizer but are not letters.
  if (t.kind == TokenKind::Name && t.text.size() == 1 && t.text[0] != '_' && t.text[0] != '.') {
    Put(static_cast<uint8_t>(t.text[0]));
    ++at;
    return true;
  }
  if (t.kind == TokenKind::Number) return ByteOperand(at, "letter");
  return Error(t.column, "expected a letter variable, A to Z");
}

bool Assembler::WordOperand(size_t& at, const char* what) {
  if (!Need(at, what)) return false;
  const Token& t = tokens_[at];
  if (t.kind == TokenKind::Name) {
    // The fixup is recorded before PutWord, while the image's size is still the offset of the
    // word. Labels defined further up take this path too, so there is only one place where labels
    // are resolved.
    fixups_.push_back({image_.size(), t.text, line_, t.column});
    PutWord(0);
    ++at;
    return true;
  }
  if (t.kind != TokenKind::Number)
    return Error(t.column, std::string("expected a label or a number (") + what + ")");
  uint32_t value = 0;
  if (!NumberOperand(at, 0xFFFF, what, value)) return false;
  PutWord(static_cast<uint16_t>(value));
  return true;
}

// Writes a length byte and then the text. With `expanded` false the check for vanishing percent
// signs is left out.
bool Assembler::TextOperand(size_t& at, const OperandLayout& layout, const char* role,
                            bool expanded) {
  if (!Need(at, role)) return false;
  const Token& t = tokens_[at];
  if (t.kind != TokenKind::String)
    return Error(t.column, std::string("expected a text in double quotes (") + role + ")");
  size_t length = t.bytes.size();
  // The length must fit its single byte, so this is an error; exceeding the layout's capacity
  // below only draws a warning.
  if (length > 255)
    return Error(t.column,
                 "a text holds at most 255 bytes; this one has " + std::to_string(length));
  // A capacity of 0 means that the layout sets no limit of its own. The text goes into the image
  // uncut in either case.
  if (layout.capacity != 0 && length > layout.capacity)
    Warning(t.column, "the text has " + std::to_string(length) + " characters; the " + role +
                          " keeps only the first " + std::to_string(layout.capacity));
  if (expanded) VanishingPercent(t);
  Put(static_cast<uint8_t>(length));
  image_.insert(image_.end(), t.bytes.begin(), t.bytes.end());
  ++at;
  return true;
}

// Every '%' of an expanded text starts a reference. One that starts no
// reference the way expansion reads it (%D, %%X, %NAME%) is removed with
// nothing in its place: an environment reference without a closing '%', or a
// "%%" that ends the text.
void Assembler::VanishingPercent(const Token& text) {
  // The scan steps over references as expansion would: two bytes for "%1", three for "%%A", and up
  // to the closing '%' for a name. "50% off" is warned about, but "50% of 20%" is not, because "
  // of 20" counts as a name between two percent signs. One warning a text is enough, so the scan
  // ends there.
  const std::vector<uint8_t>& b = text.bytes;
  for (size_t i = 0; i < b.size();) {
    if (b[i] != '%') {
      ++i;
    } else if (i + 1 < b.size() && b[i + 1] >= '0' && b[i + 1] <= '9') {
      i += 2;
    } else if (i + 1 < b.size() && b[i + 1] == '%') {
      if (i + 2 >= b.size()) {
        Warning(text.column,
                "the \"%%\" that ends this text names no letter variable and "
                "vanishes; a text cannot hold a literal '%'");
        return;
      }
      i += 3;
    } else {
      // The search starts after the current '%', which would otherwise be found as its own closing
      // sign.
      auto closing = std::find(b.begin() + static_cast<std::ptrdiff_t>(i) + 1, b.end(), '%');
      if (closing == b.end()) {
        Warning(text.column,
                "a '%' in this text starts no reference and has no closing '%', "
                "so it vanishes; a text cannot hold a literal '%'");
        return;
      }
      i = static_cast<size_t>(closing - b.begin()) + 1;
    }
  }
}

// Operands that assemble but cannot work as written: a colour that Color
// cuts, a cursor place off the 80x25 screen.
void Assembler::OperandWarnings(const ::Instruction& row, size_t first, size_t opcodeAt) {
  // The values are read back from the image, the two bytes after the opcode, so they are the same
  // however the operands were written. `first` is the token index of the first operand and serves
  // only to place the warning.
  if (row.code != kColor && row.code != kLocate && row.code != kShowDate) return;
  if (image_.size() < opcodeAt + 3) return;
  uint8_t a = image_[opcodeAt + 1], b = image_[opcodeAt + 2];
  if (row.code == kColor) {
    // Values of 16 to 31 are the regular blinking form and pass; 35 is reported as cut to 35 & 15
    // = 3.
    if (a > 31)
      Warning(tokens_[first].column,
              "foreground " + std::to_string(a) + " is cut to " + std::to_string(a & 0x0F) +
                  ", blinking; a foreground is 0 to 15, or 16 to 31 for the blinking form");
    // Only the low three bits count: background 9 becomes 1.
    if (b > 7)
      Warning(tokens_[first + 1].column, "background " + std::to_string(b) + " is cut to " +
                                             std::to_string(b & 7) + "; a background is 0 to 7");
  } else if (row.code == kLocate || row.code == kShowDate) {
    // Screen places count from 1, so 0 is outside as well.
    if (a < 1 || a > 80 || b < 1 || b > 25)
      Warning(tokens_[first].column, "column " + std::to_string(a) + ", row " + std::to_string(b) +
                                         " lies outside an 80x25 screen, " + "where " +
                                         NameOf(row) + " leaves the cursor as it is");
  }
}

std::string HexByte(uint32_t b) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(b));
  return text;
}

// One statement: an instruction (with an optional opcode byte in brackets),
// a data directive, or, in guarded position, either of those on the rest of
// an If's line.
bool Assembler::Instruction(size_t& at, int ifDepth, bool guarded) {
  // The caller must have made sure that a token exists at `at`. Statement calls this for a whole
  // line, IfInstruction for the rest of one with `guarded` set.
  const Token& nameToken = tokens_[at];
  if (nameToken.kind != TokenKind::Name)
    return Error(nameToken.column, "expected an instruction name");
  std::string keyword = Lower(nameToken.text);
  int column = nameToken.column;
  // Data gets `at` behind the keyword and looks one token back for the column of its message.
  if (keyword == "byte" || keyword == "word" || keyword == "text")
    return Data(keyword, ++at, guarded);
  const ::Instruction* row = InstructionNamed(nameToken.text);
  if (row == nullptr) return UnknownInstruction(nameToken);
  ++at;
  uint8_t opcodeByte = row->usual;
  bool overridden = false;
  // This may replace `row` by another row of the same name, so it has to come before anything that
  // reads the row's operands.
  if (!OpcodeByte(at, column, row, opcodeByte, overridden)) return false;
  if (row->code == kIf) return IfInstruction(at, column, ifDepth, overridden, opcodeByte);
  if (row->rule == ByteRule::ExactRun && !ShellWord(at, overridden, opcodeByte)) return false;
  bool block = false;
  if (!BlockForm(*row, at, column, guarded, block)) return false;

  // The place of the opcode byte. For a Count block it is also where the Jump laid down at
  // EndCount goes back to.
  size_t start = image_.size();
  Put(opcodeByte);
  OpenBlock open{};
  open.line = line_;
  open.column = column;
  open.countOpcode = start;
  size_t first = at;
  if (!Operands(*row, at, block, open) || !LineEnds(at)) return false;
  OperandWarnings(*row, first, start);
  if (block) {
    open.kind = row->code == kForFiles ? OpenBlock::ForFiles
                : row->code == kCount  ? OpenBlock::Count
                                       : OpenBlock::Menu;
    // The block is opened only after its line has assembled without an error. If the line fails,
    // FailedLine opens a block in its place that is already marked as failed.
    blocks_.push_back(open);
  }
  return true;
}

// Block closers and option are known words that Statement handles, so they get here only when
// something stands before them, such as an If; they get their own message.
bool Assembler::UnknownInstruction(const Token& name) {
  std::string keyword = Lower(name.text);
  if (keyword == "endfor" || keyword == "endcount" || keyword == "endmenu" || keyword == "option")
    return Error(name.column, "'" + name.text + "' must stand on a line of its own");
  std::vector<std::string> known = {"EndFor", "EndCount", "EndMenu", "option",
                                    "byte",   "word",     "text"};
  // Entries without a name are passed over, since a null pointer cannot become a string.
  for (const InstructionNames& names : kInstructionNames)
    if (names.name != nullptr) known.push_back(names.name);
  std::string nearest = NearestName(name.text, known);
  return Error(name.column, "unknown instruction '" + name.text + "'" +
                                (nearest.empty() ? "" : " (did you mean '" + nearest + "'?)"));
}

// An opcode byte in brackets after the name: it must select a row of that
// name, which then stands for the row named.
bool Assembler::OpcodeByte(size_t& at, int column, const ::Instruction*& row, uint8_t& opcodeByte,
                           bool& overridden) {
  if (at >= tokens_.size() || tokens_[at].kind != TokenKind::Open) return true;
  uint32_t value = 0;
  ++at;
  if (!NumberOperand(at, 255, "opcode byte", value)) return false;
  if (!Need(at, "]") || tokens_[at].kind != TokenKind::Close)
    return Error(at < tokens_.size() ? tokens_[at].column : column, "expected ']'");
  ++at;
  // Several bytes can decode to rows of one name. The byte is accepted if its row has the name
  // written, compared without regard to case.
  const ::Instruction* chosen = DecodeOpcode(static_cast<uint8_t>(value));
  if (chosen == nullptr || Lower(NameOf(*chosen)) != Lower(NameOf(*row)))
    return Error(column, "the opcode byte " + HexByte(value) + " is not " + NameOf(*row));
  // The operands that follow are read by the chosen row's layout, not by that of the usual byte.
  row = chosen;
  opcodeByte = static_cast<uint8_t>(value);
  overridden = true;
  return true;
}

// Run's "shell": the command goes through the command interpreter.
bool Assembler::ShellWord(size_t& at, bool overridden, uint8_t& opcodeByte) {
  // The word is optional; without it nothing changes and no token is used up.
  if (at >= tokens_.size() || tokens_[at].kind != TokenKind::Name ||
      Lower(tokens_[at].text) != "shell")
    return true;
  // A byte given in brackets is never altered: it must already contain the interpreter bit. Only
  // the usual byte gets the bit added.
  if (overridden && !(opcodeByte & kRunInterpreter))
    return Error(tokens_[at].column, "'shell' contradicts the opcode byte " + HexByte(opcodeByte));
  opcodeByte |= kRunInterpreter;
  ++at;
  return true;
}

// Whether the line opens a block: a row with a loop body has a structured
// form without its words and addresses (the block lays them down), and a
// Menu always takes its items from the lines that follow.
bool Assembler::BlockForm(const ::Instruction& row, size_t at, int column, bool guarded,
                          bool& block) {
  // Every operand is one token, so the tokens left on the line tell the two forms apart. For a
  // layout of one byte, two words and an address, `structured` is 1 and `all` is 4: one operand
  // opens a block, four are the full form and two are an error.
  size_t given = tokens_.size() - at;
  size_t all = 0, structured = 0;
  for (const OperandLayout& layout : row.operands) {
    if (layout.kind == Operand::None || layout.kind == Operand::Body) break;
    ++all;
    if (layout.kind != Operand::Word && layout.kind != Operand::Address) ++structured;
  }
  block = (HasBody(row) && given == structured && given != all) || row.code == kMenu;
  if (HasBody(row) && given != structured && given != all)
    return Error(column, std::string(NameOf(row)) + " takes " + std::to_string(structured) +
                             " operands (a block up to its End line) or " + std::to_string(all) +
                             " (every word given); this line has " + std::to_string(given));
  // An If stores the length of its guarded instruction as soon as that line is done, so the lines
  // of a block that came later could not be counted in it.
  if (block && guarded)
    return Error(column, std::string("a guarded ") + NameOf(row) + " cannot open a block; " +
                             (row.code == kMenu ? "guard a Goto to the Menu instead"
                                                : "give its words and exit address in full"));
  return true;
}

// The row's operands in order, up to its end, its body, or a Switch that
// turns the rest off. A Menu's box is kept for the warning at EndMenu.
bool Assembler::Operands(const ::Instruction& row, size_t& at, bool block, OpenBlock& open) {
  // Keeps where each operand begins in the image, because operands differ in length; the Menu's
  // box is read back from these places.
  size_t operandAt[kMaxOperands] = {};
  bool complete = false;
  for (int i = 0; i < kMaxOperands && !complete; ++i) {
    operandAt[i] = image_.size();
    if (!PutOperand(row, i, at, block, open, complete)) return false;
  }
  if (row.code == kMenu) {
    open.column_ = image_[operandAt[kMenuColumn]];
    open.row = image_[operandAt[kMenuRow]];
    open.width = image_[operandAt[kMenuWidth]];
  }
  return true;
}

// Writes one operand. The result only says whether an error occurred; that no further operand
// follows is told through `complete`.
bool Assembler::PutOperand(const ::Instruction& row, int index, size_t& at, bool block,
                           OpenBlock& open, bool& complete) {
  const OperandLayout& layout = row.operands[index];
  const char* role = RoleOf(row, index);
  switch (layout.kind) {
    case Operand::None:
    case Operand::Body: complete = true; return true;
    case Operand::Byte: return ByteOperand(at, role);
    // No token belongs to this operand, which is why the place is remembered and a 0 holds it.
    case Operand::ItemCount:  // the items that follow are counted at EndMenu
      open.itemCountAt = image_.size();
      Put(0);
      return true;
    case Operand::Letter: return LetterOperand(at);
    case Operand::Word:
    case Operand::Address:
      // In a block the words have no tokens either and are written as 0. The address among them is
      // the loop's exit, patched by CloseBlock.
      if (!block) return WordOperand(at, role);
      if (layout.kind == Operand::Address) open.exitOffset = image_.size();
      PutWord(0);
      return true;
    case Operand::Text:
    case Operand::RawText: return TextOperand(at, layout, role);
    case Operand::Switch:
      if (!SwitchOperand(at, role)) return false;
      // The byte just written is looked at, so "off" and the number 0 have the same effect; later
      // operands are neither read nor written.
      complete = image_.back() == 0;  // the clock goes off: nothing follows
      return true;
    case Operand::MenuItems: return true;  // the item lines that follow
    case Operand::Condition:
    case Operand::Guarded: return true;  // If only, assembled by IfInstruction
  }
  return true;
}

// The words give 1 and 0; a number is stored as it is, even when it is neither.
bool Assembler::SwitchOperand(size_t& at, const char* role) {
  if (!Need(at, role)) return false;
  const Token& t = tokens_[at];
  std::string word = t.kind == TokenKind::Name ? Lower(t.text) : "";
  if (word == "on" || word == "off") {
    Put(word == "on" ? 1 : 0);
    ++at;
    return true;
  }
  if (t.kind == TokenKind::Number) return ByteOperand(at, role);
  return Error(t.column, "expected on, off or a number (switch)");
}

// Layout: the opcode byte, the condition, a length byte, and the guarded instruction, which may
// itself be an If.
bool Assembler::IfInstruction(size_t& at, int column, int ifDepth, bool overridden,
                              uint8_t opcodeByte) {
  if (ifDepth >= kMaxIfNesting) return Error(column, "If is nested too deeply");
  bool negate = false;
  if (at < tokens_.size() && tokens_[at].kind == TokenKind::Name &&
      Lower(tokens_[at].text) == "not") {
    negate = true;
    ++at;
  }
  if (!Need(at, "condition")) return false;
  const Token& first = tokens_[at];
  std::string word = first.kind == TokenKind::Name ? Lower(first.text) : "";
  // Whatever is neither keyword is taken for a comparison; Condition then reports it if it is not
  // a text.
  IfForm form = word == "errorlevel" ? IfForm::ErrorLevel
                : word == "exist"    ? IfForm::Exists
                                     : IfForm::Compare;
  // The form and the negation are both part of the opcode byte, so a byte in brackets has to agree
  // with the words on the line.
  if (overridden) {
    if (IfFormOf(opcodeByte) != form || IfNegated(opcodeByte) != negate)
      return Error(column, "the opcode byte " + HexByte(opcodeByte) +
                               " is another form of If than the condition written");
  } else {
    opcodeByte = IfOpcodeByte(form, negate);
  }
  Put(opcodeByte);
  if (!Condition(at, form)) return false;
  if (!Need(at, RoleOf(kInstructions[kIf], 1))) return false;
  int guardedColumn = tokens_[at].column;
  // The length is not known until the guarded instruction is assembled, so a 0 holds its place. An
  // index is kept because the image may move in between.
  size_t lengthAt = image_.size();
  Put(0);
  if (!Instruction(at, ifDepth + 1, true)) return false;
  // The length byte itself is not counted: with it at offset 10 and three guarded bytes at 11 to
  // 13, the size is 14 and the length 14 - 10 - 1 = 3. An If nested inside counts with everything
  // it guards.
  size_t length = image_.size() - lengthAt - 1;
  if (length > 255)
    return Error(guardedColumn, "the guarded instruction takes " + std::to_string(length) +
                                    " bytes; at most 255 fit");
  image_[lengthAt] = static_cast<uint8_t>(length);
  return true;
}

// The condition's operands as IfCondition lays them out: errorlevel N,
// exist "MASK", or "TEXT" == "TEXT".
bool Assembler::Condition(size_t& at, IfForm form) {
  // IfCondition supplies the operand layouts, so a text's capacity is checked here as for any
  // other operand.
  ConditionLayout condition = IfCondition(form);
  const char* role = ConditionRole(form);
  const Token& first = tokens_[at];
  if (form != IfForm::Compare) {
    ++at;  // the keyword
    return condition.operands[0].kind == Operand::Byte
               ? ByteOperand(at, role)
               : TextOperand(at, condition.operands[0], role);
  }
  if (first.kind != TokenKind::String)
    return Error(first.column,
                 "expected a condition: \"TEXT\" == \"TEXT\", exist \"MASK\" or errorlevel N");
  if (!TextOperand(at, condition.operands[0], role)) return false;
  if (!Need(at, "==") || tokens_[at].kind != TokenKind::Equals)
    return Error(at < tokens_.size() ? tokens_[at].column : first.column,
                 "expected '==' after the first text");
  ++at;
  return TextOperand(at, condition.operands[1], role);
}

// Puts any number of values one after the other without an opcode. `keyword` must already be in
// lower case.
bool Assembler::Data(const std::string& keyword, size_t& at, bool guarded) {
  int column = tokens_[at - 1].column;
  // Behind an If an empty directive is allowed and gives a guarded length of 0.
  if (at >= tokens_.size() && !guarded) return Error(column, keyword + " needs at least one value");
  while (at < tokens_.size()) {
    if (keyword == "byte") {
      if (!ByteOperand(at, "byte")) return false;
    } else if (keyword == "word") {
      if (!WordOperand(at, "word")) return false;
    } else {
      // No capacity and no percent check: the text is plain data here, though it still gets its
      // length byte.
      if (!TextOperand(at, OperandLayout{Operand::Text, 0}, "text", false)) return false;
    }
  }
  return true;
}

bool Assembler::MenuItem() {
  // The caller has checked that the innermost block is a Menu. The reference stays valid because
  // nothing in here opens or closes a block.
  OpenBlock& menu = blocks_.back();
  const Token& label = tokens_[0];
  // Only the first item too many is reported; the error marks the block as failed, which silences
  // those after it.
  if (++menu.items == kMaxMenuItems + 1)
    return Error(label.column, "a Menu holds at most " + std::to_string(kMaxMenuItems) +
                                   " items (its box must fit 25 rows)");
  // Written "LABEL" TARGET [RESERVED], laid out as kMenuItem: the reserved
  // byte first, 0 unless given.
  size_t at = 0;
  // The reserved value comes first in the image but last on the line, so its place is kept and
  // filled in at the end.
  size_t reservedAt = image_.size();
  Put(0);
  if (!TextOperand(at, kMenuItem[1], kMenuItemRoles[1]) || !WordOperand(at, kMenuItemRoles[2]))
    return false;
  if (at < tokens_.size()) {
    uint32_t reserved = 0;
    if (!NumberOperand(at, 255, kMenuItemRoles[0], reserved)) return false;
    image_[reservedAt] = static_cast<uint8_t>(reserved);
  }
  return LineEnds(at);
}

bool Assembler::CloseBlock(OpenBlock::Kind kind, int column) {
  static const char* const kOpeners[] = {"ForFiles", "Count", "Menu"};
  static const char* const kClosers[] = {"EndFor", "EndCount", "EndMenu"};
  // A closer matches only the innermost block. On a mismatch that block stays open, so its own
  // closer can still end it.
  if (blocks_.empty() || blocks_.back().kind != kind) {
    std::string what = std::string(kClosers[kind]) + " without " + kOpeners[kind];
    if (!blocks_.empty())
      what += "; the open block is the " + std::string(kOpeners[blocks_.back().kind]) +
              " of line " + std::to_string(blocks_.back().line);
    return Error(column, what);
  }
  // A copy is needed, since the next line removes the original. Removing it first also means that
  // a later error is charged to the enclosing block and not to this one.
  OpenBlock open = blocks_.back();
  blocks_.pop_back();
  if (open.failed) return false;
  if (kind != OpenBlock::Menu) {
    LoopCloser closer = LoopCloserOf(kind == OpenBlock::ForFiles ? kForFiles : kCount);
    Put(kInstructions[closer.opcode].usual);
    // The cast loses nothing in an image that is accepted: the opcode lies before the exit, and
    // Here refuses an exit above 65535.
    if (closer.jumpsBack) PutWord(static_cast<uint16_t>(open.countOpcode));
    size_t exit = 0;
    // Taken after the closing instruction has been written, so the exit is the address right
    // behind it.
    if (!Here(exit, column)) return false;
    Patch(open.exitOffset, exit);
  } else {
    if (open.items > kMaxMenuItems) return false;  // reported at the item
    image_[open.itemCountAt] = static_cast<uint8_t>(open.items);
    // The box's last column is column + width - 1: from column 61 a width of 20 ends at 80 and
    // fits, from 62 it does not. Downwards, row + items + 3 may be at most 25, so from row 1 there
    // is room for 21 items. The warnings name the line that opened the Menu, not EndMenu.
    int items = static_cast<int>(open.items);
    if (open.items == 0) {
      Report(open.line, open.column,
             "warning: a Menu without items offers no choice; the script goes on after it");
    } else if (open.column_ < 1 || open.row < 1 || open.width < 2 ||
               open.column_ + open.width - 1 > 80 || open.row + items + 3 > 25) {
      Report(open.line, open.column,
             "warning: the Menu's box does not fit an 80x25 screen (column " +
                 std::to_string(open.column_) + ", row " + std::to_string(open.row) + ", width " +
                 std::to_string(open.width) + ", " + std::to_string(items) + " items)");
    }
  }
  return true;
}

// One line's statement: a label in front, then a Menu item, a block's
// closer, the option byte or an instruction.
void Assembler::Statement() {
  size_t at = 0;
  // Taken before the line is handled: between Menu and EndMenu only item lines and the closer are
  // accepted.
  bool inMenu = !blocks_.empty() && blocks_.back().kind == OpenBlock::Menu;
  // A label may stand alone on its line; it then names whatever is assembled next.
  if (!Label(at, inMenu) || at >= tokens_.size()) return;
  const Token& first = tokens_[at];
  if (inMenu && first.kind == TokenKind::String) {
    MenuItem();
    return;
  }
  std::string keyword = first.kind == TokenKind::Name ? Lower(first.text) : "";
  if (inMenu && keyword != "endmenu") {
    Error(first.column, "expected a Menu item (\"LABEL\" TARGET) or EndMenu");
    return;
  }
  if (first.kind == TokenKind::Name && at + 1 < tokens_.size() &&
      tokens_[at + 1].kind == TokenKind::Colon) {
    Error(first.column, "one label a line");
    return;
  }
  if (keyword == "endfor" || keyword == "endcount" || keyword == "endmenu") {
    CloserLine(keyword, at);
  } else if (keyword == "option") {
    OptionLine(at);
  } else if (Instruction(at, 0, false)) {
    // Whether the script could go on past this instruction if it were the last.
    static const char* const kFinal[] = {"end",  "return", "exit", "goto", "jump",
                                         "menu", "byte",   "word", "text"};
    // The first word of the line decides. "If ... End" therefore counts as able to go on, which is
    // right, because a false condition skips the End.
    LastStatement(std::find(std::begin(kFinal), std::end(kFinal), keyword) == std::end(kFinal),
                  first.column);
  }
}

// A label in front of the statement names the image's end. False after an
// error.
bool Assembler::Label(size_t& at, bool inMenu) {
  // Without a name and a colon in front, `at` stays where it was and the statement starts at the
  // first token.
  if (tokens_.size() < 2 || tokens_[0].kind != TokenKind::Name ||
      tokens_[1].kind != TokenKind::Colon)
    return true;
  if (inMenu) return Error(tokens_[0].column, "a label cannot stand between a Menu's items");
  std::string key = Lower(tokens_[0].text);
  // Label names ignore case: "Loop" and "LOOP" are one label, and the second definition is an
  // error.
  auto found = labels_.find(key);
  if (found != labels_.end())
    return Error(tokens_[0].column, "label '" + tokens_[0].text + "' is already defined on line " +
                                        std::to_string(found->second.line));
  labels_[key] = {image_.size(), line_, tokens_[0].text};
  at = 2;
  return true;
}

void Assembler::CloserLine(const std::string& keyword, size_t at) {
  int column = tokens_[at].column;
  // Extra words are reported before the block is closed, so the error marks this block as failed
  // and leaves it open.
  if (!LineEnds(at + 1)) return;
  OpenBlock::Kind kind = keyword == "endfor"     ? OpenBlock::ForFiles
                         : keyword == "endcount" ? OpenBlock::Count
                                                 : OpenBlock::Menu;
  // A loop's exit is the instruction after it.
  if (CloseBlock(kind, column) && kind != OpenBlock::Menu) LastStatement(true, column);
}

void Assembler::OptionLine(size_t at) {
  if (optionSet_) {
    Error(tokens_[at].column, "the option byte is already given");
    return;
  }
  ++at;
  uint32_t value = 0;
  if (!NumberOperand(at, 255, "option byte", value) || !LineEnds(at)) return;
  // The option byte is always the first byte of the image, so the line may stand anywhere in the
  // source and adds no byte of its own.
  image_[0] = static_cast<uint8_t>(value);
  optionSet_ = true;
}

// Each statement overwrites the note of the one before; what remains after the last line decides
// the warning about running off the end.
void Assembler::LastStatement(bool mayRunOff, int column) {
  mayRunOff_ = mayRunOff;
  lastLine_ = line_;
  lastColumn_ = column;
}

bool Assembler::AssembleSource(const std::string& source) {
  // The image begins with the option byte, 0 unless an option line sets it, so the first
  // instruction lies at offset 1.
  image_.assign(1, 0);
  size_t start = source.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;  // a UTF-8 byte-order mark
  // With `<=` a last line without a newline is read as well; a source that ends in a newline
  // merely yields one more empty line.
  while (start <= source.size()) {
    size_t end = source.find('\n', start);
    if (end == std::string::npos) end = source.size();
    ++line_;
    std::string text = source.substr(start, end - start);
    size_t blocksBefore = blocks_.size();
    lineFailed_ = false;
    if (!Tokenize(text)) {
      FailedLine(text);
    } else if (!tokens_.empty()) {
      Statement();
      // An unchanged number of blocks means that the failed line neither opened nor closed one, so
      // FailedLine may still have to open it.
      if (lineFailed_ && blocks_.size() == blocksBefore) FailedLine(text);
    }
    // Checked once a line, so the image may exceed the limit by what one line adds. Nothing is
    // assembled after that.
    if (image_.size() > kImageLimit && !sizeReported_) {
      Error(1, "the image grows past 65,536 bytes here");
      sizeReported_ = true;
    }
    if (sizeReported_) break;
    start = end + 1;
  }
  static const char* const kNames[] = {"ForFiles has no EndFor", "Count has no EndCount",
                                       "Menu has no EndMenu"};
  for (const OpenBlock& open : blocks_) {
    if (open.failed) continue;
    Report(open.line, open.column, kNames[open.kind]);
    failed_ = true;
  }
  // Report is silent while a failed block is open, so the blocks must go before the labels are
  // resolved, or undefined labels would not be reported.
  blocks_.clear();
  std::vector<std::string> labelNames;
  for (const auto& [key, label] : labels_) labelNames.push_back(label.name);
  for (const Fixup& fixup : fixups_) {
    // Looked up in lower case like the definitions, while the messages keep the spelling of the
    // place of use.
    auto found = labels_.find(Lower(fixup.name));
    if (found == labels_.end()) {
      std::string nearest = NearestName(fixup.name, labelNames);
      Report(fixup.line, fixup.column,
             "undefined label '" + fixup.name + "'" +
                 (nearest.empty() ? "" : " (did you mean '" + nearest + "'?)"));
      failed_ = true;
    } else if (found->second.offset > 0xFFFF) {
      Report(fixup.line, fixup.column, "label '" + fixup.name + "' lies past offset 65535");
      failed_ = true;
    } else if (fixup.offset + 1 < image_.size()) {
      Patch(fixup.offset, found->second.offset);
    }
  }
  // Given only when there is no error, since a line that failed may have been the proper end of
  // the script.
  if (!failed_ && mayRunOff_)
    Report(lastLine_, lastColumn_,
           "warning: the script can run past its last instruction, off the end of the image; "
           "end it with End, Return, Exit or Goto");
  return !failed_;
}

// A line that failed where its first word opens a block (ForFiles, Count,
// Menu): the block is taken as open, already failed, so its End line closes
// it quietly instead of reporting a closer without an opener. A label in
// front of the failed line is still defined, so its users report nothing.
void Assembler::FailedLine(const std::string& text) {
  // Works on the text itself, because after a failed Tokenize the tokens are incomplete.
  size_t i = text.find_first_not_of(" \t");
  auto word = [&]() {
    size_t from = i;
    while (i < text.size() && IsNameChar(text[i])) ++i;
    return text.substr(from, i - from);
  };
  if (i == std::string::npos || !IsNameStart(text[i])) return;
  std::string first = word();
  if (i < text.size() && text[i] == ':') {
    std::string key = Lower(first);
    // An existing entry is kept: Label may have defined it before the line failed, or it belongs
    // to an earlier line.
    if (labels_.find(key) == labels_.end()) labels_[key] = {image_.size(), line_, first};
    i = text.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || !IsNameStart(text[i])) return;
    first = word();
  }
  std::string keyword = Lower(first);
  OpenBlock open{};
  open.line = line_;
  // The line's error has already been reported. From here on the block mutes all messages until
  // its closer removes it, and CloseBlock then returns without patching anything.
  open.failed = true;
  if (keyword == "forfiles")
    open.kind = OpenBlock::ForFiles;
  else if (keyword == "count")
    open.kind = OpenBlock::Count;
  else if (keyword == "menu")
    open.kind = OpenBlock::Menu;
  else
    return;
  blocks_.push_back(open);
}

}  // namespace

// Returns true if there was no error; warnings may be among the messages all the same. Messages
// are added to those already in the vector, while the image is replaced.
bool Assemble(const std::string& source, const std::string& fileName, std::vector<uint8_t>& image,
              std::vector<std::string>& messages) {
  image.clear();
  Assembler assembler(fileName, image, messages);
  bool ok = assembler.AssembleSource(source);
  // After an error the bytes may still contain unpatched zeros, so the caller gets an empty image
  // and not a partial one.
  if (!ok) image.clear();
  return ok;
}

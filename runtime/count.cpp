// Count: a body run a given number of times. The loop's counter and limit
// live in the image, beside the instruction.
#include "runtime/handlers.h"
#include "runtime/loops.h"
#include "runtime/operand_readers.h"
#include "runtime/script_image.h"
#include "variables/expand_text.h"
#include "variables/variable_instructions.h"

namespace {

int HexDigitValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void StoreWord(ScriptOffset offset, uint16_t value) {
  StoreImageByte(offset, static_cast<uint8_t>(value & 0xFF));
  StoreImageByte(static_cast<ScriptOffset>(offset + 1), static_cast<uint8_t>(value >> 8));
}

void AppendDecimal(uint16_t value, CountedString<127>& text) {
  uint8_t digits[5];
  uint8_t count = 0;
  do {
    digits[count++] = static_cast<uint8_t>('0' + value % 10);
    value = static_cast<uint16_t>(value / 10);
  } while (value != 0);
  while (count > 0) text.Append(digits[--count]);
}

}  // namespace

uint16_t CountLimitOf(ByteView text) {
  uint16_t i = 0;
  while (i < text.length && text.data[i] == ' ') ++i;
  bool negative = false;
  if (i < text.length && (text.data[i] == '+' || text.data[i] == '-'))
    negative = text.data[i++] == '-';
  uint32_t base = 10;
  if (i < text.length && text.data[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == text.length) return 0;
  // The magnitude a signed 32-bit number holds: 2^31 - 1, or 2^31 negated.
  uint32_t largest = negative ? 0x80000000u : 0x7FFFFFFFu;
  uint32_t magnitude = 0;
  for (; i < text.length; ++i) {
    int digit = base == 16 ? HexDigitValue(text.data[i])
                           : (text.data[i] >= '0' && text.data[i] <= '9' ? text.data[i] - '0' : -1);
    if (digit < 0) return 0;
    if (magnitude > (largest - static_cast<uint32_t>(digit)) / base) return 0;
    magnitude = magnitude * base + static_cast<uint32_t>(digit);
  }
  return static_cast<uint16_t>(negative ? 0u - magnitude : magnitude);
}

void Count(Activation& a) {
  CountedString<127> specification;
  ReadScriptRawText(a, 5, specification);
  ScriptOffset counterOffset = a.pc;
  uint16_t counter = ReadScriptWord(a);
  uint16_t limit = ReadScriptWord(a);

  if (counter == 0) {
    CountedString<127> expanded = specification;
    ExpandText(expanded);
    expanded.CutTo(5);
    limit = CountLimitOf(expanded.View());
    StoreWord(static_cast<ScriptOffset>(counterOffset + 2), limit);
  }

  CountedString<127> value;
  value.Clear();
  if (counter < limit) {
    ++counter;
    AppendDecimal(counter, value);
    a.pc = static_cast<ScriptOffset>(a.pc + 2);
  } else {
    counter = 0;
    a.pc = ReadScriptWord(a);
  }

  if (specification.length >= 3 && specification.text[0] == '%')
    AssignVariable(specification.text[2], value.View());
  StoreWord(counterOffset, counter);
}

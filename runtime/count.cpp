// Count: a body run a given number of times. The loop's counter and limit
// live in the image, beside the instruction.
#include "runtime/encoding.h"
#include "runtime/handlers.h"
#include "runtime/hot_path.h"
#include "runtime/layer_services.h"
#include "runtime/loops.h"
#include "runtime/number_text.h"
#include "runtime/operand_readers.h"
#include "runtime/script_image.h"

namespace {}  // namespace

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
    int digit = base == 16 ? HexDigitValue(text.data[i]) : DecimalDigitValue(text.data[i]);
    if (digit < 0) return 0;
    if (magnitude > (largest - static_cast<uint32_t>(digit)) / base) return 0;
    magnitude = magnitude * base + static_cast<uint32_t>(digit);
  }
  return static_cast<uint16_t>(negative ? 0u - magnitude : magnitude);
}

constexpr uint8_t kCountTextCapacity = TextCapacity(kCount);

BATRUN_HOT void Count(Activation& a) {
  CountedString<127> countText;
  ReadScriptRawText(a, kCountTextCapacity, countText);
  ScriptOffset counterOffset = a.pc;
  uint16_t counter = ReadScriptWord(a);
  uint16_t limit = ReadScriptWord(a);

  if (counter == 0) {
    CountedString<127> expanded = countText;
    ExpandText(expanded);
    expanded.CutTo(kCountTextCapacity);
    limit = CountLimitOf(expanded.View());
    StoreImageWord(static_cast<ScriptOffset>(counterOffset + 2), limit);
  }

  bool running = counter < limit;
  if (running) {
    ++counter;
    a.pc = static_cast<ScriptOffset>(a.pc + 2);
  } else {
    counter = 0;
    a.pc = ReadScriptWord(a);
  }

  // The variable gets the pass number, or nothing once the loop ends.
  if (countText.length >= 3 && countText.text[0] == '%') {
    CountedString<127> value;
    value.Clear();
    if (running) AppendDecimal(counter, 1, value);
    AssignVariable(countText.text[2], value.View());
  }
  StoreImageWord(counterOffset, counter);
}

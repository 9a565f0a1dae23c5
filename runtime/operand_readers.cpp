/*
 * Reads length-prefixed texts from the script image into a caller's buffer, the expanded form
 * building on the raw one.
 */
#include "runtime/operand_readers.h"

#include "runtime/hot_path.h"
#include "runtime/layer_services.h"
#include "runtime/script_image.h"

BATRUN_HOT void ReadScriptRawText(Activation& a, uint8_t capacity, CountedString<127>& result) {
  if (capacity > 127) capacity = 127;
  uint8_t stored = ImageByte(a.pc++);
  uint8_t kept = stored < capacity ? stored : capacity;
  CopyImageBytes(a.pc, result.text, kept);
  result.length = kept;
  // Advances by `stored`, not `kept`: a 100-byte text cut to 79 still moves `pc` by 100.
  a.pc = static_cast<uint16_t>(a.pc + stored);
}

BATRUN_HOT void ReadScriptText(Activation& a, uint8_t capacity, CountedString<127>& result) {
  ReadScriptRawText(a, capacity, result);
  ExpandText(result);
  result.CutTo(capacity);
}

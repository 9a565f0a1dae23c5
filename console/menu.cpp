// The framed menu: a box with a title and one line per item, "Select: ", a
// choice key, and a jump to the chosen item's target.
//
// The box is drawn through two paths: the console services place the cursor
// (and clear the box), and every character goes to ScriptOutput at that
// cursor. Positions are bytes, so sums wrap as they do in the instruction's
// own arithmetic; a position outside the window is ignored by the console.
#include "console/clock.h"
#include "console/console_services.h"
#include "console/fixed_messages.h"
#include "console/script_output.h"
#include "runtime/encoding.h"
#include "runtime/handlers.h"
#include "runtime/operand_readers.h"
#include "runtime/script_image.h"

namespace {

constexpr uint8_t kTopLeft = 218;
constexpr uint8_t kHorizontal = 196;
constexpr uint8_t kTopRight = 191;
constexpr uint8_t kVertical = 179;
constexpr uint8_t kBottomLeft = 192;
constexpr uint8_t kBottomRight = 217;
constexpr uint8_t kFirstKey = '1';

uint8_t Sum(uint16_t a, uint16_t b) {
  return static_cast<uint8_t>(a + b);
}

// A corner, the horizontal line width - 2 times (none below width 3), the
// other corner.
void WriteEdge(uint8_t left, uint8_t width, uint8_t right) {
  WriteScriptChar(left);
  for (uint16_t i = 2; i < width; ++i) WriteScriptChar(kHorizontal);
  WriteScriptChar(right);
}

// The highest accepted key: 48 + count, capped at 255 so that a menu of 208
// items or more still takes the keys that reach its first 207.
uint8_t LastKey(uint8_t count) {
  uint16_t last = static_cast<uint16_t>(kFirstKey - 1 + count);
  return static_cast<uint8_t>(last > 255 ? 255 : last);
}

uint8_t LabelLength(ScriptOffset item) {
  return ImageByte(static_cast<ScriptOffset>(item + kMenuItemLabel));
}

ScriptOffset NextItem(ScriptOffset item) {
  return static_cast<ScriptOffset>(item + MenuItemLength(LabelLength(item)));
}

}  // namespace

void Menu(Activation& a) {
  uint8_t column = ReadScriptByte(a);
  uint8_t row = ReadScriptByte(a);
  uint8_t count = ReadScriptByte(a);
  uint8_t width = ReadScriptByte(a);
  CountedString<127> text;
  ReadScriptText(a, kInstructions[kMenu].operands[kMenuTitle].capacity, text);
  ScriptOffset firstItem = a.pc;

  SetConsoleWindow(column, row, Sum(column, static_cast<uint8_t>(width - 1)), Sum(row, count + 3));
  ClearConsoleWindow();
  WriteEdge(kTopLeft, width, kTopRight);
  for (uint16_t r = 2; r <= count + 3; ++r) {
    MoveCursorTo(1, static_cast<uint8_t>(r));
    WriteScriptChar(kVertical);
    MoveCursorTo(width, static_cast<uint8_t>(r));
    WriteScriptChar(kVertical);
  }
  // The whole screen, not a fixed 80x25: on a larger screen a fixed window
  // would keep later clears and cursor moves out of the rest of it.
  SetWholeScreenWindow();
  MoveCursorTo(column, Sum(row, count + 3));
  WriteEdge(kBottomLeft, width, kBottomRight);
  MoveCursorTo(Sum(column, 1), row);
  WriteScriptText(text.View());

  for (uint16_t i = 1; i <= count; ++i) {
    ScriptOffset item = a.pc;
    a.pc = static_cast<ScriptOffset>(item + kMenuItemLabel);
    ReadScriptText(a, kMenuItem[1].capacity, text);
    MoveCursorTo(Sum(column, 2), Sum(row, i));
    WriteScriptText(text.View());
    a.pc = NextItem(item);
  }
  MoveCursorTo(Sum(column, 2), Sum(row, count + 2));
  ByteView prompt = LiteralText(kSelectPrompt);
  WriteScriptText(prompt);
  MoveCursorTo(Sum(column, 2 + prompt.length), Sum(row, count + 2));

  // With no items there is nothing to choose: the script goes on after the
  // menu instead of waiting for a key that cannot come.
  if (count == 0) {
    MoveCursorTo(1, Sum(row, count + 5));
    a.pc = firstItem;
    return;
  }

  FlushScriptOutput();
  uint8_t last = LastKey(count);
  uint8_t key;
  do key = ReadKeyWithClock();
  while (key < kFirstKey || key > last);
  WriteScriptChar(key);
  MoveCursorTo(1, Sum(row, count + 5));

  ScriptOffset at = firstItem;
  for (uint8_t n = 1; n < key - (kFirstKey - 1); ++n) at = NextItem(at);
  a.pc = ImageWord(static_cast<ScriptOffset>(at + MenuItemTarget(LabelLength(at))));
}

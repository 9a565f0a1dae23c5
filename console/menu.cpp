// The framed menu: a box with a title and one line per item, "Select: ", a
// choice key, and a jump to the chosen item's target. With MenuArrowKeys a
// highlight bar marks an item: Up, Down, Home and End move it, Enter takes
// it, and the keys still take their item at once.
//
// The box is drawn through two paths: the console services place the cursor
// (and clear the box), and every character goes to ScriptOutput at that
// cursor. Positions are bytes, so sums wrap as they do in the instruction's
// own arithmetic; a position outside the window is ignored by the console.
#include "console/menu.h"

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

constexpr uint8_t kEnter = 13;
constexpr uint8_t kScanHome = 0x47, kScanUp = 0x48, kScanEnd = 0x4F, kScanDown = 0x50;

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

struct MenuBox {
  uint8_t column, row, width;
  ScriptOffset firstItem;
};

// The attribute with foreground and background exchanged, the foreground's
// brightness kept: the highlight bar's.
uint8_t Reversed(uint8_t attribute) {
  return static_cast<uint8_t>(((attribute & 0x07) << 4) | ((attribute >> 4) & 0x07) |
                              (attribute & 0x08));
}

// Item n's row inside the frame, edge to edge: a blank, the label as the
// Menu wrote it, blanks; each cell in `attribute`.
void PaintItemRow(const MenuBox& box, uint8_t n, uint8_t attribute) {
  ScriptOffset item = box.firstItem;
  for (uint8_t i = 1; i < n; ++i) item = NextItem(item);
  Activation reader{};
  reader.pc = static_cast<ScriptOffset>(item + kMenuItemLabel);
  CountedString<127> label;
  ReadScriptText(reader, kMenuItem[1].capacity, label);
  ByteView text = label.View();
  for (uint16_t i = 1; i + 1 < box.width; ++i) {
    uint8_t c = i >= 2 && i - 2 < text.length ? text.data[i - 2] : ' ';
    PaintCell(Sum(box.column, i), Sum(box.row, n), c, attribute);
  }
}

// The choice by its key alone: other keys are dropped.
uint8_t ChoiceKey(uint8_t last) {
  uint8_t key;
  do key = ReadKeyWithClock();
  while (key < kFirstKey || key > last);
  return key;
}

// The choice with the highlight bar, which starts on the first item; the
// bar ends on the item chosen. Only the items a key can choose are marked.
uint8_t ChoiceWithBar(const MenuBox& box, uint8_t last) {
  uint8_t attribute = TextAttribute;
  uint8_t items = static_cast<uint8_t>(last - (kFirstKey - 1));
  uint8_t marked = 1;
  PaintItemRow(box, marked, Reversed(attribute));
  for (;;) {
    uint16_t key = ReadAnyKeyWithClock();
    uint8_t next = marked;
    if (key >= kFirstKey && key <= last) next = static_cast<uint8_t>(key - (kFirstKey - 1));
    if (key == kScanKey + kScanUp && marked > 1) next = static_cast<uint8_t>(marked - 1);
    if (key == kScanKey + kScanDown && marked < items) next = static_cast<uint8_t>(marked + 1);
    if (key == kScanKey + kScanHome) next = 1;
    if (key == kScanKey + kScanEnd) next = items;
    if (next != marked) {
      PaintItemRow(box, marked, attribute);
      PaintItemRow(box, next, Reversed(attribute));
      marked = next;
    }
    if (key == kEnter || (key >= kFirstKey && key <= last))
      return static_cast<uint8_t>(kFirstKey - 1 + marked);
  }
}

}  // namespace

bool MenuArrowKeys = false;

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
  uint8_t key =
      MenuArrowKeys ? ChoiceWithBar(MenuBox{column, row, width, firstItem}, last) : ChoiceKey(last);
  WriteScriptChar(key);
  MoveCursorTo(1, Sum(row, count + 5));

  ScriptOffset at = firstItem;
  for (uint8_t n = 1; n < key - (kFirstKey - 1); ++n) at = NextItem(at);
  a.pc = ImageWord(static_cast<ScriptOffset>(at + MenuItemTarget(LabelLength(at))));
}

// Every instruction of the encoding, written once. Expanded by
// runtime/encoding.h into the opcode names and the table the loop dispatches
// through, and by tools/instruction_names.cpp into the names and operand
// roles that only the assembler and disassembler read.
//
//   ROW(opcode name, code, instruction name, handler, ByteRule, operands...)
//   OPERAND(Operand kind, capacity of a text, role in tool messages)
//
// The code is bits 0-4 of the opcode byte. A name given to two codes (Set)
// is written with the first. Codes 23, 24 and 27 to 30 select no instruction.
#pragma once

#define BATRUN_INSTRUCTIONS(ROW, OPERAND)                                                          \
  ROW(kEnd, 0, "End", End, ExactEnd)                                                               \
  ROW(kBeep, 1, "Beep", Beep, AnyModifiers)                                                        \
  ROW(kClock, 2, "Clock", Clock, AnyModifiers, OPERAND(Switch, 0, "switch"),                       \
      OPERAND(Byte, 0, "column"), OPERAND(Byte, 0, "row"), OPERAND(Byte, 0, "foreground"),         \
      OPERAND(Byte, 0, "background"))                                                              \
  ROW(kClearEol, 3, "ClearEol", ClearEol, AnyModifiers)                                            \
  ROW(kClearScreen, 4, "ClearScreen", ClearScreen, AnyModifiers)                                   \
  ROW(kColor, 5, "Color", Color, AnyModifiers, OPERAND(Byte, 0, "foreground"),                     \
      OPERAND(Byte, 0, "background"))                                                              \
  ROW(kShowDate, 6, "ShowDate", ShowDate, AnyModifiers, OPERAND(Byte, 0, "column"),                \
      OPERAND(Byte, 0, "row"))                                                                     \
  ROW(kWait, 7, "Wait", Wait, AnyModifiers, OPERAND(Byte, 0, "seconds"))                           \
  ROW(kEcho, 8, "Echo", Echo, AnyModifiers, OPERAND(Text, 127, "message"))                         \
  ROW(kForFiles, 9, "ForFiles", ForFiles, AnyModifiers, OPERAND(Address, 0, "exit address"),       \
      OPERAND(Letter, 0, "letter"), OPERAND(Text, 67, "file mask"), OPERAND(Body, 0, "body"))      \
  ROW(kGoto, 10, "Goto", Goto, AnyModifiers, OPERAND(Address, 0, "target"))                        \
  ROW(kIf, 11, "If", If, AnyModifiers, OPERAND(Condition, 127, "condition"),                       \
      OPERAND(Guarded, 0, "guarded instruction"))                                                  \
  ROW(kPause, 12, "Pause", Pause, AnyModifiers, OPERAND(Text, 127, "prompt"))                      \
  ROW(kShift, 13, "Shift", Shift, AnyModifiers)                                                    \
  ROW(kSet, 14, "Set", Set, AnyModifiers, OPERAND(RawText, 127, "assignment"))                     \
  ROW(kSetAlternate, 15, "Set", Set, AnyModifiers, OPERAND(RawText, 127, "assignment"))            \
  ROW(kLocate, 16, "Locate", Locate, AnyModifiers, OPERAND(Byte, 0, "column"),                     \
      OPERAND(Byte, 0, "row"))                                                                     \
  ROW(kGetKey, 17, "GetKey", GetKey, AnyModifiers, OPERAND(Text, 127, "prompt"),                   \
      OPERAND(Letter, 0, "letter"), OPERAND(Byte, 0, "upper-case"))                                \
  ROW(kInput, 18, "Input", Input, AnyModifiers, OPERAND(Text, 127, "prompt"),                      \
      OPERAND(Letter, 0, "letter"), OPERAND(Byte, 0, "upper-case"))                                \
  ROW(kCall, 19, "Call", Call, AnyModifiers, OPERAND(Address, 0, "target"))                        \
  ROW(kReturn, 20, "Return", Return, AnyModifiers)                                                 \
  ROW(kExit, 21, "Exit", Exit, AnyModifiers, OPERAND(Byte, 0, "exit code"))                        \
  ROW(kMenu, 22, "Menu", Menu, AnyModifiers, OPERAND(Byte, 0, "column"), OPERAND(Byte, 0, "row"),  \
      OPERAND(ItemCount, 0, "item count"), OPERAND(Byte, 0, "width"), OPERAND(Text, 127, "title"), \
      OPERAND(MenuItems, 127, "items"))                                                            \
  ROW(kCount, 25, "Count", Count, AnyModifiers, OPERAND(RawText, 5, "count text"),                 \
      OPERAND(Word, 0, "counter"), OPERAND(Word, 0, "limit"), OPERAND(Address, 0, "exit address"), \
      OPERAND(Body, 0, "body"))                                                                    \
  ROW(kJump, 26, "Jump", Goto, AnyModifiers, OPERAND(Address, 0, "target"))                        \
  ROW(kRun, 31, "Run", RunCommand, ExactRun, OPERAND(Text, 79, "command line"))

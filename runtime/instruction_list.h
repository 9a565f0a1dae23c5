// Every instruction of the encoding, written once. Expanded by
// runtime/encoding.h into the opcode names and the table the loop dispatches
// through, and by tools/instruction_names.cpp into the names and operand
// roles that only the assembler and disassembler read.
//
//   ROW(opcode name, code, instruction name, handler, ByteRule, operands...)
//   OPERAND(Operand kind, capacity of a text, role in tool messages)
//
// Above each row, what the instruction does, in a line.
//
// The code is bits 0-4 of the opcode byte. A name given to two codes (Set)
// is written with the first. Codes 23, 24 and 27 to 30 select no instruction.
#pragma once

#define BATRUN_INSTRUCTIONS(ROW, OPERAND)                                                          \
  /* ends this Activation: a Call returns, the top level ends the script */                        \
  ROW(kEnd, 0, "End", End, ExactEnd)                                                               \
  /* sounds the bell */                                                                            \
  ROW(kBeep, 1, "Beep", Beep, AnyModifiers)                                                        \
  /* switch 0 hides the clock; else shows hh:mm at column, row in the colours */                   \
  ROW(kClock, 2, "Clock", Clock, AnyModifiers, OPERAND(Switch, 0, "switch"),                       \
      OPERAND(Byte, 0, "column"), OPERAND(Byte, 0, "row"), OPERAND(Byte, 0, "foreground"),         \
      OPERAND(Byte, 0, "background"))                                                              \
  /* blanks the cursor's row from the cursor to the window's right edge */                         \
  ROW(kClearEol, 3, "ClearEol", ClearEol, AnyModifiers)                                            \
  /* blanks the window, the cursor to its top left */                                              \
  ROW(kClearScreen, 4, "ClearScreen", ClearScreen, AnyModifiers)                                   \
  /* TextAttribute := the colours (of the clears and the menu's box) */                            \
  ROW(kColor, 5, "Color", Color, AnyModifiers, OPERAND(Byte, 0, "foreground"),                     \
      OPERAND(Byte, 0, "background"))                                                              \
  /* writes the date as dd.mm.yy at column, row */                                                 \
  ROW(kShowDate, 6, "ShowDate", ShowDate, AnyModifiers, OPERAND(Byte, 0, "column"),                \
      OPERAND(Byte, 0, "row"))                                                                     \
  /* waits that many seconds */                                                                    \
  ROW(kWait, 7, "Wait", Wait, AnyModifiers, OPERAND(Byte, 0, "seconds"))                           \
  /* writes the message and a line end ("> file" or ">> file" redirects it) */                     \
  ROW(kEcho, 8, "Echo", Echo, AnyModifiers, OPERAND(Text, 127, "message"))                         \
  /* the body once for each file the mask matches, %%letter := its full path */                    \
  ROW(kForFiles, 9, "ForFiles", ForFiles, AnyModifiers, OPERAND(Address, 0, "exit address"),       \
      OPERAND(Letter, 0, "letter"), OPERAND(Text, 67, "file mask"), OPERAND(Body, 0, "body"))      \
  /* pc := target */                                                                               \
  ROW(kGoto, 10, "Goto", Goto, AnyModifiers, OPERAND(Address, 0, "target"))                        \
  /* runs the guarded instruction when the condition holds, else skips it */                       \
  ROW(kIf, 11, "If", If, AnyModifiers, OPERAND(Condition, 127, "condition"),                       \
      OPERAND(Guarded, 0, "guarded instruction"))                                                  \
  /* writes the prompt and waits for a key */                                                      \
  ROW(kPause, 12, "Pause", Pause, AnyModifiers, OPERAND(Text, 127, "prompt"))                      \
  /* %1 := %2, ... %9 := the next argument */                                                      \
  ROW(kShift, 13, "Shift", Shift, AnyModifiers)                                                    \
  /* NAME=value into the master environment, or %%X=value into a letter */                         \
  ROW(kSet, 14, "Set", Set, AnyModifiers, OPERAND(RawText, 127, "assignment"))                     \
  /* as Set */                                                                                     \
  ROW(kSetAlternate, 15, "Set", Set, AnyModifiers, OPERAND(RawText, 127, "assignment"))            \
  /* the cursor to column, row */                                                                  \
  ROW(kLocate, 16, "Locate", Locate, AnyModifiers, OPERAND(Byte, 0, "column"),                     \
      OPERAND(Byte, 0, "row"))                                                                     \
  /* writes the prompt, waits for a key; the letter variable := that key */                        \
  ROW(kGetKey, 17, "GetKey", GetKey, AnyModifiers, OPERAND(Text, 127, "prompt"),                   \
      OPERAND(Letter, 0, "letter"), OPERAND(Byte, 0, "upper-case"))                                \
  /* writes the prompt, reads a line; the letter variable := that line */                          \
  ROW(kInput, 18, "Input", Input, AnyModifiers, OPERAND(Text, 127, "prompt"),                      \
      OPERAND(Letter, 0, "letter"), OPERAND(Byte, 0, "upper-case"))                                \
  /* runs from target in a new Activation until End or Return */                                   \
  ROW(kCall, 19, "Call", Call, AnyModifiers, OPERAND(Address, 0, "target"))                        \
  /* ends this Activation */                                                                       \
  ROW(kReturn, 20, "Return", Return, AnyModifiers)                                                 \
  /* ends the program with the exit code */                                                        \
  ROW(kExit, 21, "Exit", Exit, AnyModifiers, OPERAND(Byte, 0, "exit code"))                        \
  /* a framed menu of the items; the chosen item's target becomes pc */                            \
  ROW(kMenu, 22, "Menu", Menu, AnyModifiers, OPERAND(Byte, 0, "column"), OPERAND(Byte, 0, "row"),  \
      OPERAND(ItemCount, 0, "item count"), OPERAND(Byte, 0, "width"), OPERAND(Text, 127, "title"), \
      OPERAND(MenuItems, 127, "items"))                                                            \
  /* the body count-text times; a "%%X" count text sets X := the pass number */                    \
  ROW(kCount, 25, "Count", Count, AnyModifiers, OPERAND(RawText, 5, "count text"),                 \
      OPERAND(Word, 0, "counter"), OPERAND(Word, 0, "limit"), OPERAND(Address, 0, "exit address"), \
      OPERAND(Body, 0, "body"))                                                                    \
  /* pc := target (as Goto) */                                                                     \
  ROW(kJump, 26, "Jump", Goto, AnyModifiers, OPERAND(Address, 0, "target"))                        \
  /* starts the command line's program through PATH; errorlevel := its exit code */                \
  ROW(kRun, 31, "Run", RunCommand, ExactRun, OPERAND(Text, 79, "command line"))

/*
 * Checks assembling as a plain call from source text to image bytes and messages, with no process
 * started and no file written. The image tests build the expected bytes by hand and compare them
 * whole with what Assembled returns; the message tests go through Messages, which also checks
 * success or failure, and mostly compare only the start of a message. An image begins with one
 * option byte, so the first instruction is at address 1, and the targets in the expected bytes are
 * offsets counted that way. The tables hold independent sources, each assembled on its own.
 */
#include "tools/assembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/image_bytes.h"

namespace {

// Warnings do not fail this: the messages are used only when Assemble returns false, so a source
// here may lack a final End. The check is not fatal, and the caller's comparison of bytes still
// runs after a failure.
std::vector<uint8_t> Assembled(const std::string& source) {
  std::vector<uint8_t> image;
  std::vector<std::string> messages;
  EXPECT_TRUE(Assemble(source, "t.bsa", image, messages))
      << (messages.empty() ? "" : messages.front());
  return image;
}

// Returns errors and warnings alike. With expectOk false the image must also come back empty, so
// every error case checks that no partial bytes are handed out.
std::vector<std::string> Messages(const std::string& source, bool expectOk) {
  std::vector<uint8_t> image;
  std::vector<std::string> messages;
  EXPECT_EQ(Assemble(source, "t.bsa", image, messages), expectOk) << source;
  if (!expectOk) {
    EXPECT_TRUE(image.empty());
  }
  return messages;
}

TEST(Assembler, IfFormsLayDownTheirBitsAndGuardedLength) {
  ImageBytes want;
  // The byte before a guarded instruction is that instruction's length: Echo "same" is an opcode,
  // a length byte and 4 characters, 6 in all.
  want.Byte(0x0B).Text("%1").Text("x").Byte(6).Echo("same");
  // The opcode is 0x0B plus bits: 0x20 for errorlevel, 0x40 for exist, 0x80 for not, so "not
  // exist" gives 0xCB. The Goto takes 3 bytes, and top is address 1, just past the option byte.
  want.Byte(0xCB).Text("*.txt").Byte(3).Byte(0x0A).Word(1);
  // A guarded If counts its own guarded instruction too: opcode 1, "a" 2, "b" 2, length 1 and Exit
  // 2 make the outer length 8.
  want.Byte(0x2B).Byte(3).Byte(8).Byte(0x8B).Text("a").Text("b").Byte(2).Byte(0x15).Byte(4);
  want.Byte(0xEB).Byte(0).Byte(2).Byte(0x15).Byte(9);  // a form only an opcode byte can give
  // The directive byte with no operands lays down nothing, which is how a guarded length of 0
  // comes about.
  want.Byte(0x0B).Text("").Text("").Byte(0);           // L = 0
  EXPECT_EQ(Assembled("top:\n"
                      "  If \"%1\" == \"x\" Echo \"same\"\n"
                      "  IF NOT EXIST \"*.txt\" goto top\n"
                      "  If errorlevel 3 If not \"a\" == \"b\" Exit 4\n"
                      "  If[0xEB] not errorlevel 0 Exit 9\n"
                      "  If \"\" == \"\" byte\n"),
            want.bytes);
}

TEST(Assembler, StructuredFormsLayDownTheirShapes) {
  // ForFiles: exit address past the closing Return.
  ImageBytes forFiles;
  // ForFiles is at 1, its address word at 2, the F at 4, the text at 5, Echo at 9 and Return at
  // 14, so the exit address is 15, where End stands.
  forFiles.Byte(0x09).Word(15).Byte('F').Text("*.*").Echo("%%F").Byte(0x14).End();
  EXPECT_EQ(Assembled("ForFiles F \"*.*\"\n  Echo \"%%F\"\nEndFor\nEnd\n"), forFiles.bytes);

  // Count: counter and limit 0, a Jump back to the Count opcode, exit past it.
  ImageBytes count;
  // The first Beep moves Count to address 2, so the Jump's target is not simply the start of the
  // code. Count takes 2 to 10, the inner Beep 11 and the Jump 12 to 14, which puts the exit at 15.
  count.Byte(0x01)
      .Byte(0x19)
      .Text("3")
      .Word(0)
      .Word(0)
      .Word(15)
      .Byte(0x01)
      .Byte(0x1A)
      .Word(2)
      .End();
  EXPECT_EQ(Assembled("Beep\nCount \"3\"\n  Beep\nEndCount\nEnd\n"), count.bytes);

  // Menu: the count computed, reserved bytes 0 unless given.
  ImageBytes menu;
  // The source gives three numbers; the item count, 2, goes in between the second and the third.
  menu.Byte(0x16).Bytes({10, 5, 2, 20}).Text("Main");
  // The 7 comes last in the source line but first in the item's bytes. A target may be a label,
  // here a at address 1, or a plain number.
  menu.Byte(0).Text("1. A").Word(1).Byte(7).Text("2. B").Word(0x1234);
  EXPECT_EQ(Assembled("a: Menu 10 5 20 \"Main\"\n  \"1. A\" a\n  \"2. B\" 0x1234 7\nEndMenu\n"),
            menu.bytes);
}

TEST(Assembler, EveryOtherFormComesFromTheTable) {
  // The instructions lie end to end, so one wrong length shifts all that follows and fails the
  // comparison.
  ImageBytes want;
  want.Bytes({0x02, 0}).Bytes({0x02, 1, 70, 1, 15, 1}).Bytes({0x05, 7, 1}).Bytes({0x07, 2});
  // A number in brackets picks the opcode byte, in decimal or hex: plain Set gives 0x0E, Set[15]
  // gives 0x0F.
  want.Byte(0x0E).Text("A=1").Byte(0x0F).Text("B=2").Byte(0x28).Text("mod");
  want.Byte(0x11).Text("? ").Bytes({'K', 1}).Byte(0x12).Text("").Bytes({'n', 0});
  want.Byte(0x7F).Text("ls").Byte(0xFF).Text("echo hi");
  want.Byte(0x09).Word(0x100).Byte('x').Text("m");  // raw ForFiles: no block
  // With all its operands written out, Count is raw as well and needs no EndCount.
  want.Byte(0x19).Text("%%N").Word(1).Word(2).Word(3);
  want.Byte(5).Word(0xBEEF).Text("\x1B\"\\\x86");
  // The option line changes the byte ImageBytes already starts with and adds none of its own.
  want.bytes[0] = 3;
  EXPECT_EQ(Assembled("option 3\nClock off\nClock on 70 1 15 1\ncolor 7 1\nWait 2\n"
                      "Set \"A=1\"\nSet[15] \"B=2\"\nEcho[0x28] \"mod\"\n"
                      "GetKey \"? \" K 1\nInput \"\" n 0\nRun \"ls\"\nRun shell \"echo hi\"\n"
                      "ForFiles 0x100 x \"m\"\nCount \"%%N\" 1 2 3\n"
                      "byte 5\nword $BEEF\ntext \"\\e\\\"\\\\\\x86\"\n"),
            want.bytes);
}

TEST(Assembler, TextsAreStoredInCodePage865) {
  ImageBytes want;
  // The b is written \x62 because a C++ hex escape takes in every hex digit after it, so \x86b
  // would be read as one number.
  want.Echo("Bl\x86\x62\x91r \x9B\x9D \xC4");
  EXPECT_EQ(Assembled("Echo \"Blåbær øØ ─\""), want.bytes);
}

TEST(Assembler, ErrorsNameLineAndColumn) {
  // Columns count characters, not bytes: in the row with øø and æ the # is character 15 but byte
  // 18. A byte order mark is not counted, so Ecko after it and two blanks is at column 3. An
  // operand missing at the end of a line is reported just past it, at 1:5 for a lone Echo.
  struct Case {
    std::string source;
    const char* message;  // after "t.bsa:"
  } cases[] = {
      {"Echo \"a\"\n  Ecko \"b\"", "2:3: unknown instruction 'Ecko'"},
      {"Echo", "1:5: missing operand: message"},
      {"Echo \"a\" \"b\"", "1:10: too many operands"},
      {"Locate 1 x", "1:10: expected a number (row)"},
      {"Wait 256", "1:6: the seconds must be 0 to 255"},
      {"Echo 5", "1:6: expected a text in double quotes (message)"},
      {"Goto nowhere", "1:6: undefined label 'nowhere'"},
      {"x: End\n X: End", "2:2: label 'X' is already defined on line 1"},
      {"Echo \"\\q\"", "1:7: unknown escape"},
      {"Echo \"abc", "1:6: the text has no closing quote"},
      {"Echo \"€\"", "1:7: code page 865 has no character U+20AC"},
      {"text \"" + std::string(256, 'x') + "\"", "1:6: a text holds at most 255 bytes"},
      {"If \"a\" == \"b\" text \"" + std::string(255, 'x') + "\"",
       "1:15: the guarded instruction takes 256 bytes; at most 255 fit"},
      {"If \"a\" == \"b\"", "1:14: missing operand: guarded instruction"},
      {"If \"a\" \"b\" End", "1:8: expected '==' after the first text"},
      {"If exist \"x\" Count \"3\"", "1:14: a guarded Count cannot open a block"},
      {"Echo[0x09] \"x\"", "1:1: the opcode byte 0x09 is not Echo"},
      {"Run[0x7F] shell \"x\"", "1:11: 'shell' contradicts the opcode byte 0x7F"},
      {"If[0x4B] \"a\" == \"b\" End", "1:1: the opcode byte 0x4B is another form of If"},
      {"ForFiles F \"*\"\nEcho \"x\"", "1:1: ForFiles has no EndFor"},
      {"Count \"2\"\nEndFor",
       "2:1: EndFor without ForFiles; the open block is the Count of line 1"},
      {"Menu 1 1 10 \"t\"\n  here: \"a\" b\nEndMenu", "2:3: a label cannot stand between"},
      {"Clock 1 2", "1:10: missing operand: row"},
      {"option 1\noption 2", "2:1: the option byte is already given"},
      {"Echo \"a\" # b", "1:10: unexpected character '#'"},
      {"ForFiles \"*\"\nEndFor",
       "1:1: ForFiles takes 2 operands (a block up to its End line) or 3"},
      {"\xEF\xBB\xBF  Ecko", "1:3: unknown instruction"},
      {[] {
         std::string big;
         for (int i = 0; i < 300; ++i) big += "text \"" + std::string(250, 'x') + "\"\n";
         return big;
       }(),
       "262:1: the image grows past 65,536 bytes here"},
      {"Goto 0x10000", "1:6: the target must be 0 to 65535"},
      {"Echo \"øø\" \"æ\" # b", "1:15: unexpected character '#'"},
      // Columns are counted once a line: 8 MiB of blanks take no longer than
      // their reading (a rescan for each would take days).
      {std::string(8 << 20, ' ') + "Ecko", "1:8388609: unknown instruction 'Ecko'"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> messages = Messages(c.source, false);
    ASSERT_FALSE(messages.empty()) << c.source;
    // Only the first message is compared, and only its start, so a row may leave out the rest of
    // the wording and any later messages.
    EXPECT_EQ(messages.front().rfind(std::string("t.bsa:") + c.message, 0), 0u)
        << c.source << "\n got: " << messages.front();
  }
}

TEST(Assembler, MoreMenuItemsThanFitIsAnError) {
  std::string source = "m: Menu 1 1 30 \"t\"\n";
  for (int i = 0; i < 22; ++i) source += "  \"item\" m\n";
  source += "EndMenu\n";
  std::vector<std::string> messages = Messages(source, false);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front().rfind("t.bsa:23:3: a Menu holds at most 21 items", 0), 0u)
      << messages.front();
}

TEST(Assembler, WarnsAboutTextsBeyondCapacityAndBoxesThatDoNotFit) {
  // A box 20 wide from column 70 runs past an 80-column screen. The count of two also shows that a
  // Menu as the last instruction brings no warning about running off the end.
  std::vector<std::string> messages = Messages(
      "Run \"" + std::string(80, 'x') + "\"\nm: Menu 70 1 20 \"t\"\n \"a\" m\nEndMenu\n", true);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].rfind("t.bsa:1:5: warning: the text has 80 characters; the command line "
                              "keeps only the first 79",
                              0),
            0u)
      << messages[0];
  EXPECT_EQ(messages[1].rfind("t.bsa:2:4: warning: the Menu's box does not fit", 0), 0u)
      << messages[1];
}

TEST(Assembler, AnErrorInABlockBringsNoFollowOnErrors) {
  struct Case {
    const char* source;
    std::vector<std::string> messages;  // each after "t.bsa:", up to its length
  } cases[] = {
      // The opener itself fails: its End line closes it quietly.
      {"ForFiles F \"C:\\TMP\\*\"\n  Echo \"%%F\"\nEndFor\nEnd", {"1:15: unknown escape"}},
      {"ForFiles \"*\"\nEndFor\nEnd", {"1:1: ForFiles takes 2 operands"}},
      // Inside a block only the first error counts; after the block, errors count again.
      {"Count \"3\"\n  Ecko\n  Echo \"\\q\"\nEndCount\nEcko2\nEnd",
       {"2:3: unknown instruction 'Ecko'", "5:1: unknown instruction 'Ecko2'"}},
      {"ForFiles F \"*\"\n  Count \"\\q\"\n  EndCount\n  Ecko\nEndFor\nEnd",
       {"2:10: unknown escape"}},
      {"Menu 1 1 10 \"\\q\"\n  \"a\" x\nEndMenu\nx: End", {"1:14: unknown escape"}},
      // A label in front of a failed line is still defined.
      {"top: Echo \"\\q\"\nGoto top", {"1:12: unknown escape"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> messages = Messages(c.source, false);
    // The exact count is the point of the test: a follow-on error, such as an EndFor without its
    // ForFiles or an undefined top, would raise it.
    ASSERT_EQ(messages.size(), c.messages.size()) << c.source << "\n first: " << messages.front();
    for (size_t i = 0; i < messages.size(); ++i)
      EXPECT_EQ(messages[i].rfind("t.bsa:" + c.messages[i], 0), 0u)
          << c.source << "\n got: " << messages[i];
  }
}

TEST(Assembler, WarnsWhenTheLastInstructionCanRunOffTheEnd) {
  // A guarded End does not close a script, since the condition may be false, and a Count can run
  // out and go on past its EndCount, the line the warning names. Data after End and an empty
  // source bring no warning.
  struct Case {
    const char* source;
    const char* warning;  // nullptr: none
  } cases[] = {
      {"Echo \"x\"", "1:1: warning: the script can run past its last instruction"},
      {"Count \"3\"\n  Echo \"x\"\nEndCount", "3:1: warning: the script can run past"},
      {"If \"a\" == \"b\" End", "1:1: warning: the script can run past"},
      {"Echo \"x\"\nEnd", nullptr},
      {"x: Echo \"x\"\n  Goto x\n", nullptr},
      {"Exit 3\n; done", nullptr},
      {"End\nbyte 1 2", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    std::vector<std::string> messages = Messages(c.source, true);
    if (c.warning == nullptr) {
      EXPECT_TRUE(messages.empty()) << c.source << "\n got: " << messages.front();
    } else {
      ASSERT_EQ(messages.size(), 1u) << c.source;
      EXPECT_EQ(messages[0].rfind(std::string("t.bsa:") + c.warning, 0), 0u) << messages[0];
    }
  }
}

}  // namespace

namespace {

// Operands that assemble but do not work as written, and the nearest name
// offered for a mistyped instruction or label. Warnings leave the result
// good; each message is given after "t.bsa:", up to its length.
TEST(Assembler, WarnsAboutOperandsThatCannotWorkAndSuggestsNames) {
  // The good rows without a message sit on the limits: foreground 31, and column 80 with row 25.
  // The ShowDate row shows that a guarded instruction is checked too, its column still counted
  // from the start of the line.
  struct Case {
    const char* source;
    bool ok;
    const char* message;  // nullptr: none
  } cases[] = {
      {"Color 7 9\nEnd", true, "1:9: warning: background 9 is cut to 1; a background is 0 to 7"},
      {"Color 40 1\nEnd", true, "1:7: warning: foreground 40 is cut to 8, blinking"},
      {"Color 31 7\nEnd", true, nullptr},  // 16 to 31 blink, as meant
      {"Locate 200 1\nEnd", true,
       "1:8: warning: column 200, row 1 lies outside an 80x25 screen, where Locate leaves"},
      {"If \"a\" == \"a\" ShowDate 1 26\nEnd", true, "1:24: warning: column 1, row 26 lies"},
      {"Locate 80 25\nEnd", true, nullptr},
      {"Run \"date +%Y\"\nEnd", true,
       "1:5: warning: a '%' in this text starts no reference and has no closing '%', so it "
       "vanishes; a text cannot hold a literal '%'"},
      {"Echo \"100%%\"\nEnd", true, "1:6: warning: the \"%%\" that ends this text names no"},
      {"Set \"X=5%\"\nEnd", true, "1:5: warning: a '%' in this text starts no reference"},
      {"Echo \"%PATH% %1 %%A%9 ok\"\nEnd", true, nullptr},
      {"text \"50%\"\nEnd", true, nullptr},  // data bytes are not expanded
      {"Ehco \"x\"\nEnd", false, "1:1: unknown instruction 'Ehco' (did you mean 'Echo'?)"},
      {"endfro\nEnd", false, "1:1: unknown instruction 'endfro' (did you mean 'EndFor'?)"},
      {"Frobnicate\nEnd", false, "1:1: unknown instruction 'Frobnicate'\n"},
      {"top: Echo \"x\"\nGoto tpo", false, "2:6: undefined label 'tpo' (did you mean 'top'?)"},
      {"Main: End\nGoto mian", false, "2:6: undefined label 'mian' (did you mean 'Main'?)"},
      {"top: End\nGoto elsewhere", false, "2:6: undefined label 'elsewhere'\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> messages = Messages(c.source, c.ok);
    if (c.message == nullptr) {
      EXPECT_TRUE(messages.empty()) << c.source << "\n got: " << messages.front();
      continue;
    }
    // The good sources finish with End, so the warning about running past the last instruction
    // cannot add a second message.
    ASSERT_EQ(messages.size(), 1u) << c.source;
    // A message given with a line end must match to its end.
    std::string want = std::string("t.bsa:") + c.message;
    // Comparing the start alone would let a wrong suggestion through: 'Frobnicate' followed by
    // "(did you mean ...)" begins the same. The line end marks the rows where no name is near
    // enough to offer, and is added to the message because messages carry none.
    if (want.back() == '\n')
      EXPECT_EQ(messages[0] + "\n", want);
    else
      EXPECT_EQ(messages[0].rfind(want, 0), 0u) << c.source << "\n got: " << messages[0];
  }
}

}  // namespace

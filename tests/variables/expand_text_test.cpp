// Expansion at its limits: cuts at 127, name lengths, self-reproducing values,
// letter slots. The rules themselves are in tests/scripts/variables/expansion_table.bsa.
#include "variables/expand_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fake_platform.h"
#include "program/startup.h"
#include "variables/national_upcase.h"
#include "variables/variable_store.h"

namespace {

// The view borrows the string's own bytes, so the string must outlive every use of it; a temporary
// lasts to the end of the full call expression. The size is narrowed to 16 bits.
ByteView View(const std::string& s) {
  return ByteView{reinterpret_cast<const uint8_t*>(s.data()), static_cast<uint16_t>(s.size())};
}

// %0 C:\TOOLS\RUN.EXE, %1 REPORT.TXT, %2 %%C, %3 empty; A=blue, B=x,
// C=done; the environment holds TEMP=C:\TMP and lower=no. The parameters come
// from the command tail through StartUp, as in a real run.
struct ExpandText_ : ::testing::Test {
  FakePlatform dos;

  // The fields of the double are filled before Prepare, and StartUp then works on what Prepare
  // laid out. Tests that change the tail or the environment repeat both calls in that order.
  void SetUp() override {
    dos.environment = {"COMSPEC=C:\\COMMAND.COM", "TEMP=C:\\TMP", "lower=no"};
    dos.programPath = "C:\\TOOLS\\RUN.EXE";
    dos.commandTail = "REPORT.TXT %%C";
    dos.Prepare({0, 0});
    StartUp();
    SetLetterVariable('A', View("blue"));
    SetLetterVariable('B', View("x"));
    SetLetterVariable('C', View("done"));
  }

  // Expansion works in place in a buffer of 127 characters, so the input and the result share one
  // limit.
  static std::string Expand(const std::string& input) {
    CountedString<127> text;
    text.Assign(View(input));
    ExpandText(text);
    return std::string(reinterpret_cast<const char*>(text.text), text.length);
  }

  static std::string Letter(uint8_t letter) {
    CountedString<127> value;
    GetLetterVariable(letter, value);
    return std::string(reinterpret_cast<const char*>(value.text), value.length);
  }
};

// The text grows from 100 characters to 50 + 97 = 147 with the "%%A" still in it and is cut to
// 127. Only then do the three characters go, which leaves 124: 50 from the value and 74 from the
// rest.
TEST_F(ExpandText_, LetterReferenceThatOverflowsIsCutBeforeTheThreeCharactersGo) {
  std::string a(50, 'a');
  SetLetterVariable('A', View(a));
  std::string rest;
  for (int i = 0; i < 97; ++i) rest += static_cast<char>('A' + i % 26);
  std::string result = Expand("%%A" + rest);
  ASSERT_EQ(result.size(), 124u);
  EXPECT_EQ(result, a + rest.substr(0, 74));
}

// Here the "%1" is gone before the cut: 50 + 98 = 148 characters are cut to 127, so 77 of the rest
// stay.
TEST_F(ExpandText_, ParameterReferenceThatOverflowsFillsAll127) {
  dos.commandTail = std::string(50, 'p');
  dos.Prepare({0, 0});
  StartUp();
  std::string rest(98, 'r');
  std::string result = Expand("%1" + rest);
  ASSERT_EQ(result.size(), 127u);
  EXPECT_EQ(result, std::string(50, 'p') + std::string(77, 'r'));
}

TEST_F(ExpandText_, NameIsLookedUpByItsFirst30Characters) {
  std::string name30 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";
  dos.environment = {"COMSPEC=C:\\COMMAND.COM", name30 + "=found"};
  dos.Prepare({0, 0});
  StartUp();
  EXPECT_EQ(Expand("[%" + name30 + "567890%]"), "[found]");
}

// X names itself, P and Q name each other, and so do letters B and C. Expansion must stop with no
// '%' left.
TEST_F(ExpandText_, SelfReproducingValuesStillEnd) {
  dos.environment = {"COMSPEC=C:\\COMMAND.COM", "X=%X%", "P=<%Q%>", "Q=(%P%)"};
  dos.commandTail = "%1 a%2";
  dos.Prepare({0, 0});
  StartUp();
  SetLetterVariable('A', View("%%A"));
  SetLetterVariable('B', View("%%C"));
  SetLetterVariable('C', View("%%B."));
  for (const char* text : {"%1", "%2", "%%A", "%X%", "%P%", "%%B"}) {
    std::string result = Expand(text);
    EXPECT_EQ(result.find('%'), std::string::npos) << text;
    EXPECT_LE(result.size(), 127u) << text;
  }
  // The growing ones fill the text with what the ring brings in.
  EXPECT_EQ(Expand("%2").substr(0, 4), "aaaa");
}

// '[' directly follows 'Z', and 0x91 and 0x86 have capitals that also lie outside A to Z.
TEST_F(ExpandText_, LettersOutsideAToZNameNoVariable) {
  for (uint8_t c : {uint8_t('1'), uint8_t(' '), uint8_t('['), uint8_t(0x91), uint8_t(0x86)}) {
    SetLetterVariable(c, View("written"));
    EXPECT_EQ(Letter(c), "") << int(c);
  }
  for (char c = 'D'; c <= 'Z'; ++c) EXPECT_EQ(Letter(static_cast<uint8_t>(c)), "") << c;
  // "%%" takes the following character with it even when that is a space, so one of the two spaces
  // disappears.
  EXPECT_EQ(Expand("<%%1>< %% >"), "<>< >");
}

TEST_F(ExpandText_, LetterStoresCutAt127AndEmptyReleasesTheBlock) {
  SetLetterVariable('q', View(std::string(200, 'v')));
  EXPECT_EQ(Letter('Q'), std::string(127, 'v'));
  SetLetterVariable('Q', View(""));
  EXPECT_EQ(LetterVariables['Q' - 'A'], nullptr);
  // A value read from the same slot may be stored back.
  SetLetterVariable('B', SlotText(LetterVariables['B' - 'A']));
  EXPECT_EQ(Letter('b'), "x");
}

TEST(NationalUpCase, Mapping) {
  const struct {
    uint8_t in, out;
  } cases[] = {{'q', 'Q'}, {'a', 'A'},   {'z', 'Z'},   {'{', '['},   {'|', '\\'},
               {'}', ']'}, {0x86, 0x8F}, {0x91, 0x92}, {0x9B, 0x9D}, {0x81, 0x81},
               {'Z', 'Z'}, {'~', '~'},   {0x7F, 0x7F}, {'`', '`'},   {0x82, 0x82}};
  for (const auto& c : cases) EXPECT_EQ(NationalUpCase(c.in), c.out) << int(c.in);
  uint8_t text[] = {'a', 0x91, 'Z', 0x9B, '1'};
  NationalUpCaseText(text, sizeof text);
  // The literal is split because "\x9D1" would read the 1 as a further hex digit.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text), sizeof text),
            "A\x92Z\x9D"
            "1");
}

}  // namespace

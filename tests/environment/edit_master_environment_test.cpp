#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "environment/master_environment.h"
#include "platform/fake_platform.h"
#include "variables/lookup_environment.h"

namespace {

constexpr uint16_t kSegment = 0x2000;
constexpr uint8_t kOutside = 0xA5;  // the bytes just past the block

// A master block of `size` bytes in the double's memory. Entries are written
// with '|' for each NUL; the rest of the block holds `after`.
struct MasterBlockFixture {
  FakePlatform dos;

  MasterBlockFixture(const std::string& entries, uint16_t size, const std::string& after = "") {
    SetPlatform(&dos);
    std::memset(Bytes(), 0, size);
    std::memset(Bytes() + size, kOutside, 64);
    std::string bytes = entries + after;
    for (size_t i = 0; i < bytes.size() && i < size; ++i)
      Bytes()[i] = bytes[i] == '|' ? 0 : static_cast<uint8_t>(bytes[i]);
    MasterSegment = kSegment;
    MasterSize = size;
  }
  ~MasterBlockFixture() { ResetMasterEnvironment(); }

  uint8_t* Bytes() { return dos.Memory(kSegment, 0, 0x1000).bytes; }

  // The list up to and including the empty entry, '|' for each NUL.
  std::string List() {
    std::string list;
    uint16_t i = 0;
    while (i < MasterSize) {
      uint8_t c = Bytes()[i++];
      list += c == 0 ? '|' : static_cast<char>(c);
      if (c == 0 && (i == 1 || Bytes()[i - 2] == 0)) break;
    }
    return list;
  }
  bool OutsideUntouched() {
    for (int i = 0; i < 64; ++i)
      if (Bytes()[MasterSize + i] != kOutside) return false;
    return true;
  }
};

bool Set(const std::string& text) {
  return SetMasterVariable(
      ByteView{reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint16_t>(text.size())});
}

struct EditCase {
  const char* before;
  uint16_t size;
  const char* text;
  bool answer;
  const char* after;
};

// The edge cases of the editing rules, byte for byte.
const EditCase kEditCases[] = {
    {"A=1|B=2||", 64, "a=3", true, "B=2|A=3||"},
    {"A=1|B=2||", 64, "B=", true, "A=1||"},
    {"A=1||", 64, "C=", true, "A=1||"},
    {"A=1|B=2||", 41, "C=4", false, "A=1|B=2||"},  // exactly 32 bytes follow the list
    {"A=1|B=2||", 42, "C=4", true, "A=1|B=2|C=4||"},
    {"PATH=C:\\DOS;C:\\UTIL|A=1||", 48, "A=2", false, "PATH=C:\\DOS;C:\\UTIL||"},
    {"MYPATH=X|PATH=Y||", 64, "PATH=Z", true, "MYPATH=X|PATH=Z||"},
    {"COMSPEC=C:\\COMMAND.COM|M=1||", 64, "M=2", true, "COMSPEC=C:\\COMMAND.COM|M=2||"},
    {"|", 64, "X=1", true, "X=1||"},
    {"path=x||", 64, "PATH=y", true, "path=x|PATH=y||"},
    // Only NAME and "=" are upper-cased, by the plain rule.
    {"|", 64, "m\x86x=Abc=d", true, "M\x86X=Abc=d||"},
    // A name inside a value is not an entry's start.
    {"X=PATH=1||", 64, "PATH=2", true, "X=PATH=1|PATH=2||"},
};

}  // namespace

TEST(SetMasterVariable, EditsTheBlockByteForByte) {
  for (const EditCase& c : kEditCases) {
    MasterBlockFixture block(c.before, c.size);
    SCOPED_TRACE(std::string(c.before) + " <- " + c.text);
    EXPECT_EQ(Set(c.text), c.answer);
    EXPECT_EQ(block.List(), c.after);
    EXPECT_TRUE(block.OutsideUntouched());
  }
}

TEST(SetMasterVariable, WithoutMasterEnvironmentAnswersFalse) {
  MasterBlockFixture block("A=1||", 64);
  MasterSegment = kNoMasterSegment;
  EXPECT_FALSE(Set("B=2"));
  EXPECT_FALSE(Set("A="));
  MasterSegment = kSegment;
  EXPECT_EQ(block.List(), "A=1||");
}

// What DOS keeps after the list (a count word and a path) moves with it.
TEST(SetMasterVariable, BytesAfterTheListMoveWithIt) {
  MasterBlockFixture block("A=1|B=2||", 64, "\x01|C:\\P.EXE|");
  EXPECT_TRUE(Set("A="));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block.Bytes()), 16),
            std::string("B=2\0\0\x01\0C:\\P.EXE\0", 16));
  EXPECT_TRUE(Set("LONGER=VALUE"));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block.Bytes()), 29),
            std::string("B=2\0LONGER=VALUE\0\0\x01\0C:\\P.EXE\0", 29));
}

// A value of the old length: the removal's move down and the insertion's
// move up cancel, so every byte from the old end of the list on is where it
// was, the free room's old contents included.
TEST(SetMasterVariable, SameLengthReplacementKeepsTheRestOfTheBlockInPlace) {
  std::string tail;
  for (int i = 0; tail.size() < 40; ++i) tail += static_cast<char>('a' + i % 26);
  MasterBlockFixture block("A=1|B=2||", 64, "\x01|C:\\P.EXE|" + tail);
  std::string before(reinterpret_cast<char*>(block.Bytes()), 64);
  EXPECT_TRUE(Set("a=9"));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block.Bytes()), 64),
            std::string("B=2\0A=9\0", 8) + before.substr(8));
  EXPECT_TRUE(block.OutsideUntouched());
}

// Insertion pushes the block's tail up; what passes the end is lost and
// nothing is written beyond it.
TEST(SetMasterVariable, BytesPushedPastTheEndAreLost) {
  MasterBlockFixture block("|", 40, std::string(39, 'z'));
  EXPECT_TRUE(Set("Q=1"));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block.Bytes()), 40),
            std::string("Q=1\0\0", 5) + std::string(35, 'z'));
  EXPECT_TRUE(block.OutsideUntouched());
}

// A text that passes the room test but would not end inside the block is
// refused; the list stays terminated and nothing spills over.
TEST(SetMasterVariable, RefusesTextLongerThanTheSpaceAfterTheList) {
  MasterBlockFixture block("A=1|B=2||", 60);       // 55 bytes follow B=2's list
  EXPECT_FALSE(Set("A=" + std::string(53, 'v')));  // 55 + its NUL + the empty entry's
  EXPECT_EQ(block.List(), "B=2||");
  EXPECT_TRUE(block.OutsideUntouched());
  EXPECT_TRUE(Set("C=" + std::string(52, 'v')));  // ends on the block's last byte
  EXPECT_EQ(block.List(), "B=2|C=" + std::string(52, 'v') + "||");
  EXPECT_EQ(block.Bytes()[59], 0);
  EXPECT_TRUE(block.OutsideUntouched());
}

TEST(SetMasterVariable, TextWithoutEqualsLeavesTheBlockAlone) {
  MasterBlockFixture block("A=1|AB=2||", 64);
  std::string before(reinterpret_cast<char*>(block.Bytes()), 64);
  EXPECT_TRUE(Set("A"));
  EXPECT_TRUE(Set(""));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block.Bytes()), 64), before);
}

// The 80-character search key of a long name holds no "=", so it would begin
// another variable's name too; such names are matched in full.
TEST(SetMasterVariable, LongNamesNeverRemoveAnotherVariable) {
  std::string name80(80, 'N');
  MasterBlockFixture block(name80 + "X=other|" + name80 + "=mine||", 400);
  EXPECT_TRUE(Set(name80 + "=new"));
  EXPECT_EQ(block.List(), name80 + "X=other|" + name80 + "=new||");
  EXPECT_TRUE(Set(name80 + "="));
  EXPECT_EQ(block.List(), name80 + "X=other||");
  // A 79-character name still has its "=" in the key.
  std::string name79(79, 'N');
  EXPECT_TRUE(Set(name79 + "=a"));
  EXPECT_TRUE(Set(name79 + "=b"));
  EXPECT_EQ(block.List(), name80 + "X=other|" + name79 + "=b||");
}

TEST(FindMasterVariable, MatchesEntryStartsOnly) {
  MasterBlockFixture block("MYPATH=X|PATH=Y||", 64);
  auto find = [](const char* key) {
    return FindMasterVariable(
        ByteView{reinterpret_cast<const uint8_t*>(key), static_cast<uint16_t>(std::strlen(key))});
  };
  MasterSearch path = find("PATH=");
  EXPECT_TRUE(path.found);
  EXPECT_EQ(path.entryStart, 9);
  EXPECT_EQ(path.entryEnd, 16);
  EXPECT_FALSE(find("ATH=").found);
  EXPECT_FALSE(find("path=").found);
}

// A damaged block whose list never ends is neither read nor written past
// its end.
TEST(SetMasterVariable, UnterminatedBlockIsRefused) {
  MasterBlockFixture block(std::string(64, 'x'), 64);
  EXPECT_FALSE(Set("A=1"));
  EXPECT_TRUE(Set("X="));
  EXPECT_TRUE(block.OutsideUntouched());
}

// A size word beyond 32,768 bytes is taken as the largest block there is.
TEST(SetMasterVariable, BlockEndsAt32768Bytes) {
  std::string filler = "F=" + std::string(32740, 'f') + "|";
  MasterBlockFixture block(filler + "|", 32768);
  MasterSize = 0xFFF0;
  EXPECT_FALSE(Set("A=1"));  // 32743 + 1 + 32 >= 32768
  EXPECT_EQ(block.Bytes()[32768], kOutside);
  MasterSize = 32768;
}

namespace {

// The master environment that start-up adopts, twice: once searched through
// the index, once by walking the block.
struct TwinEnvironments {
  FakePlatform indexed, walked;

  TwinEnvironments(const std::vector<std::string>& entries, uint16_t room) {
    for (FakePlatform* dos : {&indexed, &walked}) {
      dos->environment = entries;
      dos->environmentRoom = room;
      dos->Prepare({0, 0});
      LocateMasterEnvironment();
    }
  }
  ~TwinEnvironments() {
    MasterIndexEnabled = true;
    ResetMasterEnvironment();
  }

  // Runs `step` on both and expects the same answer.
  template <typename Step>
  auto Both(Step step) {
    SetPlatform(&walked);
    MasterIndexEnabled = false;
    auto plain = step();
    SetPlatform(&indexed);
    MasterIndexEnabled = true;
    auto answer = step();
    EXPECT_EQ(answer, plain);
    return answer;
  }
  std::string Block(FakePlatform& dos) {
    return std::string(reinterpret_cast<char*>(dos.Memory(MasterSegment, 0, MasterSize).bytes),
                       MasterSize);
  }
};

ByteView View(const std::string& text) {
  return ByteView{reinterpret_cast<const uint8_t*>(text.data()),
                  static_cast<uint16_t>(text.size())};
}

}  // namespace

// Random edit sequences on blocks of every fullness, with names that begin
// other names, lower-case and repeated entries, entries without "=", names
// of 80 characters and more, texts holding a NUL, and now and then a program that changed the
// block behind the index: every answer and every byte of the block are
// those of the plain walk.
TEST(MasterIndex, AgreesWithTheWalkOnRandomEdits) {
  const std::string names[] = {"A",
                               "B",
                               "PATH",
                               "MYPATH",
                               "path",
                               "X=Y",
                               "COMSPEC",
                               "LS_COLORS",
                               std::string(79, 'N'),
                               std::string(80, 'N'),
                               std::string(85, 'N'),
                               "N"};
  std::mt19937 random(13);
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  auto value = [&] { return std::string(pick(3) == 0 ? 0 : pick(40), 'a' + pick(26)); };
  for (int round = 0; round < 60; ++round) {
    std::vector<std::string> entries;
    for (size_t n = pick(12); n > 0; --n) {
      const std::string& name = names[pick(std::size(names))];
      entries.push_back(pick(8) == 0 ? name : name + "=" + value() + "v");
    }
    // Every fourth block is crowded: the table's runs of neighbouring slots
    // grow long, and removals from them are tested too.
    int crowd = round % 4 == 0 ? 2500 : 0;
    for (int i = 0; i < crowd; ++i) entries.push_back("V" + std::to_string(i) + "=v");
    TwinEnvironments twins(entries, static_cast<uint16_t>(pick(400)));
    for (int step = 0; step < 300; ++step) {
      std::string name = crowd != 0 && pick(2) == 0 ? "V" + std::to_string(pick(crowd))
                                                    : names[pick(std::size(names))];
      if (pick(2) == 0)
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      switch (pick(8)) {
        case 0: {  // a program ran and changed a byte of the list
          uint16_t at = static_cast<uint16_t>(pick(MasterSize));
          uint8_t byte = static_cast<uint8_t>(pick(3) == 0 ? 0 : 'a' + pick(3));
          for (FakePlatform* dos : {&twins.indexed, &twins.walked})
            dos->Memory(MasterSegment, at, 1).bytes[0] = byte;
          ForgetMasterIndex();
          break;
        }
        case 1: {
          std::string key = pick(4) == 0 ? name : name + "=";
          twins.Both([&] {
            MasterSearch found = FindMasterVariable(View(key));
            return std::to_string(found.found) + " " + std::to_string(found.entryStart) + " " +
                   std::to_string(found.entryEnd);
          });
          break;
        }
        case 2: {
          twins.Both([&] {
            CountedString<255> found;
            LookupEnvironment(View(name), found);
            return std::string(reinterpret_cast<char*>(found.text), found.length);
          });
          break;
        }
        default: {
          std::string text = name + "=" + value();
          if (pick(10) == 0) text[pick(text.size())] = '\0';  // one text, several entries
          twins.Both([&] { return SetMasterVariable(View(text)); });
        }
      }
      ASSERT_EQ(twins.Block(twins.indexed), twins.Block(twins.walked))
          << "round " << round << ", step " << step;
    }
  }
}

// Run with real programs in a temporary directory, through the batrun binary.
#include <gtest/gtest.h>

#include "tests/commands/batrun_process.h"
#include "tests/commands/run_images.h"

namespace {

// Prints the path it was started by and its arguments.
constexpr const char* kShowSelf = "#!/bin/sh\necho \"$0\" \"$@\"\n";

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

struct Layout {
  TempDirectory root;
  std::string work, d1, d2;
  Layout() {
    work = (root.path / "work").string();
    d1 = (root.path / "d1").string();
    d2 = (root.path / "d2").string();
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(d1);
    std::filesystem::create_directories(d2);
  }
  // Runs the image in work/ and shows paths below the root as ROOT.
  ProcessResult Run(const std::vector<uint8_t>& image, const std::string& path,
                    std::vector<std::string> environment = {}) {
    environment.push_back("PATH=" + Replace(path, "ROOT", root.path.string()));
    ProcessResult result = RunBatrun(image, work, environment);
    result.output = Replace(result.output, root.path.string(), "ROOT");
    return result;
  }
};

struct ResolveCase {
  std::vector<std::pair<std::string, bool>> programs;  // below the root; executable?
  std::string path;
  const char* line;
  const char* output;
};

TEST(RunOnHost, ResolvesThroughTheDirectoryAndPath) {
  const ResolveCase cases[] = {
      // Every directory is searched for .COM before any for .EXE.
      {{{"work/EDIT.EXE", true}, {"d2/EDIT.COM", true}},
       "ROOT/d1:ROOT/d2",
       "EDIT NOTES.TXT",
       "ROOT/d2/EDIT.COM NOTES.TXT\n"},
      {{{"d1/EDIT.EXE", true}, {"d2/EDIT.COM", true}},
       "ROOT/d1;ROOT/d2",
       "EDIT",
       "ROOT/d2/EDIT.COM\n"},
      // Host programs: the bare name, when executable.
      {{{"d2/tool", true}}, "ROOT/d1:ROOT/d2", "tool a  b", "ROOT/d2/tool a b\n"},
      {{{"work/plain", false}, {"d1/plain", false}}, "ROOT/d1", "plain", "Ukjent kommando\r\n"},
      {{{"d1/both", true}, {"d2/both.COM", true}}, "ROOT/d1:ROOT/d2", "both", "ROOT/d2/both.COM\n"},
      // Relative entries stay relative.
      {{{"work/bin/rel", true}}, "bin", "rel", "bin/rel\n"},
      // A "." anywhere in the command: started as written, never searched.
      {{{"work/sub.d/prog", true}, {"d1/prog.COM", true}},
       "ROOT/d1",
       "sub.d\\prog x",
       "sub.d/prog x\n"},
      // A leading space leaves the command empty.
      {{{"d1/tool", true}}, "ROOT/d1", " tool", "Ukjent kommando\r\n"},
      {{{"d1/tool", true}}, "ROOT/d1", "", "Ukjent kommando\r\n"},
      // Empty and overlong entries are passed over.
      {{{"d1/tool", true}}, ";;" + std::string(120, 'x') + ":;ROOT/d1", "tool", "ROOT/d1/tool\n"},
  };
  for (const ResolveCase& c : cases) {
    Layout layout;
    for (const auto& [name, executable] : c.programs)
      layout.root.Write(name, kShowSelf, executable);
    ImageBytes image;
    RunLine(image, c.line);
    ProcessResult result = layout.Run(image.End().bytes, c.path);
    EXPECT_EQ(result.output, c.output) << c.line;
    EXPECT_EQ(result.status, 0) << c.line;
  }
}

struct LevelCase {
  const char* program;  // body of a shell script
  uint8_t atLeast;
  const char* output;
};

TEST(RunOnHost, ErrorLevelIsTheExitCodeWord) {
  const LevelCase cases[] = {
      {"exit 3", 3, "3\r\n"},
      {"exit 0", 0, "0\r\n"},
      // Ended by Ctrl-C: the high byte is 1, so every level test holds.
      {"kill -INT $$", 255, "255\r\n"},
      {"kill -KILL $$", 255, "255\r\n"},
  };
  for (const LevelCase& c : cases) {
    Layout layout;
    layout.root.Write("d1/child", std::string("#!/bin/sh\n") + c.program + "\n", true);
    ImageBytes image;
    RunLine(image, "child");
    EchoIfLevelIs(image, 0, "0");
    EchoIfLevelIs(image, 3, "3");
    EchoIfLevelAtLeast(image, 255, "255");
    EXPECT_EQ(layout.Run(image.End().bytes, "ROOT/d1").output, c.output) << c.program;
  }
}

TEST(RunOnHost, NotFoundKeepsTheEarlierErrorLevel) {
  Layout layout;
  layout.root.Write("d1/three", "#!/bin/sh\nexit 3\n", true);
  ImageBytes image;
  RunLine(image, "three");
  RunLine(image, "nosuch");
  EchoIfLevelIs(image, 3, "still 3");
  EXPECT_EQ(layout.Run(image.End().bytes, "ROOT/d1").output, "Ukjent kommando\r\nstill 3\r\n");
}

TEST(RunOnHost, AStartThatFailsStoresANonzeroLevelQuietly) {
  Layout layout;
  layout.root.Write("work/NOEXEC.COM", kShowSelf, false);
  struct FailCase {
    const char* line;
    bool interpreter;
    const char* comspec;
    uint8_t level;
  };
  const FailCase cases[] = {
      {"GONE.EXE", false, "/bin/sh", 2},
      {"PROG>OUT.TXT", false, "/bin/sh", 2},
      {"NOEXEC.COM", false, "/bin/sh", 5},
      {"echo hi", true, "/nonexistent/sh", 2},
      {"echo hi > x", false, "", 2},
      {"echo hi", true,
       "/nonexistent/a-path-too-long-for-a-dos-program-path-of-seventy-nine-characters/sh", 3},
  };
  for (const FailCase& c : cases) {
    ImageBytes image;
    RunLine(image, c.line, c.interpreter);
    EchoIfLevelIs(image, c.level, "failed");
    ProcessResult result =
        layout.Run(image.End().bytes, "ROOT/d1", {std::string("COMSPEC=") + c.comspec});
    EXPECT_EQ(result.output, "failed\r\n") << c.line;
  }
}

TEST(RunOnHost, InterpreterLinesGoToAPosixShellAsOneCommand) {
  Layout layout;
  ImageBytes image;
  RunLine(image, "echo one >out1.txt", true);
  RunLine(image, "echo two >out2.txt");  // the ">" in the tail chooses the interpreter
  RunLine(image, "exit 4", true);
  EchoIfLevelIs(image, 4, "4");
  ProcessResult result = layout.Run(image.End().bytes, "/usr/bin:/bin", {"COMSPEC=/bin/sh"});
  EXPECT_EQ(result.output, "4\r\n");
  EXPECT_EQ(layout.root.Read("work/out1.txt"), "one\n");
  EXPECT_EQ(layout.root.Read("work/out2.txt"), "two\n");
}

TEST(RunOnHost, TailBecomesArgumentsByTheDosRule) {
  Layout layout;
  layout.root.Write("work/ARGS.COM", "#!/bin/sh\nfor a; do printf '[%s]' \"$a\"; done; echo\n",
                    true);
  ImageBytes image;
  RunLine(image, "ARGS.COM a \"b c\"\td\"\"e \"\" \"f");
  EXPECT_EQ(layout.Run(image.End().bytes, "").output, "[a][b c][de][][f]\n");
}

TEST(RunOnHost, ScriptOutputComesBeforeTheChildsInAPipe) {
  Layout layout;
  layout.root.Write("d1/child", "#!/bin/sh\necho child\n", true);
  ImageBytes image;
  image.Echo("before");
  RunLine(image, "child");
  image.Echo("after");
  EXPECT_EQ(layout.Run(image.End().bytes, "ROOT/d1").output, "before\r\nchild\nafter\r\n");
}

TEST(RunOnHost, ChildrenReceiveTheMasterBlockAndWhatDidNotFit) {
  Layout layout;
  layout.root.Write("d1/env", "#!/bin/sh\necho \"$FOO\" \"${#BIG}\" \"$COMSPEC\"\n", true);
  ImageBytes image;
  RunLine(image, "env");
  ProcessResult result =
      layout.Run(image.End().bytes, "ROOT/d1",
                 {"FOO=bar", "BIG=" + std::string(40000, 'b'), "BATRUN_ENV_ROOM=0"});
  // COMSPEC was added to the master block, as the host had none.
  EXPECT_EQ(result.output, "bar 40000 /bin/sh\n");
}

}  // namespace

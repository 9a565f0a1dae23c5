// The in-memory double of the platform: simulated DOS memory, captured
// standard output, a scripted keyboard and clock, no files and no programs.
// Exit and every wait hand control back to the caller instead of ending the
// process, so tests and fuzz targets can run many scripts in one process.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/dos_memory.h"
#include "platform/dos_platform.h"
#include "platform/screen_buffer.h"

// A DOS path in the form FakePlatform::files holds: upper case, backslashes,
// C: and the root added to a relative name.
std::string DiskPath(ByteView path);

struct FakePlatform : DosPlatform {
  // What a test sets up before a run.
  std::vector<std::string> environment{"PATH=C:\\DOS", "COMSPEC=C:\\COMMAND.COM"};
  uint16_t environmentRoom = kDefaultEnvironmentRoom;
  std::string programPath = "C:\\TOOLS\\RUN.EXE";
  std::string commandTail;
  std::string standardInput;
  bool standardOutputIsDevice = false;
  // Standard output is the console itself: what the script writes to handle
  // 1 also goes through the console stream onto `screen`, as on a terminal.
  bool standardOutputIsConsole = false;
  std::deque<uint16_t> keys;  // character in the low byte, scan code high
  DosDate date{1999, 3, 5, 5};
  DosTime time{12, 30, 0, 0};
  uint64_t stepBudget = 100000;  // instructions before a run is stopped
  uint32_t heapLimit = 0x10000;  // bytes of variable text the heap holds
  uint16_t childReturnCode = 0;
  uint16_t executeResult = kDosFileNotFound;  // what Execute returns
  FarAddress vector2E{0, 0};                  // {0,0}: the IRET that the memory builder places
  // A small disk: full DOS paths ("C:\\DATA\\A.TXT", upper case) of the
  // files; the directories are those the paths pass through. FindFirst,
  // GetFileAttributes and path searches see them. Relative names are taken
  // in C:\.
  std::vector<std::string> files;
  // Programs Execute can start, by full path (they should be in `files` too,
  // for the path search to find them): the return code, and a NAME=value the
  // program sets in the master environment as a child batrun would ("" for
  // none).
  struct Program {
    uint16_t returnCode;
    std::string setsVariable;
  };
  std::map<std::string, Program> programs;
  // Reshapes the memory after it is built and before the script starts, for
  // chains the host never builds (no master environment, odd block sizes).
  std::function<void(DosMemory&)> shapeMemory;

  // What a run leaves behind.
  DosMemory memory;
  ScreenBuffer screen;
  std::string standardOutput;
  std::string standardError;
  int exitCode = -1;
  // The target's rules; the host's unless a test asks for DOS's, but for
  // the programs: the table's edit this program's memory (Execute).
  TargetRules rules = {true, true, true, true, true};
  bool budgetExhausted = false;
  uint64_t steps = 0;
  uintptr_t stackFloor = 0;  // set by RunImage
  uint32_t delayedMilliseconds = 0;
  std::vector<std::string> executed;       // program, then the tail, per Execute
  std::vector<std::string> residentLines;  // lines handed to the 2Eh hook
  std::vector<uint8_t> residentLineEnds;   // the byte after each of those lines
  int vectorExchanges = 0;

  // Builds memory, loads the image and runs the script until it ends.
  // Returns the exit code.
  int RunImage(const std::vector<uint8_t>& image);
  // Everything RunImage does before the script starts: memory built, this platform
  // current, the runtime's tables emptied, the image loaded. For tests that
  // call StartUp or a core operation themselves.
  void Prepare(const std::vector<uint8_t>& image);

  // When set, sees every image before it runs (the tests check that each one
  // survives disassembly and reassembly).
  static inline void (*imageObserver)(const std::vector<uint8_t>& image) = nullptr;

  // The services (fake_platform.cpp); the optional ones answer as on DOS.
#define DOS_SERVICE(result, name, parameters) result name parameters override;
#include "platform/dos_services.h"

  ~FakePlatform() override;

 protected:
  void (*breakHandler)() = nullptr;
  void SetChildVariable(const std::string& entry);

 private:
  std::jmp_buf exitPoint;
  bool running = false;
  std::map<void*, uint16_t> heapBlocks;
  std::map<uint32_t, std::vector<std::string>> searches;  // names still to find
  uint32_t nextSearch = 1;
  bool FindStep(FindState& state);
  uint32_t heapUsed = 0;
  size_t inputPosition = 0;
  void ReleaseHeap();
};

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
  // The target's rules; the host's unless a test asks for DOS's.
  TargetRules rules = kHostRules;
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

  ByteView CommandTail() override;
  [[noreturn]] void Exit(uint8_t code) override;
  [[noreturn]] void RuntimeError(uint8_t code) override;
  void InstructionBoundary() override;
  uintptr_t StackFloor() override { return stackFloor; }
  const TargetRules& Rules() override { return rules; }
  void SetBreakHandler(void (*handler)()) override { breakHandler = handler; }
  FarAddress ListOfLists() override { return memory.listOfLists; }
  uint16_t OwnPspSegment() override { return memory.ownPsp; }
  FarBytes Memory(uint16_t segment, uint16_t offset, uint16_t length) override;
  uint16_t ReleaseBlock(uint16_t segment) override;
  void* AllocateHeapBlock(uint16_t size) override;
  void ReleaseHeapBlock(void* block, uint16_t size) override;
  DosResult CreateFile(ByteView path) override;
  DosResult OpenFile(ByteView path, OpenAccess access) override;
  DosResult ReadFile(uint16_t handle, uint8_t* buffer, uint16_t count) override;
  DosResult WriteFile(uint16_t handle, const uint8_t* bytes, uint16_t count) override;
  DosResult SeekFile(uint16_t handle, int32_t offset, SeekOrigin origin,
                     uint32_t* position) override;
  DosResult CloseFile(uint16_t handle) override;
  DosResult DeviceInformation(uint16_t handle) override;
  DosResult GetFileAttributes(ByteView path) override;
  uint16_t FindFirst(ByteView pattern, uint16_t attribute, FindState& state) override;
  uint16_t FindNext(FindState& state) override;
  void FindClose(FindState& state) override;
  bool FullPath(ByteView path, CountedString<255>& result) override;
  uint16_t Execute(ByteView program, const uint8_t* commandTail,
                   uint16_t environmentSegment) override;
  uint16_t ChildReturnCode() override { return childReturnCode; }
  FarAddress GetInterruptVector(uint8_t number) override;
  void ExchangeVectors() override { ++vectorExchanges; }
  void CallResidentInterpreter(const uint8_t* line) override;
  DosDate GetDate() override { return date; }
  DosTime GetTime() override { return time; }
  uint8_t ScreenColumns() override { return screen.columns; }
  uint8_t ScreenRows() override { return screen.rows; }
  void SetCursorPosition(uint8_t column, uint8_t row) override;
  void GetCursorPosition(uint8_t* column, uint8_t* row) override;
  bool ReadAttributeAtCursor(uint8_t* attribute) override;
  void WriteCells(uint8_t column, uint8_t row, uint8_t character, uint8_t attribute,
                  uint16_t count) override;
  void ScrollUp(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t lines,
                uint8_t attribute) override;
  bool KeyAvailable() override { return !keys.empty(); }
  uint16_t ReadKey() override;
  void WaitForKeyOrMinute() override;
  void DelayMilliseconds(uint16_t milliseconds) override;

  ~FakePlatform() override;

 private:
  std::jmp_buf exitPoint;
  bool running = false;
  void (*breakHandler)() = nullptr;
  std::map<void*, uint16_t> heapBlocks;
  std::map<uint32_t, std::vector<std::string>> searches;  // names still to find
  uint32_t nextSearch = 1;
  bool FindStep(FindState& state);
  void SetChildVariable(const std::string& entry);
  uint32_t heapUsed = 0;
  size_t inputPosition = 0;
  void ReleaseHeap();
};

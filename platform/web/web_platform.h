// The browser's platform: the in-memory double's DOS memory, heap and file
// searches, with a screen the page shows, keys the page sends, the browser's
// clock, a disk in memory filled from the page and a small table of programs.
// Keys wait either in a worker blocked in Atomics.wait or on the page's own
// thread through Asyncify: the two JavaScript libraries (keys_worker.js,
// keys_async.js) answer the same imports (web_imports.h).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/ansi_driver.h"
#include "platform/code_page.h"
#include "platform/fake_platform.h"

struct WebPlatform : FakePlatform {
  WebPlatform();

  // The page's settings for the next run.
  void SetEnvironmentLines(const std::string& lines);
  void ClearDisk();
  void AddFile(const std::string& name, std::vector<uint8_t> bytes);

  // Assembles `source` and runs it; assembly errors are shown on the screen
  // and give exit code 1. The run's own exit code comes through web_exit.
  int RunSource(const std::string& source);
  // The screen as the page draws it: one code point and one attribute a cell.
  void ShowScreen();
  const uint32_t* Glyphs() const { return glyphs.data(); }
  const uint8_t* Attributes() const { return attributes.data(); }

  [[noreturn]] void Exit(uint8_t code) override;
  [[noreturn]] void RuntimeError(uint8_t code) override;
  void InstructionBoundary() override;
  const TargetRules& Rules() override { return kDosRules; }
  DosResult CreateFile(ByteView path) override;
  DosResult OpenFile(ByteView path, OpenAccess access) override;
  DosResult ReadFile(uint16_t handle, uint8_t* buffer, uint16_t count) override;
  DosResult WriteFile(uint16_t handle, const uint8_t* bytes, uint16_t count) override;
  DosResult SeekFile(uint16_t handle, int32_t offset, SeekOrigin origin,
                     uint32_t* position) override;
  DosResult CloseFile(uint16_t handle) override;
  DosResult DeviceInformation(uint16_t handle) override;
  bool FullPath(ByteView path, CountedString<255>& result) override;
  uint16_t Execute(ByteView program, const uint8_t* commandTail,
                   uint16_t environmentSegment) override;
  DosDate GetDate() override;
  DosTime GetTime() override;
  void SetCursorPosition(uint8_t column, uint8_t row) override;
  void WriteCells(uint8_t column, uint8_t row, uint8_t character, uint8_t attribute,
                  uint16_t count) override;
  void ScrollUp(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t lines,
                uint8_t attribute) override;
  bool KeyAvailable() override;
  uint16_t ReadKey() override;
  void WaitForKeyOrMinute() override;
  void DelayMilliseconds(uint16_t milliseconds) override;

 private:
  struct OpenFileState {
    std::string path;
    uint32_t position;
  };
  std::map<std::string, std::vector<uint8_t>> disk;
  std::map<uint16_t, OpenFileState> handles;
  AnsiDriver driver;
  std::string pendingLine;  // a console line read, not yet taken by ReadFile
  int pendingKey = -1;      // a key seen by KeyAvailable, not yet read
  std::string replyKeys;    // the ANSI driver's cursor report, read as keys
  bool screenChanged = true;
  uint32_t stepsSinceTick = 0;
  std::vector<uint32_t> glyphs = std::vector<uint32_t>(80 * 25);
  std::vector<uint8_t> attributes = std::vector<uint8_t>(80 * 25);
  CodePage codePage = CodePage::Cp865;

  void WriteConsole(const char* bytes, size_t count);
  static void QueueReply(const char* bytes, size_t count);
  void ReadConsoleLine();
  int NextKey();
  [[noreturn]] void Break();
  void ResetDisk();
  void ProgramOutput(const std::string& text) { WriteConsole(text.data(), text.size()); }
  uint16_t RunTableProgram(const std::string& name, const std::string& arguments,
                           uint16_t environmentSegment);
};

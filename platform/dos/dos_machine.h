// The platform on real-mode DOS: every service over int 21h, the BIOS video
// (10h) and keyboard (16h) services, and the real memory structures. It
// holds no state of its own (so no constructor has to run before the
// program starts); what it keeps lives in the globals of its files.
#pragma once

#include "platform/dos_platform.h"

struct DosMachine final : DosPlatform {
  // dos_process.cpp
  ByteView CommandTail() override;
  [[noreturn]] void Exit(uint8_t code) override;
  [[noreturn]] void RuntimeError(uint8_t code) override;
  void InstructionBoundary() override;
  void SetBreakHandler(void (*handler)()) override;
  uintptr_t StackFloor() override;
  const TargetRules& Rules() override { return kDosRules; }
  FarAddress ListOfLists() override;
  uint16_t OwnPspSegment() override;
  FarBytes Memory(uint16_t segment, uint16_t offset, uint16_t length) override;
  uint16_t ReleaseBlock(uint16_t segment) override;
  uint16_t Execute(ByteView program, const uint8_t* commandTail,
                   uint16_t environmentSegment) override;
  uint16_t ChildReturnCode() override;
  FarAddress GetInterruptVector(uint8_t number) override;
  void ExchangeVectors() override;
  void CallResidentInterpreter(const uint8_t* line) override;
  DosDate GetDate() override;
  DosTime GetTime() override;

  // dos_heap.cpp
  void* AllocateHeapBlock(uint16_t size) override;
  void ReleaseHeapBlock(void* block, uint16_t size) override;

  // dos_files.cpp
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

  // dos_console.cpp
  uint8_t ScreenColumns() override;
  uint8_t ScreenRows() override;
  void SetCursorPosition(uint8_t column, uint8_t row) override;
  void GetCursorPosition(uint8_t* column, uint8_t* row) override;
  bool ReadAttributeAtCursor(uint8_t* attribute) override;
  void WriteCells(uint8_t column, uint8_t row, uint8_t character, uint8_t attribute,
                  uint16_t count) override;
  void ScrollUp(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t lines,
                uint8_t attribute) override;
  bool KeyAvailable() override;
  uint16_t ReadKey() override;
  void WaitForKeyOrMinute() override {}
  void DelayMilliseconds(uint16_t milliseconds) override;
};

// Start-up's part of the platform (dos_process.cpp): the vectors the program
// found are saved, then its Ctrl-Break, Ctrl-C and critical-error handlers
// installed; Exit puts the saved ones back.
void SaveVectorsAndInstallHandlers();
// Acts on a Ctrl-Break that the handlers noted.
void TakeBreak();

// A near ASCIIZ copy of a DOS path for int 21h (at most 127 characters).
struct AsciizPath {
  uint8_t text[128];
  explicit AsciizPath(ByteView path);
  uint16_t Offset() const { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(text)); }
};

inline uint16_t NearOffset(const void* pointer) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer));
}

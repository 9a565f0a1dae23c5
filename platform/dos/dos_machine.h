// The platform on real-mode DOS: every service over int 21h, the BIOS video
// (10h) and keyboard (16h) services, and the real memory structures. It
// holds no state of its own (so no constructor has to run before the
// program starts); what it keeps lives in the globals of its files.
#pragma once

#include "platform/dos_platform.h"

struct DosMachine final : DosPlatform {
  // The services: dos_process.cpp (process, memory, programs, time),
  // dos_heap.cpp, dos_files.cpp and dos_console.cpp (video, keys); the
  // optional ones answer as their defaults do.
#define DOS_SERVICE(result, name, parameters) result name parameters override;
#include "platform/dos_services.h"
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

// The DOS services the core asks for. This is the one seam between the
// portable core and the machine it runs on: a real-mode build would answer
// these with interrupt calls; the host build maps each onto POSIX; the
// in-memory double (fake_platform.h) serves tests and fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/far_memory.h"
#include "runtime/counted_string.h"

struct FarAddress {
  uint16_t segment;
  uint16_t offset;
};

// The outcome of a DOS call: `error` is 0 on success, else a DOS error code
// (2 file not found, 3 path not found, 5 access denied, 6 invalid handle, ...);
// `value` is the call's result (a handle, a byte count, attributes).
struct DosResult {
  uint16_t value;
  uint16_t error;
};

enum DosHandle : uint16_t { kStandardInput = 0, kStandardOutput = 1, kStandardError = 2 };

enum DosError : uint16_t {
  kDosOk = 0,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,
  kDosInvalidHandle = 6,
  kDosNotEnoughMemory = 8,
  kDosInvalidBlock = 9,
  kDosBadFormat = 11,
  kDosNoMoreFiles = 18,
};

enum FileAttribute : uint16_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrVolume = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
  // Not a DOS bit: the host reports it for files it may execute. Host programs
  // carry no extension, so the bare-name candidate of the path search needs it.
  kAttrHostExecutable = 0x100,
};

enum SeekOrigin : uint8_t { kSeekStart = 0, kSeekCurrent = 1, kSeekEnd = 2 };
enum OpenAccess : uint8_t { kOpenRead = 0, kOpenWrite = 1, kOpenReadWrite = 2 };

// Device-information word (function 44h/00h): bit 7 set for a character device.
constexpr uint16_t kDeviceInfoIsDevice = 0x80;

// The longest name a search gives: an 8.3 name on DOS, a host file name.
#if defined(BATRUN_DOS)
constexpr uint16_t kFoundNameCapacity = 12;
#else
constexpr uint16_t kFoundNameCapacity = 255;
#endif

// The search state of one find-first/find-next sequence (the DTA of DOS). The
// core owns it; the platform keeps what it needs behind `handle`. Of the
// entry found last the core reads only the name: its size, date and
// attributes are left in the platform's own records.
struct FindState {
  uint32_t handle;
  CountedString<kFoundNameCapacity> name;  // of the entry found last, as it stands on disk
};

struct DosDate {
  uint16_t year;
  uint8_t month;
  uint8_t day;
  uint8_t weekday;
};

struct DosTime {
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
  uint8_t hundredths;
};

// The rules of names and paths that differ between DOS and a POSIX host.
struct TargetRules {
  // Programs may carry no extension: after ".COM" and ".EXE" the path search
  // tries the bare name, which counts only with kAttrHostExecutable.
  bool bareProgramNames;
  // A directory list without ";" is split at ":" (the PATH a host shell
  // passes), except a ":" that ends a lone drive letter.
  bool colonSeparatedLists;
  // "/" separates directories as "\" does.
  bool slashSeparates;
  // ForFiles searches a mask whose full path would be cut at 67 characters
  // as written instead (host paths run long; DOS paths never do).
  bool longMaskAsWritten;
};

constexpr TargetRules kDosRules{false, false, false, false};
constexpr TargetRules kHostRules{true, true, true, true};

struct DosPlatform {
  virtual ~DosPlatform() = default;

  // --- Program and process (int 21h 4Ch, the command tail, runtime errors)
  // The command tail as DOS records it; start-up splits it into words.
  virtual ByteView CommandTail() = 0;
  // Where the arguments come already split into words (a host whose shell
  // split and unquoted them), argument `n` (from 1) of the command line:
  // false past the last one, and always false where start-up is to split
  // the command tail instead.
  virtual bool Argument(uint8_t n, ByteView& text) {
    (void)n;
    (void)text;
    return false;
  }
  virtual bool ArgumentsAreSplit() { return false; }
  // Whether a line end written to `handle` is a line feed alone (a host
  // setting for files and pipes) instead of a carriage return and line feed.
  virtual bool LineEndIsLineFeed(uint16_t handle) {
    (void)handle;
    return false;
  }
  // Ends the process with the code. Streams are the core's to flush first.
  [[noreturn]] virtual void Exit(uint8_t code) = 0;
  // "Runtime error N" on standard error, then the process ends with N.
  [[noreturn]] virtual void RuntimeError(uint8_t code) = 0;
  // Called by the loop before every instruction: where Ctrl-Break that arrived
  // outside a key read is acted on, and where a test double counts steps.
  virtual void InstructionBoundary() = 0;
  // The Ctrl-Break vector (1Bh): the console installs its handler at start;
  // the platform calls it wherever it sees Ctrl-Break (Ctrl-C on the host, or
  // the end of the key source). The handler does not return.
  virtual void SetBreakHandler(void (*handler)()) = 0;

  // The lowest stack address at which an Activation may begin: below it the
  // loop ends the program with run-time error 202. It leaves room under it
  // for the deepest path one Activation takes through a handler.
  virtual uintptr_t StackFloor() = 0;
  virtual const TargetRules& Rules() = 0;

  // --- Tracing, a debugging aid. While `tracing` is true the loop reports
  // each instruction before it runs, and Run what it started or could not
  // find; the platform shows them where the script's output does not go.
  bool tracing = false;
  virtual void TraceInstruction(uint16_t offset) { (void)offset; }
  // `started`: the program ran and `code` is its exit-code word; otherwise
  // `code` is the DOS error code of the failed start.
  virtual void TraceProgram(ByteView program, bool started, uint16_t code) {
    (void)program;
    (void)started;
    (void)code;
  }
  // A command that no candidate in the current directory or in
  // `directoryList` (PATH) names.
  virtual void TraceNotFound(ByteView command, ByteView directoryList) {
    (void)command;
    (void)directoryList;
  }

  // --- Conventional memory (int 21h 52h, 49h, the PSP)
  virtual FarAddress ListOfLists() = 0;
  virtual uint16_t OwnPspSegment() = 0;
  // `length` bytes from segment:offset; null when any of them lies outside
  // conventional memory.
  virtual FarBytes Memory(uint16_t segment, uint16_t offset, uint16_t length) = 0;
  virtual uint16_t ReleaseBlock(uint16_t segment) = 0;  // DOS error code
  // A NAME (without "=") removed from the master block: a platform that keeps
  // variables outside the block (host ones that did not fit) drops it there
  // too. DOS keeps none.
  virtual void MasterVariableRemoved(ByteView) {}
  // The master block is about to be edited: SetMasterVariable, the one place
  // that edits it, says so first. A platform that keeps what it built from
  // the block (a child's environment) knows then that it may be stale.
  virtual void MasterBlockEdited() {}

  // --- Heap for variable texts; nullptr when exhausted.
  virtual void* AllocateHeapBlock(uint16_t size) = 0;
  virtual void ReleaseHeapBlock(void* block, uint16_t size) = 0;

  // --- Files (int 21h 3Ch-44h, 43h, 4Eh/4Fh). Paths are DOS paths.
  virtual DosResult CreateFile(ByteView path) = 0;
  virtual DosResult OpenFile(ByteView path, OpenAccess access) = 0;
  virtual DosResult ReadFile(uint16_t handle, uint8_t* buffer, uint16_t count) = 0;
  // A count of 0 cuts the file at the current position, as DOS does.
  virtual DosResult WriteFile(uint16_t handle, const uint8_t* bytes, uint16_t count) = 0;
  virtual DosResult SeekFile(uint16_t handle, int32_t offset, SeekOrigin origin,
                             uint32_t* position) = 0;
  virtual DosResult CloseFile(uint16_t handle) = 0;
  // Appending to a disk file just opened: true when the platform knows,
  // without reading, that its last 128 bytes hold no end-of-file mark (the
  // file is exactly as batrun left it after appending to it last); writing
  // then goes on at its end. DOS knows nothing of the kind.
  virtual bool KnownTailWithoutMark(uint16_t handle) {
    (void)handle;
    return false;
  }
  // The core read the last bytes of `handle` and found no mark; the position
  // is at the end, `size`.
  virtual void TailCheckedWithoutMark(uint16_t handle, uint32_t size) {
    (void)handle;
    (void)size;
  }
  virtual DosResult DeviceInformation(uint16_t handle) = 0;
  virtual DosResult GetFileAttributes(ByteView path) = 0;
  // Run's path search (commands/path_search.h) asks the same names at every
  // Run. A platform that can tell that the same search would find the same
  // now (nothing its answers rested on has changed, and the file it found
  // answers as it did) gives that result, empty when it found nothing, and
  // true. Otherwise the core searches and reports what it found with
  // PathSearchMade. DOS keeps nothing.
  virtual bool RecallPathSearch(ByteView fileName, ByteView directoryList,
                                uint16_t requiredAttributes, ByteView& result) {
    (void)fileName;
    (void)directoryList;
    (void)requiredAttributes;
    (void)result;
    return false;
  }
  virtual void PathSearchMade(ByteView fileName, ByteView directoryList,
                              uint16_t requiredAttributes, ByteView result) {
    (void)fileName;
    (void)directoryList;
    (void)requiredAttributes;
    (void)result;
  }
  virtual uint16_t FindFirst(ByteView pattern, uint16_t attribute, FindState& state) = 0;
  virtual uint16_t FindNext(FindState& state) = 0;
  // Drops what the platform holds for a search; the state may be reused after.
  virtual void FindClose(FindState& state) = 0;
  // Full-path expansion of a file name; false when it cannot be expanded.
  virtual bool FullPath(ByteView path, CountedString<255>& result) = 0;

  // --- Programs (int 21h 4Bh, 4Dh, 35h, the vector exchange, int 2Eh)
  // `commandTail` is a length byte, the characters and a carriage return.
  virtual uint16_t Execute(ByteView program, const uint8_t* commandTail,
                           uint16_t environmentSegment) = 0;
  virtual uint16_t ChildReturnCode() = 0;
  virtual FarAddress GetInterruptVector(uint8_t number) = 0;
  virtual void ExchangeVectors() = 0;
  // The resident interpreter's hook; `line` is a length byte, the characters
  // and a carriage return.
  virtual void CallResidentInterpreter(const uint8_t* line) = 0;
  // Whether a program Execute starts, or the resident interpreter, runs in
  // this program's memory and so may edit the master block. On DOS they do;
  // a host child is another process.
  virtual bool ProgramsShareMemory() { return true; }

  // --- Date and time (int 21h 2Ah, 2Ch), local.
  virtual DosDate GetDate() = 0;
  virtual DosTime GetTime() = 0;

  // --- BIOS video (int 10h). Positions are 0-based screen cells.
  virtual uint8_t ScreenColumns() = 0;
  virtual uint8_t ScreenRows() = 0;
  virtual void SetCursorPosition(uint8_t column, uint8_t row) = 0;
  virtual void GetCursorPosition(uint8_t* column, uint8_t* row) = 0;
  // The attribute of the cell under the cursor; false when it cannot be read.
  virtual bool ReadAttributeAtCursor(uint8_t* attribute) = 0;
  virtual void WriteCells(uint8_t column, uint8_t row, uint8_t character, uint8_t attribute,
                          uint16_t count) = 0;
  // Scrolls the rectangle up by `lines` rows (0: blank it), filling with
  // blanks in `attribute`.
  virtual void ScrollUp(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t lines,
                        uint8_t attribute) = 0;

  // --- BIOS keyboard (int 16h) and timing
  virtual bool KeyAvailable() = 0;
  // Waits for a key: the character in the low byte, the scan code in the high.
  virtual uint16_t ReadKey() = 0;
  // Blocks until a key waits or the clock's minute changes; a DOS build
  // returns at once and lets its caller poll.
  virtual void WaitForKeyOrMinute() = 0;
  virtual void DelayMilliseconds(uint16_t milliseconds) = 0;
};

// The platform the core talks to; set once by the program entry or a test.
extern DosPlatform* CurrentPlatform;
inline DosPlatform& Dos() {
  return *CurrentPlatform;
}
void SetPlatform(DosPlatform* platform);

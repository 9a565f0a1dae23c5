// The DOS services the core asks for. This is the one seam between the
// portable core and the machine it runs on: the real-mode build
// (platform/dos/) answers them with interrupt calls; the host build
// (platform/host/) maps each onto POSIX; the in-memory double
// (fake_platform.h) serves tests and fuzz targets, and the browser's
// platform (platform/web/) builds on it.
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

// The longest path a path search may give.
constexpr uint16_t kFoundPathCapacity = 79;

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
  // A program Execute starts, or the resident interpreter, runs in this
  // program's memory and so may edit the master block (on a host a child is
  // another process).
  bool programsShareMemory;
};

constexpr TargetRules kDosRules{false, false, false, false, true};
constexpr TargetRules kHostRules{true, true, true, true, false};

// The core's own steps (platform/dos_services.h), each defined beside its
// caller.
#define DOS_CORE_STEP(result, name, parameters, arguments) result Core##name parameters;
#include "platform/dos_services.h"

// The interface every platform implements: the services of
// platform/dos_services.h, each a virtual function. An optional service
// answers as DOS does (nothing, false, no work) unless a platform does more;
// a core step is the core's own unless a platform makes it its own way.
struct DosPlatform {
  virtual ~DosPlatform() = default;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define DOS_SERVICE(result, name, parameters) virtual result name parameters = 0;
#define DOS_OPTIONAL_SERVICE(result, name, parameters) \
  virtual result name parameters {                     \
    return result();                                   \
  }
#define DOS_CORE_STEP(result, name, parameters, arguments) \
  virtual result name parameters {                         \
    return Core##name arguments;                           \
  }
#include "platform/dos_services.h"
#pragma GCC diagnostic pop

  // While true the loop reports each instruction before it runs, and Run
  // what it started or could not find (the Trace services).
  bool tracing = false;
};

// The platform the core talks to; set once by the program entry or a test.
extern DosPlatform* CurrentPlatform;
inline DosPlatform& Dos() {
  return *CurrentPlatform;
}
void SetPlatform(DosPlatform* platform);

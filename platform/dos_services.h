// Every DOS service the core asks of a platform, written once. Included by
// platform/dos_platform.h to declare the interface and by each platform
// (platform/host/host_platform.h, platform/dos/dos_machine.h,
// platform/fake_platform.h) to declare its overrides, with the macros
// defined as each needs:
//
//   DOS_SERVICE(result, name, (parameters))            every platform answers it
//   DOS_OPTIONAL_SERVICE(result, name, (parameters))   answered with result{}
//                                                      unless a platform does more
//   DOS_CORE_STEP(result, name, (parameters), (arguments))
//                                                      a step the core makes
//                                                      itself (Core##name, defined
//                                                      beside its caller) unless a
//                                                      platform makes it its own way
//
// A macro left undefined expands to nothing; all three are undefined at the
// end.
// No include guard: the list is read once for each use.
#ifndef DOS_SERVICE
#define DOS_SERVICE(result, name, parameters)
#endif
#ifndef DOS_OPTIONAL_SERVICE
#define DOS_OPTIONAL_SERVICE(result, name, parameters)
#endif
#ifndef DOS_CORE_STEP
#define DOS_CORE_STEP(result, name, parameters, arguments)
#endif

// clang-format off

// --- Program and process (int 21h 4Ch, the command tail, runtime errors)
// The command tail as DOS records it; start-up splits it into words.
DOS_SERVICE(ByteView, CommandTail, ())
// Where the arguments come already split into words (a host whose shell
// split and unquoted them), argument `n` (from 1) of the command line:
// false past the last one, and always false where start-up is to split the
// command tail instead.
DOS_OPTIONAL_SERVICE(bool, Argument, (uint8_t n, ByteView& text))
DOS_OPTIONAL_SERVICE(bool, ArgumentsAreSplit, ())
// Whether a line end written to `handle` is a line feed alone (a host
// setting for files and pipes) instead of a carriage return and line feed.
DOS_OPTIONAL_SERVICE(bool, LineEndIsLineFeed, (uint16_t handle))
// Ends the process with the code. Streams are the core's to flush first.
DOS_SERVICE(void, Exit [[noreturn]], (uint8_t code))
// "Runtime error N" on standard error, then the process ends with N.
DOS_SERVICE(void, RuntimeError [[noreturn]], (uint8_t code))
// Called by the loop before every instruction: where Ctrl-Break that arrived
// outside a key read is acted on, and where a test double counts steps.
DOS_SERVICE(void, InstructionBoundary, ())
// The Ctrl-Break vector (1Bh): the console installs its handler at start;
// the platform calls it wherever it sees Ctrl-Break (Ctrl-C on the host, or
// the end of the key source). The handler does not return.
DOS_SERVICE(void, SetBreakHandler, (void (*handler)()))
// The lowest stack address at which an Activation may begin: below it the
// loop ends the program with run-time error 202. It leaves room under it for
// the deepest path one Activation takes through a handler.
DOS_SERVICE(uintptr_t, StackFloor, ())
DOS_SERVICE(const TargetRules&, Rules, ())

// --- Tracing, a debugging aid. While `tracing` is true the loop reports each
// instruction before it runs, and Run what it started or could not find; the
// platform shows them where the script's output does not go.
DOS_OPTIONAL_SERVICE(void, TraceInstruction, (uint16_t offset))
// `started`: the program ran and `code` is its exit-code word; otherwise
// `code` is the DOS error code of the failed start.
DOS_OPTIONAL_SERVICE(void, TraceProgram, (ByteView program, bool started, uint16_t code))
// A command that no candidate in the current directory or in `directoryList`
// (PATH) names.
DOS_OPTIONAL_SERVICE(void, TraceNotFound, (ByteView command, ByteView directoryList))

// --- Conventional memory (int 21h 52h, 49h, the PSP)
DOS_SERVICE(FarAddress, ListOfLists, ())
DOS_SERVICE(uint16_t, OwnPspSegment, ())
// `length` bytes from segment:offset; null when any of them lies outside
// conventional memory.
DOS_SERVICE(FarBytes, Memory, (uint16_t segment, uint16_t offset, uint16_t length))
// A DOS error code.
DOS_SERVICE(uint16_t, ReleaseBlock, (uint16_t segment))
// A NAME (without "=") removed from the master block: a platform that keeps
// variables outside the block (host ones that did not fit) drops it there
// too. DOS keeps none.
DOS_OPTIONAL_SERVICE(void, MasterVariableRemoved, (ByteView name))

// --- Heap for variable texts; nullptr when exhausted.
DOS_SERVICE(void*, AllocateHeapBlock, (uint16_t size))
DOS_SERVICE(void, ReleaseHeapBlock, (void* block, uint16_t size))

// --- Files (int 21h 3Ch-44h, 43h, 4Eh/4Fh). Paths are DOS paths.
DOS_SERVICE(DosResult, CreateFile, (ByteView path))
DOS_SERVICE(DosResult, OpenFile, (ByteView path, OpenAccess access))
DOS_SERVICE(DosResult, ReadFile, (uint16_t handle, uint8_t* buffer, uint16_t count))
// A count of 0 cuts the file at the current position, as DOS does.
DOS_SERVICE(DosResult, WriteFile, (uint16_t handle, const uint8_t* bytes, uint16_t count))
DOS_SERVICE(DosResult, SeekFile, (uint16_t handle, int32_t offset, SeekOrigin origin, uint32_t* position))
DOS_SERVICE(DosResult, CloseFile, (uint16_t handle))
DOS_SERVICE(DosResult, DeviceInformation, (uint16_t handle))
DOS_SERVICE(DosResult, GetFileAttributes, (ByteView path))
DOS_SERVICE(uint16_t, FindFirst, (ByteView pattern, uint16_t attribute, FindState& state))
DOS_SERVICE(uint16_t, FindNext, (FindState& state))
// Drops what the platform holds for a search; the state may be reused after.
DOS_SERVICE(void, FindClose, (FindState& state))
// Full-path expansion of a file name; false when it cannot be expanded.
DOS_SERVICE(bool, FullPath, (ByteView path, CountedString<255>& result))

// --- Programs (int 21h 4Bh, 4Dh, 35h, the vector exchange, int 2Eh)
// `commandTail` is a length byte, the characters and a carriage return.
DOS_SERVICE(uint16_t, Execute, (ByteView program, const uint8_t* commandTail, uint16_t environmentSegment))
DOS_SERVICE(uint16_t, ChildReturnCode, ())
DOS_SERVICE(FarAddress, GetInterruptVector, (uint8_t number))
DOS_SERVICE(void, ExchangeVectors, ())
// The resident interpreter's hook; `line` is a length byte, the characters
// and a carriage return.
DOS_SERVICE(void, CallResidentInterpreter, (const uint8_t* line))

// --- Date and time (int 21h 2Ah, 2Ch), local.
DOS_SERVICE(DosDate, GetDate, ())
DOS_SERVICE(DosTime, GetTime, ())

// --- BIOS video (int 10h). Positions are 0-based screen cells.
DOS_SERVICE(uint8_t, ScreenColumns, ())
DOS_SERVICE(uint8_t, ScreenRows, ())
DOS_SERVICE(void, SetCursorPosition, (uint8_t column, uint8_t row))
DOS_SERVICE(void, GetCursorPosition, (uint8_t* column, uint8_t* row))
// The attribute of the cell under the cursor; false when it cannot be read.
DOS_SERVICE(bool, ReadAttributeAtCursor, (uint8_t* attribute))
DOS_SERVICE(void, WriteCells, (uint8_t column, uint8_t row, uint8_t character, uint8_t attribute, uint16_t count))
// Scrolls the rectangle up by `lines` rows (0: blank it), filling with blanks
// in `attribute`.
DOS_SERVICE(void, ScrollUp, (uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t lines, uint8_t attribute))

// --- BIOS keyboard (int 16h) and timing
DOS_SERVICE(bool, KeyAvailable, ())
// Waits for a key: the character in the low byte, the scan code in the high.
DOS_SERVICE(uint16_t, ReadKey, ())
// Blocks until a key waits or the clock's minute changes; a DOS build
// returns at once and lets its caller poll.
DOS_SERVICE(void, WaitForKeyOrMinute, ())
DOS_SERVICE(void, DelayMilliseconds, (uint16_t milliseconds))

// --- Steps the core makes with the services above. A platform may make one
// its own way, for instance with answers it keeps, and call the core's
// (Core##name) for the rest.
// Run's path search (commands/path_search.h): `fileName` as given, then in
// each directory of `directoryList`; the first file whose attributes hold
// every bit of `requiredAttributes`, in `result` (left empty when none).
DOS_CORE_STEP(bool, SearchPath, (ByteView fileName, ByteView directoryList, uint16_t requiredAttributes, CountedString<kFoundPathCapacity>& result),
              (fileName, directoryList, requiredAttributes, result))
// The append steps for an open disk file (console/script_output.cpp): an
// end-of-file mark among its last 128 bytes is cut off with everything after
// it, and the position goes to the end. True when the file had no mark
// there: it ends at `end`.
DOS_CORE_STEP(bool, PrepareAppend, (uint16_t handle, uint32_t& end), (handle, end))

// clang-format on

#undef DOS_SERVICE
#undef DOS_OPTIONAL_SERVICE
#undef DOS_CORE_STEP

// The platform on a POSIX host: DOS memory simulated, DOS handles on file
// descriptors, DOS paths on host paths, programs as child processes
// (host_programs.cpp, child_start.h), the console on a terminal (or a model
// of one).
#pragma once

#include <signal.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/dos_memory.h"
#include "platform/dos_platform.h"
#include "platform/host/append_tails.h"
#include "platform/host/dos_paths.h"
#include "platform/host/host_settings.h"
#include "platform/host/kept_searches.h"
#include "platform/host/signal_plan.h"
#include "platform/screen_buffer.h"

// The free room a BATRUN_ENV_ROOM value asks for: a whole number of bytes, at
// most 32,767; unset, empty or anything else keeps kDefaultEnvironmentRoom.
uint16_t EnvironmentRoomSetting(const char* setting);

struct HostPlatform : DosPlatform {
  // Each of `arguments` is one parameter (argv[0] is not among them);
  // `programPath` becomes %0. Line ends to files and pipes are LF alone when
  // BATRUN_LINE_END says `lf`, or when it is unset and `lineFeedDefault`.
  // Text to and from files and pipes is UTF-8 when BATRUN_CHARSET says
  // `utf-8`, or when it is unset and `utf8Default` (text_charset.h).
  HostPlatform(const std::vector<std::string>& arguments, const std::string& programPath,
               bool lineFeedDefault = false, bool utf8Default = false);

  // Every service, optional ones and core steps included. Their bodies by
  // group: host_platform.cpp (process, memory, heap, the answers kept in
  // fields), host_trace.cpp (tracing), host_files.cpp (files, searches),
  // host_programs.cpp (programs), host_console.cpp (video, time),
  // keyboard_input.cpp (keys, waits); the core steps, around the core's own
  // with what the host keeps: kept_searches.cpp (the path search) and
  // append_tails.cpp (the append steps).
#define DOS_SERVICE(result, name, parameters) result name parameters override;
#define DOS_OPTIONAL_SERVICE(result, name, parameters) result name parameters override;
#define DOS_CORE_STEP(result, name, parameters, arguments) result name parameters override;
#include "platform/dos_services.h"

  // The source line of the instruction at an offset, for the trace.
  std::function<std::string(uint16_t)> describeInstruction;

  // Everything the process must put right before it ends, on every way out.
  void Shutdown();

  // The console back end (the terminal, its modes and signal handlers, the
  // screen's size, the key source) starts at the first console operation:
  // each of them calls this first.
  void EnsureConsole() {
    if (!consoleStarted) StartConsole();
  }

  // console_back_end.cpp. Around a child program: the terminal back to the
  // settings it had at start, then to the run's (the cursor is read back
  // from the terminal when next needed).
  void SuspendConsole();
  void ResumeConsole();
  // The two in turn: for the two calls of ExchangeVectors around a child.
  void ExchangeConsole();
  // Standard output is the console (the same terminal, or the virtual
  // screen): its bytes go through the teletype and the ANSI driver.
  bool StandardOutputIsConsole();
  // WriteFile for every other handle and case (host_files.cpp).
  [[gnu::noinline]] DosResult WriteOther(uint16_t handle, const uint8_t* bytes, uint16_t count);
  DosResult WriteAsUtf8(uint16_t handle, int fd, const uint8_t* bytes, uint16_t count);
  DosResult WriteToDescriptor(uint16_t handle, int fd, const uint8_t* bytes, uint16_t count);
  // The same question's quick answer, without a call: true when standard
  // output is known to be no terminal and no console has started.
  bool StandardOutputIsNoConsole() const {
    return !consoleStarted && standardOutputTerminal == 0;
  }
  void WriteStandardOutputToConsole(const uint8_t* bytes, uint16_t count);
  // Around a line read from the terminal `fd`: the settings of the start
  // (the reader then takes its line mode), and afterwards the run's again
  // with the cursor to be read back. BeginLineInput's result goes to
  // EndLineInput.
  bool BeginLineInput(int fd);
  void EndLineInput(bool switched);

  // The BATRUN_ settings, read once at start.
  HostSettings settings;
  DosMemory memory;
  // Its cells are made when the console starts (EnsureConsole).
  ScreenBuffer screen{80, 25, 0, 0, {}};
  std::vector<std::string> arguments;
  bool lineFeedLineEnds = false;
  // DOS handle -> file descriptor; -1 where the handle is not open.
  std::vector<int> handles = {0, 1, 2};
  int FdOf(uint16_t handle) const {
    return handle < handles.size() ? handles[handle] : -1;
  }
  // What is known of the files OpenFile opened and of the tails batrun left
  // (append_tails.h).
  AppendTails tails;
  // Forgets every known tail (and standard output's known end): a program
  // ran or a file was created.
  void ForgetKnownTails() {
    standardOutputAtEnd = false;
    tails.Forget();
  }
  uint16_t lastReturnCode = 0;
  std::map<uint32_t, DosSearch> searches;  // FindState::handle -> its search
  uint32_t lastSearch = 0;
  void (*breakHandler)() = nullptr;
  uintptr_t stackFloor = 0;

 private:
  void InitialiseConsoleBackEnd();  // console_back_end.cpp
  void StartConsole();              // console_back_end.cpp
  void ShutdownConsoleBackEnd();    // console_back_end.cpp
  // Standard output is a character device / a terminal; asked once, as it
  // stays the same file for the whole run (host_files.cpp).
  bool StandardOutputIsCharacterDevice();
  bool StandardOutputIsTerminal();
  bool shutDown = false;
  bool consoleStarted = false;
  int standardOutputStat = -1;  // -1 not asked yet, else fstat's errno (0: it answered)
  bool standardOutputCharacter = false;
  int standardOutputTerminal = -1;  // -1 not asked yet
  // Standard output's file as fstat found it at the start, and whether its
  // offset is known to be at the file's end (`standardOutputEnd`): after a
  // seek there, followed by batrun's own writes to it alone. A reattach in
  // the append manner then needs no seek. Anything batrun does that could
  // move the end otherwise (a write to another handle on that file, a file
  // created, a program run, a read or other seek of it) ends this; what
  // other processes write meanwhile is not seen.
  dev_t standardOutputDevice = 0;
  ino_t standardOutputInode = 0;
  bool standardOutputAtEnd = false;
  off_t standardOutputEnd = 0;
  void WritingBesideStandardOutput(uint16_t handle);
  // The open flags of file descriptor 1, asked on the first read of it: a
  // write-only standard output is never read (every reattach would try).
  int standardOutputFlags = -1;
};

// Set by the signal handlers: a Ctrl-C (SIGINT) that arrived outside a key
// read, acted on at the next instruction boundary or wait.
extern volatile int HostBreakPending;

// Installs the handler of Ctrl-\ (SIGQUIT), once: the first launch needs it,
// and so do the terminal's settings (console_back_end.cpp).
void InstallQuitHandler();

// The console back end of the host platform, shared by its files: which back
// end runs, the terminal and its modes, the key source, the ANSI driver.
#pragma once

#include <signal.h>
#include <termios.h>

#include <cstdint>
#include <deque>
#include <string>

#include "platform/code_page.h"
#include "platform/host/terminal_renderer.h"

enum class ConsoleMode { Headless, Virtual, Terminal };
enum class KeySource { Terminal, KeyFile, StandardInput };

struct HostConsoleState {
  ConsoleMode mode = ConsoleMode::Headless;
  CodePage codePage = CodePage::Cp865;
  int tty = -1;
  struct termios savedMode {};  // the terminal's settings at start
  struct termios runMode {};    // non-canonical, no echo
  bool rawActive = false;
  // Standard output is the console: its writes go through the teletype.
  bool standardOutputIsConsole = false;
  // The model's cursor stands where the terminal's does; false at start and
  // after anything else wrote to the terminal (read back lazily).
  bool cursorKnown = true;
  int batchDepth = 0;  // render output is flushed when the outermost batch ends
  TerminalRenderer renderer;
  std::string screenFile;

  KeySource keySource = KeySource::StandardInput;
  std::string keyFilePath;
  int keyFd = -1;  // the key file, opened at the first key read
  bool keysEnded = false;
  std::string pendingBytes;  // from the terminal, not yet whole keys
  int64_t pendingSince = 0;  // when the first of them arrived (ms)
  // Bytes typed before the run's mode went on: the terminal's line mode
  // took them in and made each Enter a line feed.
  size_t typedAhead = 0;
  std::deque<uint16_t> keys;  // decoded, waiting to be read

  // The lowest screen row drawn on since the cursor was last known to the
  // terminal's (-1: none), and the model, for the line below the drawing
  // that the program leaves the terminal's cursor on.
  int lowestDrawnRow = -1;
  const ScreenBuffer* screen = nullptr;
  // The attribute of the last clear or scroll: the console's current one as
  // far as the screen services have seen it, for the cells a resize adds.
  uint8_t fillAttribute = 0x07;
};

// Set by SIGWINCH: the terminal's size changed.
extern volatile sig_atomic_t HostResizePending;

extern HostConsoleState HostConsole;

int64_t MonotonicMilliseconds();
// Flushes what the renderer collected unless a batch is open.
void FlushConsoleOutput();
// The terminal back to the settings it had at start / to the run's settings.
void RestoreTerminalMode();
void ApplyRunTerminalMode();
// Gives the keys typed ahead of the run's mode, the first of the bytes just
// read from the terminal, their Enter back as a carriage return.
void RestoreTypedAhead(char* bytes, size_t count);

struct HostPlatform;
// Standard output bytes written through the BIOS teletype and the ANSI driver.
void TeletypeWrite(HostPlatform& host, const uint8_t* bytes, uint16_t count);
// Reads the terminal's cursor into the model (terminal back end).
void QueryTerminalCursor(HostPlatform& host);
// The sequence that puts the terminal's cursor on column 1 of the row below
// the lowest row drawn, unless it stands lower already; 0 bytes when there
// is nothing to move. Async-signal-safe: `out` holds at least 32 bytes.
size_t BelowDrawingSequence(char* out);
// After a SIGWINCH: the model takes the terminal's new size and the terminal
// is drawn again from it. A key wait calls it and goes on waiting.
void TakeTerminalSize(HostPlatform& host);
// Key bytes the ANSI driver answers a status request with.
void QueueKeyBytes(const std::string& bytes);

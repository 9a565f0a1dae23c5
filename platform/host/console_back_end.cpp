// Choosing and running the console back end: a terminal on /dev/tty, the
// model alone (headless), or the model as standard output itself (virtual).
// The terminal's settings are put back on every way out.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/code_page.h"
#include "platform/host/atomic_file.h"
#include "platform/host/host_console.h"
#include "platform/host/host_platform.h"
#include "platform/host/keyboard_decoder.h"
#include "runtime/hot_path.h"

HostConsoleState HostConsole;
volatile sig_atomic_t HostResizePending = 0;

namespace {

constexpr int kCursorReplyWaitMs = 300;

int SizeFromEnvironment(const char* name, int fallback) {
  const char* value = std::getenv(name);
  if (value == nullptr) return fallback;
  int n = std::atoi(value);
  return n >= 1 && n <= 255 ? n : fallback;
}

// /dev/tty is the controlling terminal, so a descriptor is the same terminal
// when it is the controlling terminal of this session (or /dev/tty itself).
bool SameTerminal(int fd, int tty) {
  if (isatty(fd) && tcgetsid(fd) == getsid(0)) return true;
  struct stat a, b;
  return fstat(fd, &a) == 0 && fstat(tty, &b) == 0 && S_ISCHR(a.st_mode) && a.st_rdev == b.st_rdev;
}

// A terminal that takes no escape sequences (TERM=dumb, as in an editor's
// shell buffer) gets the model alone, as without a terminal.
bool DumbTerminal() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::strcmp(term, "dumb") == 0;
}

// Keys typed while the terminal was still in its own line mode wait in its
// queue, each Enter already made a line feed; the key reads give them back.
void NoteTypedAhead() {
  const struct termios& line = HostConsole.savedMode;
  int queued = 0;
  if ((line.c_lflag & ICANON) != 0 && (line.c_iflag & ICRNL) != 0 &&
      ioctl(HostConsole.tty, FIONREAD, &queued) == 0 && queued > 0)
    HostConsole.typedAhead = static_cast<size_t>(queued);
}

// Opens /dev/tty when this process may use it (it is in the foreground).
bool OpenTerminal() {
  int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return false;
  if (tcgetpgrp(tty) != getpgrp() || tcgetattr(tty, &HostConsole.savedMode) != 0) {
    close(tty);
    return false;
  }
  HostConsole.tty = tty;
  struct termios run = HostConsole.savedMode;
  run.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  run.c_iflag &= static_cast<tcflag_t>(~ICRNL);  // Enter is a carriage return, as on DOS
  run.c_cc[VMIN] = 1;
  run.c_cc[VTIME] = 0;
  HostConsole.runMode = run;
  return true;
}

// Everything a signal that ends the program must put right: only
// async-signal-safe calls.
// SIGTTOU is held back: by the time a stop or a kill arrives, the shell may
// have taken the terminal back (a job under `sh -c`), and a background
// tcsetattr would otherwise stop the program right there, raw.
void RestoreTerminalFromSignal() {
  if (!HostConsole.rawActive) return;
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &old);
  char below[32];
  size_t moves = BelowDrawingSequence(below);
  ssize_t ignored = moves == 0 ? 0 : write(HostConsole.tty, below, moves);
  static const char kReset[] = "\x1b[0m";
  ignored = write(HostConsole.tty, kReset, sizeof kReset - 1);
  (void)ignored;
  tcsetattr(HostConsole.tty, TCSANOW, &HostConsole.savedMode);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

bool InTerminalForeground() {
  return tcgetpgrp(HostConsole.tty) == getpgrp();
}

// While a child runs, Ctrl-C is the child's alone: batrun takes no break.
void OnInterrupt(int) {
  if (!HostWaitingForChild) HostBreakPending = 1;
}

void OnFatalSignal(int number) {
  RestoreTerminalFromSignal();
  signal(number, SIG_DFL);
  raise(number);
}

// Ctrl-\ likewise: nothing while a child runs, else what the default does,
// after the terminal is put right.
void OnQuit(int number) {
  if (!HostWaitingForChild) OnFatalSignal(number);
}

void OnStop(int) {
  int saved = errno;
  RestoreTerminalFromSignal();
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);  // stops here until the shell continues the program
  signal(SIGTSTP, OnStop);
  errno = saved;
}

// Continued (fg, or bg and later fg): back to the run's settings when the
// program has the terminal; in the background they wait for the next
// continue. The shell drew on the terminal, so the cursor is asked again.
void OnContinue(int) {
  int saved = errno;
  if (HostConsole.rawActive && InTerminalForeground()) {
    tcsetattr(HostConsole.tty, TCSANOW, &HostConsole.runMode);
    HostConsole.cursorKnown = false;
    HostConsole.lowestDrawnRow = -1;
  }
  errno = saved;
}

void OnResize(int) {
  HostResizePending = 1;
}

// The terminal's size, at most 255 x 255; false when it cannot be read.
bool TerminalSize(int* columns, int* rows) {
  struct winsize size;
  if (ioctl(HostConsole.tty, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
    return false;
  *columns = size.ws_col > 255 ? 255 : size.ws_col;
  *rows = size.ws_row > 255 ? 255 : size.ws_row;
  return true;
}

void Install(int number, void (*handler)(int), int flags) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(number, &action, nullptr);
}

// Signals ignored at start stay ignored (a child of nohup, a background job).
// False when the handler was not installed.
bool InstallUnlessIgnored(int number, void (*handler)(int), int flags) {
  struct sigaction old;
  if (sigaction(number, nullptr, &old) != 0) return false;
  NoteStartAction(number, old);
  if (old.sa_handler == SIG_IGN) return false;
  Install(number, handler, flags);
  return true;
}

// Every signal whose default action ends the process (SIGINT is
// Ctrl-Break, taken from the start; SIGQUIT is Ctrl-\): put right what the
// terminal back end changed. Writes of our own never raise SIGPIPE: they
// hold it back.
void InstallTerminalSignalHandlers() {
  InstallQuitHandler();
  for (int number : {
           SIGTERM,   SIGHUP,  SIGSEGV,   SIGBUS,  SIGFPE,  SIGILL,  SIGABRT, SIGUSR1, SIGUSR2,
           SIGALRM,   SIGXCPU, SIGVTALRM, SIGPROF, SIGXFSZ, SIGPIPE, SIGSYS,  SIGTRAP, SIGIO,
#ifdef SIGSTKFLT
           SIGSTKFLT,
#endif
#ifdef SIGPWR
           SIGPWR,
#endif
       })
    InstallUnlessIgnored(number, OnFatalSignal, SA_RESETHAND);
  InstallUnlessIgnored(SIGTSTP, OnStop, SA_RESTART);
  InstallUnlessIgnored(SIGCONT, OnContinue, SA_RESTART);
  // Restarting: a line read on the terminal goes on; a key wait's ppoll
  // returns, and the wait takes the new size.
  Install(SIGWINCH, OnResize, SA_RESTART);
}

void WriteScreenFile(const ScreenBuffer& screen, const std::string& path) {
  std::string text;
  for (uint8_t row = 0; row < screen.rows; ++row) {
    std::string bytes = screen.RowBytes(row);
    size_t end = bytes.find_last_not_of(std::string(" \0", 2));
    bytes.erase(end == std::string::npos ? 0 : end + 1);
    for (unsigned char c : bytes) {
      char utf8[4];
      text.append(utf8, EncodeUtf8(ScreenGlyph(HostConsole.codePage, c), utf8));
    }
    text += '\n';
  }
  std::string error;
  if (!WriteFileAtomically(path, text, 0644, error))
    std::fprintf(stderr, "batrun: BATRUN_SCREEN: cannot write %s: %s\n", path.c_str(),
                 error.c_str());
}

// Whether the key file names the terminal itself (/dev/tty or its device).
bool NamesTheTerminal(const char* path) {
  if (std::strcmp(path, "/dev/tty") == 0) return true;
  struct stat named, tty;
  return stat(path, &named) == 0 && fstat(HostConsole.tty, &tty) == 0 && S_ISCHR(named.st_mode) &&
         named.st_rdev == tty.st_rdev;
}

// Standard input that is the null device carries no answers: what a shell
// gives a job it starts with `&` without job control, not a choice of the
// user's.
bool StandardInputIsNull() {
  struct stat in, null;
  return fstat(0, &in) == 0 && stat("/dev/null", &null) == 0 && S_ISCHR(in.st_mode) &&
         in.st_rdev == null.st_rdev;
}

// Keys and Input's lines come from one source: a key file when one is named
// (the terminal when it names the terminal), else standard input unless that
// is a terminal or the null device; the screen is drawn on the terminal
// either way.
KeySource ChooseKeySource(const char* keyFile) {
  bool terminal = HostConsole.mode == ConsoleMode::Terminal;
  if (keyFile != nullptr && *keyFile != '\0')
    return terminal && NamesTheTerminal(keyFile) ? KeySource::Terminal : KeySource::KeyFile;
  if (terminal && (isatty(0) || StandardInputIsNull())) return KeySource::Terminal;
  return KeySource::StandardInput;
}

}  // namespace

// Until the first launch or the terminal's handlers, Ctrl-\ keeps its
// default, which is what the handler does then too.
void InstallQuitHandler() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  if (InstallUnlessIgnored(SIGQUIT, OnQuit, SA_RESTART)) NoteIgnoredWhileWaiting(SIGQUIT);
}

void RestoreTypedAhead(char* bytes, size_t count) {
  size_t n = count < HostConsole.typedAhead ? count : HostConsole.typedAhead;
  for (size_t i = 0; i < n; ++i)
    if (bytes[i] == '\n') bytes[i] = '\r';
  HostConsole.typedAhead -= n;
}

// Column 1 of the row below the drawing: a cursor move there, or, below the
// last row, a move to the last row and a line end that scrolls the terminal.
size_t BelowDrawingSequence(char* out) {
  const ScreenBuffer* screen = HostConsole.screen;
  int lowest = HostConsole.lowestDrawnRow;
  if (screen == nullptr || lowest < 0 || !HostConsole.cursorKnown || screen->cursorRow > lowest)
    return 0;
  int row = lowest + 1 < screen->rows ? lowest + 2 : screen->rows;  // 1-based
  size_t n = 0;
  out[n++] = '\x1b';
  out[n++] = '[';
  if (row >= 100) out[n++] = static_cast<char>('0' + row / 100);
  if (row >= 10) out[n++] = static_cast<char>('0' + row / 10 % 10);
  out[n++] = static_cast<char>('0' + row % 10);
  out[n++] = ';';
  out[n++] = '1';
  out[n++] = 'H';
  if (lowest + 1 >= screen->rows) {
    out[n++] = '\r';
    out[n++] = '\n';
  }
  return n;
}

void TakeTerminalSize(HostPlatform& host) {
  HostResizePending = 0;
  int columns, rows;
  if (HostConsole.mode != ConsoleMode::Terminal || !HostConsole.rawActive ||
      !TerminalSize(&columns, &rows))
    return;
  ScreenBuffer& screen = host.screen;
  if (columns == screen.columns && rows == screen.rows) return;
  screen.ResizeKeeping(static_cast<uint8_t>(columns), static_cast<uint8_t>(rows),
                       HostConsole.fillAttribute);
  if (HostConsole.lowestDrawnRow >= rows) HostConsole.lowestDrawnRow = rows - 1;
  HostConsole.renderer.Redraw(screen);
  HostConsole.renderer.Flush();
  HostConsole.cursorKnown = true;
}

void FlushConsoleOutput() {
  if (HostConsole.batchDepth == 0 && !HostConsole.renderer.out.empty())
    HostConsole.renderer.Flush();
}

void RestoreTerminalMode() {
  if (!HostConsole.rawActive) return;
  if (HostConsole.renderer.coloured) HostConsole.renderer.Raw("\x1b[0m");
  HostConsole.renderer.Flush();
  HostConsole.renderer.coloured = false;
  HostConsole.renderer.Forget();
  tcsetattr(HostConsole.tty, TCSADRAIN, &HostConsole.savedMode);
  HostConsole.rawActive = false;
}

// Marked first, so that a signal that ends the program in between still
// puts the settings back.
void ApplyRunTerminalMode() {
  if (HostConsole.mode != ConsoleMode::Terminal || HostConsole.rawActive) return;
  HostConsole.rawActive = true;
  tcsetattr(HostConsole.tty, TCSADRAIN, &HostConsole.runMode);
  HostConsole.renderer.Forget();
  HostConsole.cursorKnown = false;
  HostConsole.lowestDrawnRow = -1;  // the terminal's rows may have moved meanwhile
}

// Asks the terminal where its cursor is (ESC [ 6 n, answered by ESC [ row ;
// column R). Keys typed meanwhile are kept for the key reads.
void QueryTerminalCursor(HostPlatform& host) {
  HostConsole.renderer.Raw("\x1b[6n");
  HostConsole.renderer.Flush();
  int64_t deadline = MonotonicMilliseconds() + kCursorReplyWaitMs;
  std::string received;
  for (;;) {
    int64_t left = deadline - MonotonicMilliseconds();
    if (left <= 0) break;
    struct pollfd in {
      HostConsole.tty, POLLIN, 0
    };
    if (poll(&in, 1, static_cast<int>(left)) <= 0) {
      if (errno == EINTR) continue;
      break;
    }
    char buffer[64];
    ssize_t n = read(HostConsole.tty, buffer, sizeof buffer);
    if (n <= 0) break;
    RestoreTypedAhead(buffer, static_cast<size_t>(n));
    received.append(buffer, static_cast<size_t>(n));
    size_t start, length;
    int row, column;
    if (FindCursorReply(received, &start, &length, &row, &column)) {
      if (row >= 1 && row <= host.screen.rows)
        host.screen.cursorRow = static_cast<uint8_t>(row - 1);
      if (column >= 1 && column <= host.screen.columns)
        host.screen.cursorColumn = static_cast<uint8_t>(column - 1);
      received.erase(start, length);
      break;
    }
  }
  if (!received.empty()) {
    if (HostConsole.pendingBytes.empty()) HostConsole.pendingSince = MonotonicMilliseconds();
    HostConsole.pendingBytes += received;
  }
  HostConsole.cursorKnown = true;
}

// At start only what every script needs: Ctrl-C. The rest waits for the
// first console operation, unless standard output is the console itself
// (virtual) or the final screen is asked for.
void HostPlatform::InitialiseConsoleBackEnd() {
  // No SA_RESTART: a Ctrl-C ends a blocking read or sleep at once. The
  // handler knows when a child runs, so no launch has to swap it out.
  if (InstallUnlessIgnored(SIGINT, OnInterrupt, 0)) NoteIgnoredWhileWaiting(SIGINT);
  if ((settings.console != nullptr && std::strcmp(settings.console, "virtual") == 0) ||
      (settings.screenFile != nullptr && *settings.screenFile != '\0'))
    StartConsole();
}

// The back end: a terminal when /dev/tty opens (and the program is in its
// foreground), else the model alone; the screen's size; the key source.
void HostPlatform::StartConsole() {
  consoleStarted = true;
  HostConsole.codePage = CodePageFromEnvironment();
  if (settings.screenFile != nullptr && *settings.screenFile != '\0')
    HostConsole.screenFile = settings.screenFile;
  std::string mode = settings.console != nullptr ? settings.console : "";
  int columns = SizeFromEnvironment("COLUMNS", 80);
  int rows = SizeFromEnvironment("LINES", 25);
  if (mode == "virtual") {
    HostConsole.mode = ConsoleMode::Virtual;
    HostConsole.standardOutputIsConsole = true;
  } else if (mode != "headless" && !DumbTerminal() && OpenTerminal()) {
    HostConsole.mode = ConsoleMode::Terminal;
    // Before the run's mode goes on: a signal from then on puts it right.
    InstallTerminalSignalHandlers();
    HostConsole.renderer.fd = HostConsole.tty;
    HostConsole.renderer.codePage = HostConsole.codePage;
    TerminalSize(&columns, &rows);
    HostConsole.standardOutputIsConsole = SameTerminal(1, HostConsole.tty);
    ApplyRunTerminalMode();
    NoteTypedAhead();
  }
  screen.Resize(static_cast<uint8_t>(columns), static_cast<uint8_t>(rows));
  HostConsole.screen = &screen;
  HostConsole.keySource = ChooseKeySource(settings.keyFile);
  if (HostConsole.keySource == KeySource::KeyFile) HostConsole.keyFilePath = settings.keyFile;
}

// However the program ends on the terminal, the shell's next line comes
// below what the script drew.
void HostPlatform::ShutdownConsoleBackEnd() {
  if (HostConsole.rawActive) {
    char below[32];
    size_t n = BelowDrawingSequence(below);
    if (n > 0) {
      HostConsole.renderer.Raw(std::string(below, n));
      HostConsole.renderer.Forget();
    }
  }
  RestoreTerminalMode();
  if (!HostConsole.screenFile.empty()) WriteScreenFile(screen, HostConsole.screenFile);
}

void HostPlatform::SuspendConsole() {
  RestoreTerminalMode();
}

void HostPlatform::ResumeConsole() {
  ApplyRunTerminalMode();
}

void HostPlatform::ExchangeConsole() {
  static bool suspended = false;
  if (suspended)
    ResumeConsole();
  else
    SuspendConsole();
  suspended = !suspended;
}

// Standard output that is no terminal (a file, a pipe, /dev/null) can be
// neither the terminal nor the virtual console (which starts with the
// program): its writes need no console.
BATRUN_HOT bool HostPlatform::StandardOutputIsConsole() {
  if (!consoleStarted && !StandardOutputIsTerminal()) return false;
  EnsureConsole();
  return HostConsole.standardOutputIsConsole;
}

void HostPlatform::WriteStandardOutputToConsole(const uint8_t* bytes, uint16_t count) {
  TeletypeWrite(*this, bytes, count);
}

bool HostPlatform::BeginLineInput(int fd) {
  EnsureConsole();
  if (!HostConsole.rawActive || !SameTerminal(fd, HostConsole.tty)) return false;
  HostConsole.typedAhead = 0;  // the line read takes them as typed
  RestoreTerminalMode();
  return true;
}

void HostPlatform::EndLineInput(bool switched) {
  if (switched) ApplyRunTerminalMode();
}

// The console on the host: for now the model alone (headless).
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/host/host_platform.h"

void HostPlatform::InitialiseConsoleBackEnd() {
  int columns = 80, rows = 25;
  if (const char* c = std::getenv("COLUMNS")) columns = std::atoi(c);
  if (const char* r = std::getenv("LINES")) rows = std::atoi(r);
  if (columns < 1 || columns > 255) columns = 80;
  if (rows < 1 || rows > 255) rows = 25;
  screen.Resize(static_cast<uint8_t>(columns), static_cast<uint8_t>(rows));
}

void HostPlatform::ShutdownConsoleBackEnd() {}

DosDate HostPlatform::GetDate() {
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  return DosDate{static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint8_t>(local.tm_mon + 1),
                 static_cast<uint8_t>(local.tm_mday), static_cast<uint8_t>(local.tm_wday)};
}

DosTime HostPlatform::GetTime() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local;
  localtime_r(&now.tv_sec, &local);
  return DosTime{static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
                 static_cast<uint8_t>(local.tm_sec), static_cast<uint8_t>(now.tv_nsec / 10000000)};
}

void HostPlatform::SetCursorPosition(uint8_t column, uint8_t row) {
  if (column < screen.columns && row < screen.rows) {
    screen.cursorColumn = column;
    screen.cursorRow = row;
  }
}

void HostPlatform::GetCursorPosition(uint8_t* column, uint8_t* row) {
  *column = screen.cursorColumn;
  *row = screen.cursorRow;
}

bool HostPlatform::ReadAttributeAtCursor(uint8_t*) { return false; }

void HostPlatform::WriteCells(uint8_t column, uint8_t row, uint8_t character, uint8_t attribute,
                              uint16_t count) {
  screen.WriteCells(column, row, character, attribute, count);
}

void HostPlatform::ScrollUp(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom,
                            uint8_t lines, uint8_t attribute) {
  screen.ScrollUp(left, top, right, bottom, lines, attribute);
}

bool HostPlatform::KeyAvailable() {
  struct pollfd in{0, POLLIN, 0};
  return poll(&in, 1, 0) > 0;
}

// Keys from standard input, a byte each; its end ends the program as
// Ctrl-Break does.
uint16_t HostPlatform::ReadKey() {
  uint8_t c = 0;
  ssize_t n;
  do n = read(0, &c, 1);
  while (n < 0 && errno == EINTR);
  if (n <= 0 || c == 3) {
    if (breakHandler != nullptr) breakHandler();
    Exit(255);
  }
  return c;
}

void HostPlatform::WaitForKeyOrMinute() {
  struct pollfd in{0, POLLIN, 0};
  poll(&in, 1, 60000);
}

void HostPlatform::DelayMilliseconds(uint16_t milliseconds) {
  struct timespec wait{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

#include "platform/web/web_platform.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>

#include "platform/web/web_imports.h"
#include "program/startup.h"
#include "tools/assembler.h"

namespace {

constexpr int kBiosKey = 1 << 24;
constexpr uint16_t kFirstFileHandle = 5;
constexpr uint16_t kBackspaceKey = 0x0E08;
constexpr uint16_t kEnterKey = 0x1C0D;
// The nesting budget, in the memory the frame address measures. Most of a
// WebAssembly frame lives on the engine's own stack instead, which ends at
// about 6,000 Calls in V8 (less in the Asyncify form): 32 KB here hold some
// 2,000 Calls or a hundred ForFiles passes, so the floor ends a deep
// nesting first in every engine. Where an engine's stack still runs out,
// the page reports the same run-time error 202 (runner.js).
constexpr uintptr_t kStackBudget = 32 << 10;
// Instructions between two looks at the page's clock.
constexpr uint32_t kTickSteps = 4096;

// The programs Run finds: in PATH's directory, and the interpreter COMSPEC
// names, which runs the same table for "Run shell" lines.
const char* const kTablePrograms[] = {"C:\\DOS\\ECHO.COM", "C:\\DOS\\DIR.COM", "C:\\DOS\\SET.COM",
                                      "C:\\COMMAND.COM"};

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('\\');
  std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  return name.substr(0, name.find('.'));
}

// The browser's clock: milliseconds since 1970.
double WallMilliseconds() {
  using namespace std::chrono;
  return static_cast<double>(
      duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  return text;
}

}  // namespace

WebPlatform::WebPlatform() {
  rules = kDosRules;
  stepBudget = UINT64_MAX;
  ResetDisk();
}

void WebPlatform::ResetDisk() {
  disk.clear();
  files.clear();
  for (const char* program : kTablePrograms) files.emplace_back(program);
}

void WebPlatform::ClearDisk() {
  ResetDisk();
}

void WebPlatform::AddFile(const std::string& name, std::vector<uint8_t> bytes) {
  std::string path = DiskPath(
      ByteView{reinterpret_cast<const uint8_t*>(name.data()), static_cast<uint16_t>(name.size())});
  if (disk.find(path) == disk.end()) files.push_back(path);
  disk[path] = std::move(bytes);
}

void WebPlatform::SetEnvironmentLines(const std::string& lines) {
  environment = {"PATH=C:\\DOS", "COMSPEC=C:\\COMMAND.COM"};
  size_t at = 0;
  while (at < lines.size()) {
    size_t end = lines.find('\n', at);
    if (end == std::string::npos) end = lines.size();
    std::string line = lines.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t equals = line.find('=');
    if (equals != std::string::npos && equals > 0) {
      // A name given again replaces the default.
      std::string name = Upper(line.substr(0, equals + 1));
      std::erase_if(environment, [&](const std::string& entry) {
        return entry.compare(0, name.size(), name) == 0;
      });
      environment.push_back(name + line.substr(equals + 1));
    }
    at = end + 1;
  }
}

int WebPlatform::RunSource(const std::string& source) {
  screen = ScreenBuffer{};
  driver = AnsiDriver{};
  handles.clear();
  pendingLine.clear();
  pendingKey = -1;
  replyKeys.clear();
  screenChanged = true;
  std::vector<uint8_t> image;
  std::vector<std::string> messages;
  bool assembled = Assemble(source, "script.bsa", image, messages);
  for (const std::string& message : messages) ProgramOutput(message + "\r\n");
  if (!assembled) {
    ShowScreen();
    exitCode = 1;
    return exitCode;
  }
  // The run ends in Exit, which leaves through the page's exception handler
  // (web_exit): no frame of the run is left to return to, and none of them
  // has to be unwound by setjmp and longjmp, which Asyncify cannot rewind.
  Prepare(image);
  stackFloor = reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) - kStackBudget;
  RunScript();
}

void WebPlatform::ShowScreen() {
  size_t cells = static_cast<size_t>(screen.columns) * screen.rows;
  glyphs.resize(cells);
  attributes.resize(cells);
  for (size_t i = 0; i < cells; ++i) {
    glyphs[i] = ScreenGlyph(codePage, screen.cells[i].character);
    attributes[i] = screen.cells[i].attribute;
  }
  web_show(glyphs.data(), attributes.data(), screen.columns, screen.rows, screen.cursorColumn,
           screen.cursorRow);
  screenChanged = false;
}

void WebPlatform::Exit(uint8_t code) {
  ShowScreen();
  exitCode = code;
  web_exit(code);
}

void WebPlatform::RuntimeError(uint8_t code) {
  ProgramOutput("Runtime error " + std::to_string(code) + "\r\n");
  Exit(code);
}

void WebPlatform::Break() {
  if (breakHandler != nullptr) breakHandler();
  Exit(255);
}

// A long loop gives the page its turn about once a frame: the screen drawn,
// Stop and the keys seen.
void WebPlatform::InstructionBoundary() {
  if (++stepsSinceTick < kTickSteps) return;
  stepsSinceTick = 0;
  if (web_stop_requested()) Break();
  if (!web_frame_due()) return;
  if (screenChanged) ShowScreen();
  web_yield();
  if (web_stop_requested()) Break();
}

// The console has no bell; a cursor report (ESC [6n) is answered as typed
// keys, as the ANSI driver does on DOS.
namespace {
WebPlatform* ReplyTarget = nullptr;  // the platform whose console is written
}

void WebPlatform::QueueReply(const char* bytes, size_t count) {
  ReplyTarget->replyKeys.append(bytes, count);
}

void WebPlatform::WriteConsole(const char* bytes, size_t count) {
  static const AnsiOutlet kOutlet{nullptr, QueueReply};
  ReplyTarget = this;
  while (count > 0) {
    uint16_t part = static_cast<uint16_t>(std::min<size_t>(count, 0xFFFF));
    driver.Write(*this, kOutlet, reinterpret_cast<const uint8_t*>(bytes), part);
    bytes += part;
    count -= part;
  }
}

// --- The disk in memory

DosResult WebPlatform::CreateFile(ByteView path) {
  std::string name = DiskPath(path);
  if (disk.find(name) == disk.end()) files.push_back(name);
  disk[name].clear();
  uint16_t handle = kFirstFileHandle;
  while (handles.count(handle) != 0) ++handle;
  handles[handle] = OpenFileState{name, 0};
  return DosResult{handle, kDosOk};
}

DosResult WebPlatform::OpenFile(ByteView path, OpenAccess) {
  std::string name = DiskPath(path);
  if (disk.find(name) == disk.end()) return DosResult{0, kDosFileNotFound};
  uint16_t handle = kFirstFileHandle;
  while (handles.count(handle) != 0) ++handle;
  handles[handle] = OpenFileState{name, 0};
  return DosResult{handle, kDosOk};
}

DosResult WebPlatform::ReadFile(uint16_t handle, uint8_t* buffer, uint16_t count) {
  if (handle == kStandardInput) {
    if (pendingLine.empty()) ReadConsoleLine();
    uint16_t n = static_cast<uint16_t>(std::min<size_t>(count, pendingLine.size()));
    std::memcpy(buffer, pendingLine.data(), n);
    pendingLine.erase(0, n);
    return DosResult{n, kDosOk};
  }
  auto open = handles.find(handle);
  if (open == handles.end()) return DosResult{0, kDosInvalidHandle};
  const std::vector<uint8_t>& bytes = disk[open->second.path];
  uint32_t at = std::min<uint32_t>(open->second.position, static_cast<uint32_t>(bytes.size()));
  uint16_t n = static_cast<uint16_t>(std::min<size_t>(count, bytes.size() - at));
  std::memcpy(buffer, bytes.data() + at, n);
  open->second.position = at + n;
  return DosResult{n, kDosOk};
}

DosResult WebPlatform::WriteFile(uint16_t handle, const uint8_t* bytes, uint16_t count) {
  if (handle == kStandardOutput || handle == kStandardError) {
    WriteConsole(reinterpret_cast<const char*>(bytes), count);
    return DosResult{count, kDosOk};
  }
  auto open = handles.find(handle);
  if (open == handles.end()) return DosResult{0, kDosInvalidHandle};
  std::vector<uint8_t>& file = disk[open->second.path];
  uint32_t at = open->second.position;
  if (count == 0) {
    file.resize(at);
    return DosResult{0, kDosOk};
  }
  if (file.size() < at + count) file.resize(at + count);
  std::memcpy(file.data() + at, bytes, count);
  open->second.position = at + count;
  return DosResult{count, kDosOk};
}

DosResult WebPlatform::SeekFile(uint16_t handle, int32_t offset, SeekOrigin origin,
                                uint32_t* position) {
  auto open = handles.find(handle);
  if (open == handles.end()) {
    if (position != nullptr) *position = 0;
    return DosResult{0, handle <= kStandardError ? kDosOk : kDosInvalidHandle};
  }
  int64_t base = origin == kSeekStart     ? 0
                 : origin == kSeekCurrent ? open->second.position
                                          : static_cast<int64_t>(disk[open->second.path].size());
  int64_t target = std::max<int64_t>(0, base + offset);
  open->second.position = static_cast<uint32_t>(target);
  if (position != nullptr) *position = open->second.position;
  return DosResult{0, kDosOk};
}

DosResult WebPlatform::CloseFile(uint16_t handle) {
  if (handle <= kStandardError) return DosResult{0, kDosOk};
  return DosResult{0, handles.erase(handle) != 0 ? kDosOk : kDosInvalidHandle};
}

DosResult WebPlatform::DeviceInformation(uint16_t handle) {
  if (handle <= kStandardError) return DosResult{kDeviceInfoIsDevice, kDosOk};
  return DosResult{0, handles.count(handle) != 0 ? kDosOk : kDosInvalidHandle};
}

// The disk has one directory tree, C:\, and no current directory but its root.
bool WebPlatform::FullPath(ByteView path, CountedString<255>& result) {
  std::string full = DiskPath(path);
  if (full.size() > 255) return false;
  result.Assign(reinterpret_cast<const uint8_t*>(full.data()), static_cast<uint16_t>(full.size()));
  return true;
}

// --- Programs: a small table, by base name

uint16_t WebPlatform::Execute(ByteView program, const uint8_t* commandTail,
                              uint16_t environmentSegment) {
  std::string name = BaseName(DiskPath(program));
  std::string arguments(reinterpret_cast<const char*>(commandTail + 1), commandTail[0]);
  if (!arguments.empty() && arguments[0] == ' ') arguments.erase(0, 1);
  if (name == "COMMAND") {
    // "/C line": the line's first word names a program of the table.
    if (arguments.size() >= 2 && arguments[0] == '/' && (arguments[1] | 0x20) == 'c')
      arguments.erase(0, 2);
    while (!arguments.empty() && arguments[0] == ' ') arguments.erase(0, 1);
    size_t space = arguments.find(' ');
    name = Upper(arguments.substr(0, space));
    arguments = space == std::string::npos ? "" : arguments.substr(space + 1);
    if (name.empty()) return kDosOk;
    childReturnCode = RunTableProgram(name, arguments, environmentSegment);
    if (childReturnCode == kDosFileNotFound) {
      ProgramOutput("Bad command or file name\r\n");
      childReturnCode = 1;
    }
    return kDosOk;
  }
  uint16_t code = RunTableProgram(name, arguments, environmentSegment);
  if (code == kDosFileNotFound) return kDosFileNotFound;
  childReturnCode = code;
  return kDosOk;
}

uint16_t WebPlatform::RunTableProgram(const std::string& name, const std::string& arguments,
                                      uint16_t environmentSegment) {
  if (name == "ECHO") {
    ProgramOutput((arguments.empty() ? std::string("ECHO is on.") : arguments) + "\r\n");
    return 0;
  }
  if (name == "DIR") {
    for (const std::string& file : files) {
      auto found = disk.find(file);
      size_t size = found == disk.end() ? 0 : found->second.size();
      ProgramOutput(file + "  " + std::to_string(size) + "\r\n");
    }
    ProgramOutput(std::to_string(files.size()) + " file(s)\r\n");
    return 0;
  }
  if (name == "SET") {
    if (arguments.find('=') != std::string::npos) {
      SetChildVariable(Upper(arguments.substr(0, arguments.find('='))) +
                       arguments.substr(arguments.find('=')));
      return 0;
    }
    for (const std::string& entry : EnvironmentEntries(memory, environmentSegment))
      ProgramOutput(entry + "\r\n");
    return 0;
  }
  return kDosFileNotFound;
}

// --- Clock and screen

DosDate WebPlatform::GetDate() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return DosDate{static_cast<uint16_t>(local.tm_year + 1900),
                 static_cast<uint8_t>(local.tm_mon + 1), static_cast<uint8_t>(local.tm_mday),
                 static_cast<uint8_t>(local.tm_wday)};
}

DosTime WebPlatform::GetTime() {
  double now = WallMilliseconds();
  std::time_t seconds = static_cast<std::time_t>(now / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  auto hundredths = static_cast<uint8_t>(static_cast<int64_t>(now) % 1000 / 10);
  return DosTime{static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
                 static_cast<uint8_t>(local.tm_sec), hundredths};
}

void WebPlatform::SetCursorPosition(uint8_t column, uint8_t row) {
  FakePlatform::SetCursorPosition(column, row);
  screenChanged = true;
}

void WebPlatform::WriteCells(uint8_t column, uint8_t row, uint8_t character, uint8_t attribute,
                             uint16_t count) {
  FakePlatform::WriteCells(column, row, character, attribute, count);
  screenChanged = true;
}

void WebPlatform::ScrollUp(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t lines,
                           uint8_t attribute) {
  FakePlatform::ScrollUp(left, top, right, bottom, lines, attribute);
  screenChanged = true;
}

// --- Keys

// The next key as a BIOS key word, -1 when none waits; a typed character the
// code page lacks is dropped.
int WebPlatform::NextKey() {
  if (pendingKey >= 0) {
    int key = pendingKey;
    pendingKey = -1;
    return key;
  }
  if (!replyKeys.empty()) {
    auto key = static_cast<uint8_t>(replyKeys.front());
    replyKeys.erase(0, 1);
    return key;
  }
  for (;;) {
    int key = web_next_key();
    if (key < 0) return -1;
    if (key & kBiosKey) return key & 0xFFFF;
    uint8_t byte;
    if (UnicodeToCodePage(codePage, static_cast<uint32_t>(key), byte) ||
        ControlGlyphToByte(static_cast<uint32_t>(key), byte))
      return byte;
  }
}

bool WebPlatform::KeyAvailable() {
  if (web_stop_requested()) Break();
  if (pendingKey < 0) pendingKey = NextKey();
  return pendingKey >= 0;
}

uint16_t WebPlatform::ReadKey() {
  if (screenChanged) ShowScreen();
  for (;;) {
    if (web_stop_requested()) return 0;  // Ctrl-Break, as the BIOS gives it
    int key = NextKey();
    if (key >= 0) return static_cast<uint16_t>(key);
    web_wait(60000, 1);
  }
}

void WebPlatform::WaitForKeyOrMinute() {
  if (screenChanged) ShowScreen();
  if (KeyAvailable()) return;
  double now = WallMilliseconds();
  int untilMinute = 60000 - static_cast<int>(static_cast<int64_t>(now) % 60000);
  web_wait(untilMinute, 1);
  if (web_stop_requested()) Break();
}

void WebPlatform::DelayMilliseconds(uint16_t milliseconds) {
  if (screenChanged) ShowScreen();
  double end = WallMilliseconds() + milliseconds;
  for (double now = WallMilliseconds(); now < end; now = WallMilliseconds()) {
    web_wait(static_cast<int>(end - now) + 1, 0);
    if (web_stop_requested()) Break();
  }
}

// A line typed on the console, as DOS reads standard input from it: shown
// as it is typed, Backspace takes back the last character, Enter ends it.
void WebPlatform::ReadConsoleLine() {
  std::string line;
  for (;;) {
    uint16_t key = ReadKey();
    if (key == 0) Break();
    uint8_t c = static_cast<uint8_t>(key & 0xFF);
    if (key == kEnterKey || c == '\r') {
      ProgramOutput("\r\n");
      pendingLine = line + "\r\n";
      return;
    }
    if (key == kBackspaceKey || c == '\b') {
      if (!line.empty()) {
        line.pop_back();
        ProgramOutput("\b \b");
      }
    } else if (c >= 0x20 && line.size() < 127) {
      line += static_cast<char>(c);
      WriteConsole(reinterpret_cast<const char*>(&c), 1);
    }
    if (screenChanged) ShowScreen();
  }
}

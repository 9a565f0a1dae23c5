/*
 * Runs a script against simulated DOS services: output is collected in strings, while input, keys,
 * date and time come from members set beforehand. RunImage calls Prepare, then starts the script
 * under a setjmp; Exit records the code and jumps back there, and a runtime error, a used-up step
 * budget and an empty key queue all end through it. Searches and attribute queries read the paths
 * in `files`, and Execute looks programs up in a table. Prepare leaves the key queue, the screen
 * and the recorded calls alone, so they carry over into the next run.
 */
#include "platform/fake_platform.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "console/console_services.h"
#include "platform/stack_floor.h"
#include "program/startup.h"
#include "runtime/script_image.h"

int FakePlatform::RunImage(const std::vector<uint8_t>& image) {
  Prepare(image);
  stackFloor = HostStackFloor(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
  running = true;
  // The first return of setjmp is 0 and starts the script; the longjmp in Exit makes it return 1,
  // which skips RunScript. A script that returns without Exit leaves exitCode at the -1 set by
  // Prepare.
  if (setjmp(exitPoint) == 0) RunScript();
  running = false;
  return exitCode;
}

void FakePlatform::Prepare(const std::vector<uint8_t>& image) {
  if (imageObserver != nullptr) imageObserver(image);
  // Exit jumps out past whatever would have released the script's blocks, so those left by the
  // last run are freed here.
  ReleaseHeap();
  BuildDosMemory(memory, environment, environmentRoom, programPath);
  if (shapeMemory) shapeMemory(memory);
  standardOutput.clear();
  standardError.clear();
  exitCode = -1;
  budgetExhausted = false;
  steps = 0;
  inputPosition = 0;
  SetPlatform(this);
  ResetRuntimeState();
  LoadScriptImage(image.data(), static_cast<uint32_t>(image.size()));
}

FakePlatform::~FakePlatform() {
  ReleaseHeap();
}

void FakePlatform::ReleaseHeap() {
  for (auto& [block, size] : heapBlocks) std::free(block);
  heapBlocks.clear();
  heapUsed = 0;
}

ByteView FakePlatform::CommandTail() {
  // The view points into commandTail, so the string must stay unchanged while the view is in use.
  // A tail of 70000 bytes is given as 65535.
  return ByteView{reinterpret_cast<const uint8_t*>(commandTail.data()),
                  static_cast<uint16_t>(commandTail.size() > 0xFFFF ? 0xFFFF : commandTail.size())};
}

void FakePlatform::Exit(uint8_t code) {
  exitCode = code;
  // The jump needs the frame of RunImage to be live. After Prepare alone `running` is false, and
  // an Exit aborts the process.
  if (running) std::longjmp(exitPoint, 1);
  std::abort();
}

void FakePlatform::RuntimeError(uint8_t code) {
  standardError += "Runtime error " + std::to_string(code) + "\n";
  Exit(code);
  __builtin_unreachable();
}

void FakePlatform::InstructionBoundary() {
  // With a budget of 100000, that many boundaries pass and the next one stops the run. The exit
  // code is then 0, as a script may give itself, so budgetExhausted tells the two apart.
  if (++steps > stepBudget) {
    budgetExhausted = true;
    Exit(0);
  }
}

FarBytes FakePlatform::Memory(uint16_t segment, uint16_t offset, uint16_t length) {
  return FarBytes{DosMemoryAt(memory, segment, offset, length)};
}

uint16_t FakePlatform::ReleaseBlock(uint16_t segment) {
  return ReleaseDosBlock(memory, segment);
}

void* FakePlatform::AllocateHeapBlock(uint16_t size) {
  // The sum is taken in 32 bits and may reach the limit exactly: with 0xFFF0 bytes used of
  // 0x10000, a block of 0x10 fits and one of 0x11 is refused.
  if (heapUsed + size > heapLimit) return nullptr;
  void* block = std::malloc(size);
  heapBlocks[block] = size;
  heapUsed += size;
  return block;
}

void FakePlatform::ReleaseHeapBlock(void* block, uint16_t) {
  auto it = heapBlocks.find(block);
  if (it == heapBlocks.end()) return;
  // The size recorded at allocation counts here, not the caller's argument, so heapUsed stays the
  // sum of the table.
  heapUsed -= it->second;
  heapBlocks.erase(it);
  std::free(block);
}

DosResult FakePlatform::CreateFile(ByteView) {
  return DosResult{0, kDosPathNotFound};
}
// Names in `files` cannot be opened either: the list serves only searches and attribute queries.
DosResult FakePlatform::OpenFile(ByteView, OpenAccess) {
  return DosResult{0, kDosFileNotFound};
}

DosResult FakePlatform::ReadFile(uint16_t handle, uint8_t* buffer, uint16_t count) {
  if (handle != kStandardInput) return DosResult{0, kDosInvalidHandle};
  size_t available = standardInput.size() - inputPosition;
  // At the end of the input n is 0 and the call still succeeds, which is how DOS reports end of
  // file. Ten bytes read four at a time give 4, 4, 2, then 0.
  uint16_t n = static_cast<uint16_t>(available < count ? available : count);
  std::memcpy(buffer, standardInput.data() + inputPosition, n);
  inputPosition += n;
  return DosResult{n, kDosOk};
}

DosResult FakePlatform::WriteFile(uint16_t handle, const uint8_t* bytes, uint16_t count) {
  // The console copy comes in addition to the capture below, so standardOutput holds the bytes in
  // either case.
  if (handle == kStandardOutput && standardOutputIsConsole) ConsoleWrite(ByteView{bytes, count});
  if (handle == kStandardOutput)
    standardOutput.append(reinterpret_cast<const char*>(bytes), count);
  else if (handle == kStandardError)
    standardError.append(reinterpret_cast<const char*>(bytes), count);
  else
    return DosResult{0, kDosInvalidHandle};
  return DosResult{count, kDosOk};
}

DosResult FakePlatform::SeekFile(uint16_t, int32_t, SeekOrigin, uint32_t* position) {
  if (position != nullptr) *position = 0;
  return DosResult{0, kDosOk};
}

DosResult FakePlatform::CloseFile(uint16_t) {
  return DosResult{0, kDosOk};
}

DosResult FakePlatform::DeviceInformation(uint16_t handle) {
  // The two flags decide for standard output alone; the other handles up to standard error count
  // as devices, and higher ones as files.
  bool device = handle == kStandardOutput ? standardOutputIsDevice || standardOutputIsConsole
                                          : handle <= kStandardError;
  return DosResult{static_cast<uint16_t>(device ? kDeviceInfoIsDevice : 0), kDosOk};
}

namespace {

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c;
}

// DOS wildcards on 8.3 names: "*" takes the rest of its part, "?" one
// character or none; a name without a dot has an empty extension.
bool MatchesPart(const std::string& pattern, const std::string& name) {
  size_t n = 0;
  for (size_t p = 0; p < pattern.size(); ++p) {
    // What follows the star in the pattern is not looked at, so "A*B" also takes "AXC".
    if (pattern[p] == '*') return true;
    if (pattern[p] == '?') {
      if (n < name.size()) ++n;
      continue;
    }
    if (n >= name.size() || name[n] != pattern[p]) return false;
    ++n;
  }
  // Name characters left over mean no match: "AB" does not take "ABC", while "AB?" takes both.
  return n == name.size();
}

bool Matches(const std::string& pattern, const std::string& name) {
  // The split is at the last dot. Without one the extension is empty, so "*" takes README but not
  // A.TXT, while "*.*" takes both.
  size_t p = pattern.rfind('.'), d = name.rfind('.');
  std::string pb = pattern.substr(0, p), pe = p == std::string::npos ? "" : pattern.substr(p + 1);
  std::string nb = name.substr(0, d), ne = d == std::string::npos ? "" : name.substr(d + 1);
  return MatchesPart(pb, nb) && MatchesPart(pe, ne);
}

}  // namespace

// A DOS path in the form `files` holds: upper case, backslashes, C: and the
// root added to a relative name. "." and ".." are kept as written (no file
// has them, so such a path names nothing).
std::string DiskPath(ByteView path) {
  std::string text;
  for (uint16_t i = 0; i < path.length && path.data[i] != 0; ++i)
    text += path.data[i] == '/' ? '\\' : Upper(static_cast<char>(path.data[i]));
  // "data/a.txt" becomes "C:\DATA\A.TXT", "\X" becomes "C:\X", "d:x" becomes "D:\X", and an empty
  // path becomes "C:\".
  if (text.size() < 2 || text[1] != ':')
    text = (text.empty() || text[0] != '\\' ? "C:\\" : "C:") + text;
  else if (text.size() == 2 || text[2] != '\\')
    text = text.substr(0, 2) + "\\" + text.substr(2);
  return text;
}

DosResult FakePlatform::GetFileAttributes(ByteView path) {
  std::string wanted = DiskPath(path);
  for (const std::string& file : files) {
    if (file == wanted) return DosResult{kAttrArchive, kDosOk};
    // The backslash after the prefix keeps the match to whole names: with "C:\DATA\A.TXT" on the
    // disk, "C:\DATA" is a directory but "C:\DAT" is not found. The size comparison keeps that
    // index inside the string.
    if (file.size() > wanted.size() && file.compare(0, wanted.size(), wanted) == 0 &&
        file[wanted.size()] == '\\')
      return DosResult{kAttrDirectory, kDosOk};
  }
  return DosResult{0, kDosFileNotFound};
}

// The names in the pattern's directory that match, files and directories
// alike, each once, in the order of `files`.
uint16_t FakePlatform::FindFirst(ByteView pattern, uint16_t, FindState& state) {
  std::string full = DiskPath(pattern);
  // DiskPath puts a backslash into every path it returns, so the split always finds one.
  size_t split = full.rfind('\\');
  std::string directory = full.substr(0, split + 1), mask = full.substr(split + 1);
  std::vector<std::string> names;
  for (const std::string& file : files) {
    if (file.compare(0, directory.size(), directory) != 0) continue;
    std::string rest = file.substr(directory.size());
    // Only the next path component counts, so files below a subdirectory yield that directory's
    // name: "C:\DATA\A.TXT" searched with "C:\*.*" gives DATA.
    std::string name = rest.substr(0, rest.find('\\'));
    if (!mask.empty() && Matches(mask, name) &&
        std::find(names.begin(), names.end(), name) == names.end())
      names.push_back(name);
  }
  // Search numbers start at 1, so 0 matches no entry, and FindNext or FindClose after a failed
  // search does nothing.
  state.handle = 0;
  if (names.empty()) return kDosNoMoreFiles;
  state.handle = nextSearch++;
  searches[state.handle] = std::move(names);
  return FindStep(state) ? kDosOk : kDosNoMoreFiles;
}

uint16_t FakePlatform::FindNext(FindState& state) {
  return FindStep(state) ? kDosOk : kDosNoMoreFiles;
}

bool FakePlatform::FindStep(FindState& state) {
  auto it = searches.find(state.handle);
  if (it == searches.end() || it->second.empty()) return false;
  const std::string& name = it->second.front();
  state.name.Assign(reinterpret_cast<const uint8_t*>(name.data()), name.size());
  // `name` refers into the list, so it is erased only after Assign has used it. An emptied list
  // stays in `searches` until FindClose.
  it->second.erase(it->second.begin());
  return true;
}

void FakePlatform::FindClose(FindState& state) {
  searches.erase(state.handle);
  state.handle = 0;
}

// The path comes back as written, without the drive and root that DiskPath would add.
bool FakePlatform::FullPath(ByteView path, CountedString<255>& result) {
  result.Assign(path);
  return true;
}

// What a child that edits the master block leaves there: the entry added at
// the end of the list when it fits (a name already there stays, first).
void FakePlatform::SetChildVariable(const std::string& entry) {
  uint16_t segment = memory.interpreterEnvironment;
  const uint8_t* control = DosMemoryAt(memory, static_cast<uint16_t>(segment - 1), 0, 16);
  if (control == nullptr) return;
  // The control block lies one paragraph before the environment and holds its size in paragraphs
  // at bytes 3 and 4, low byte first: 0x20 and 0x00 give 32 * 16 = 512 bytes.
  uint32_t size = static_cast<uint32_t>(control[3] | control[4] << 8) * 16;
  uint8_t* block = DosMemoryAt(memory, segment, 0, static_cast<uint16_t>(std::min(size, 0xFFFFu)));
  if (block == nullptr) return;
  uint32_t end = 0;
  // Each pass skips one entry and its zero, stopping at the empty entry that closes the list. For
  // "A=1" and "B=2" `end` is 8, where the new entry overwrites the closing zero.
  while (end < size && block[end] != 0) {
    while (end < size && block[end] != 0) ++end;
    ++end;
  }
  // The 2 covers the entry's own zero and the new closing one. With `end` at 8 in a 16-byte block,
  // 6 characters fit; a longer entry is dropped without notice.
  if (end + entry.size() + 2 > size) return;
  std::memcpy(block + end, entry.data(), entry.size());
  block[end + entry.size()] = 0;
  block[end + entry.size() + 1] = 0;
}

// A program of the table runs: it may set a variable in the master block, as
// a child batrun or a command interpreter would, and gives its return code.
uint16_t FakePlatform::Execute(ByteView program, const uint8_t* commandTail, uint16_t) {
  executed.emplace_back(reinterpret_cast<const char*>(program.data), program.length);
  // The tail starts with its length byte. Both records are made before the lookup, so failed
  // starts are listed too.
  executed.emplace_back(reinterpret_cast<const char*>(commandTail + 1), commandTail[0]);
  auto found = programs.find(DiskPath(program));
  // childReturnCode keeps its earlier value when the program is not in the table.
  if (found == programs.end()) return executeResult;
  const Program& child = found->second;
  if (!child.setsVariable.empty()) SetChildVariable(child.setsVariable);
  childReturnCode = child.returnCode;
  return kDosOk;
}

FarAddress FakePlatform::GetInterruptVector(uint8_t number) {
  if (number == 0x2E && (vector2E.segment != 0 || vector2E.offset != 0)) return vector2E;
  if (number == 0x2E) return memory.iret;
  return FarAddress{0, 0};
}

void FakePlatform::CallResidentInterpreter(const uint8_t* line) {
  residentLines.emplace_back(reinterpret_cast<const char*>(line + 1), line[0]);
  // For a line of length 3 the text is at 1 to 3 and this is byte 4, so the caller's buffer must
  // reach one byte past the text.
  residentLineEnds.push_back(line[1 + line[0]]);
}

void FakePlatform::SetCursorPosition(uint8_t column, uint8_t row) {
  // A position off the screen is ignored and the cursor stays where it was.
  if (column < screen.columns && row < screen.rows) {
    screen.cursorColumn = column;
    screen.cursorRow = row;
  }
}

void FakePlatform::GetCursorPosition(uint8_t* column, uint8_t* row) {
  *column = screen.cursorColumn;
  *row = screen.cursorRow;
}

bool FakePlatform::ReadAttributeAtCursor(uint8_t* attribute) {
  *attribute = screen.At(screen.cursorColumn, screen.cursorRow).attribute;
  return true;
}

void FakePlatform::WriteCells(uint8_t column, uint8_t row, uint8_t character, uint8_t attribute,
                              uint16_t count) {
  screen.WriteCells(column, row, character, attribute, count);
}

void FakePlatform::ScrollUp(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t lines,
                            uint8_t attribute) {
  screen.ScrollUp(left, top, right, bottom, lines, attribute);
}

// The end of the scripted keys ends the program as Ctrl-Break does.
uint16_t FakePlatform::ReadKey() {
  if (keys.empty()) {
    if (breakHandler != nullptr) breakHandler();
    // Exit does not return, so front() below is never called on an empty queue.
    Exit(255);
  }
  uint16_t key = keys.front();
  keys.pop_front();
  return key;
}

void FakePlatform::WaitForKeyOrMinute() {
  // The key stays queued for ReadKey.
  if (!keys.empty()) return;
  if (breakHandler != nullptr) breakHandler();
  Exit(255);
}

void FakePlatform::DelayMilliseconds(uint16_t milliseconds) {
  // Nothing sleeps, and the time GetTime gives does not move; the delays are only added up.
  delayedMilliseconds += milliseconds;
}

uintptr_t FakePlatform::StackFloor() {
  return stackFloor;
}
const TargetRules& FakePlatform::Rules() {
  return rules;
}
void FakePlatform::SetBreakHandler(void (*handler)()) {
  breakHandler = handler;
}
FarAddress FakePlatform::ListOfLists() {
  return memory.listOfLists;
}
uint16_t FakePlatform::OwnPspSegment() {
  return memory.ownPsp;
}
uint16_t FakePlatform::ChildReturnCode() {
  return childReturnCode;
}
void FakePlatform::ExchangeVectors() {
  ++vectorExchanges;
}
DosDate FakePlatform::GetDate() {
  return date;
}
DosTime FakePlatform::GetTime() {
  return time;
}
uint8_t FakePlatform::ScreenColumns() {
  return screen.columns;
}
uint8_t FakePlatform::ScreenRows() {
  return screen.rows;
}
bool FakePlatform::KeyAvailable() {
  return !keys.empty();
}

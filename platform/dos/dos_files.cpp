// Files over int 21h: handles, attributes, find-first/next and full paths.
// Each search has a DTA of its own from a small pool, so nested ForFiles
// searches never disturb each other; a search past the pool is nesting
// deeper than the program allows and ends it with run-time error 202.
#include "platform/dos/dos_interrupt.h"
#include "platform/dos/dos_machine.h"

namespace {

// Seven nested searches: ForFiles loops nest that deep when the heap holds
// little (the stack reaches its floor first when it holds much).
constexpr uint8_t kDtaCount = 7;
// DOS's search record ends with a 13-byte name field, so 1Eh (30) + 13 gives the 43 bytes of an
// entry.
constexpr uint8_t kDtaBytes = 43;
constexpr uint8_t kDtaName = 0x1E;

uint8_t dtaPool[kDtaCount * kDtaBytes];
bool dtaInUse[kDtaCount];
static_assert(sizeof dtaPool >= kCommandTailBytes, "the command tail is read into the DTA pool");

// On carry AX holds the DOS error code and VALUE is dropped, so callers must test error before
// using value.
DosResult Result(const DosRegisters& r, uint16_t value) {
  if ((r.flags & kCarryFlag) != 0) return DosResult{0, r.ax};
  return DosResult{value, 0};
}

// A read (3Fh) or write (40h) of COUNT bytes at BYTES through a handle.
DosResult Transfer(uint16_t function, uint16_t handle, const void* bytes, uint16_t count) {
  DosRegisters r = DataRegisters();
  r.bx = handle;
  r.cx = count;
  r.dx = NearOffset(bytes);
  r = Int21(function, r);
  return Result(r, r.ax);
}

// DOS knows one current DTA, so this must run before each find-first and find-next: another search
// may have moved it meanwhile.
void UseDta(uint8_t index) {
  DosRegisters r = DataRegisters();
  r.dx = NearOffset(dtaPool + index * kDtaBytes);
  Int21(0x1A00, r);
}

// The found entry into the core's search state.
void TakeFound(uint8_t index, FindState& state) {
  const uint8_t* dta = dtaPool + index * kDtaBytes;
  uint8_t length = 0;
  while (length < 13 && dta[kDtaName + length] != 0) ++length;
  state.name.Assign(dta + kDtaName, length);
}

uint8_t CurrentDrive() {
  return static_cast<uint8_t>(Int21(0x1900).ax & 0xFF);
}

uint8_t Upper(uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 0x20) : c;
}

}  // namespace

uint8_t* DtaPoolBeforeFirstSearch() {
  return dtaPool;
}

DosResult DosMachine::CreateFile(ByteView path) {
  AsciizPath name(path);
  DosRegisters r = DataRegisters();
  // CX 0 asks for a file with no special attributes; function 3Ch empties a file that already
  // exists.
  r.cx = 0;
  r.dx = name.Offset();
  r = Int21(0x3C00, r);
  return Result(r, r.ax);
}

DosResult DosMachine::OpenFile(ByteView path, OpenAccess access) {
  AsciizPath name(path);
  DosRegisters r = DataRegisters();
  r.dx = name.Offset();
  r = Int21(static_cast<uint16_t>(0x3D00 | access), r);
  return Result(r, r.ax);
}

DosResult DosMachine::ReadFile(uint16_t handle, uint8_t* buffer, uint16_t count) {
  return Transfer(0x3F00, handle, buffer, count);
}

DosResult DosMachine::WriteFile(uint16_t handle, const uint8_t* bytes, uint16_t count) {
  return Transfer(0x4000, handle, bytes, count);
}

DosResult DosMachine::SeekFile(uint16_t handle, int32_t offset, SeekOrigin origin,
                               uint32_t* position) {
  DosRegisters r = DataRegisters();
  r.bx = handle;
  // The signed offset goes in as CX:DX, so -1 becomes FFFFh:FFFFh.
  r.cx = static_cast<uint16_t>(static_cast<uint32_t>(offset) >> 16);
  r.dx = static_cast<uint16_t>(static_cast<uint32_t>(offset) & 0xFFFF);
  r = Int21(static_cast<uint16_t>(0x4200 | origin), r);
  // The new position comes back in DX:AX: DX 1 and AX 2345h make 12345h. The returned value has
  // only the low word, and a failed seek leaves *position as it was.
  if (position != nullptr && (r.flags & kCarryFlag) == 0)
    *position = static_cast<uint32_t>(r.dx) << 16 | r.ax;
  return Result(r, r.ax);
}

DosResult DosMachine::CloseFile(uint16_t handle) {
  DosRegisters r = DataRegisters();
  r.bx = handle;
  r = Int21(0x3E00, r);
  return Result(r, 0);
}

DosResult DosMachine::DeviceInformation(uint16_t handle) {
  DosRegisters r = DataRegisters();
  r.bx = handle;
  r = Int21(0x4400, r);
  return Result(r, r.dx);
}

DosResult DosMachine::GetFileAttributes(ByteView path) {
  AsciizPath name(path);
  DosRegisters r = DataRegisters();
  r.dx = name.Offset();
  r = Int21(0x4300, r);
  return Result(r, r.cx);
}

// The handle is the pool index plus one, so zero means no search. It is overwritten at once, so a
// state that still holds a search must go through FindClose first.
uint16_t DosMachine::FindFirst(ByteView pattern, uint16_t attribute, FindState& state) {
  state.handle = 0;
  uint8_t index = 0;
  while (index < kDtaCount && dtaInUse[index]) ++index;
  // RuntimeError doesn't return; index 7 would lie past the pool.
  if (index == kDtaCount) RuntimeError(202);
  AsciizPath name(pattern);
  UseDta(index);
  DosRegisters r = DataRegisters();
  r.cx = attribute;
  r.dx = name.Offset();
  r = Int21(0x4E00, r);
  if ((r.flags & kCarryFlag) != 0) return r.ax;
  // The entry is claimed only on success, so a failed find-first leaves nothing to close.
  dtaInUse[index] = true;
  state.handle = static_cast<uint32_t>(index) + 1;
  TakeFound(index, state);
  return kDosOk;
}

uint16_t DosMachine::FindNext(FindState& state) {
  if (state.handle == 0 || state.handle > kDtaCount) return kDosNoMoreFiles;
  uint8_t index = static_cast<uint8_t>(state.handle - 1);
  UseDta(index);
  DosRegisters r = Int21(0x4F00);
  // Running out of matches keeps the entry claimed until FindClose.
  if ((r.flags & kCarryFlag) != 0) return r.ax;
  TakeFound(index, state);
  return kDosOk;
}

void DosMachine::FindClose(FindState& state) {
  if (state.handle != 0 && state.handle <= kDtaCount) dtaInUse[state.handle - 1] = false;
  // Clearing the handle keeps a second close from freeing an entry that another search has since
  // taken.
  state.handle = 0;
}

// Drive, then the path from the root: a relative path placed after the
// drive's current directory, "." and ".." resolved, letters upper-cased.
bool DosMachine::FullPath(ByteView path, CountedString<255>& result) {
  uint16_t i = 0;
  uint8_t drive;
  if (path.length >= 2 && path.data[1] == ':') {
    // A character below 'A' wraps round to a large value: '1' gives 240, which the range test
    // refuses.
    drive = static_cast<uint8_t>(Upper(path.data[0]) - 'A');
    if (drive >= 26) return false;
    i = 2;
  } else {
    drive = CurrentDrive();
  }
  CountedString<255> whole;
  whole.Clear();
  // An empty path or a bare "C:" also takes this branch and yields the current directory.
  if (i >= path.length || path.data[i] != '\\') {
    uint8_t current[64];
    DosRegisters r = DataRegisters();
    // Function 47h counts drives from 1 for A, with 0 for the default, while drive counts from 0.
    r.dx = static_cast<uint16_t>(drive + 1);
    r.si = NearOffset(current);
    r = Int21(0x4700, r);
    if ((r.flags & kCarryFlag) != 0) return false;
    // DOS gives the directory without its leading backslash, and the root as an empty string.
    whole.Append('\\');
    uint8_t length = 0;
    while (length < 63 && current[length] != 0) ++length;
    whole.Append(current, length);
    if (length > 0) whole.Append('\\');
  }
  whole.Append(path.data + i, static_cast<uint16_t>(path.length - i));

  result.Clear();
  result.Append(static_cast<uint8_t>('A' + drive));
  result.Append(':');
  uint16_t at = 0;
  // With current directory WORK\SUB on C, "..\a.txt" makes whole "\WORK\SUB\..\a.txt"; result
  // grows to "C:\WORK\SUB", falls back to "C:\WORK" and ends as "C:\WORK\A.TXT".
  while (at < whole.length) {
    while (at < whole.length && whole.text[at] == '\\') ++at;
    uint16_t start = at;
    while (at < whole.length && whole.text[at] != '\\') ++at;
    uint16_t length = static_cast<uint16_t>(at - start);
    if (length == 0 || (length == 1 && whole.text[start] == '.')) continue;
    if (length == 2 && whole.text[start] == '.' && whole.text[start + 1] == '.') {
      while (result.length > 2 && result.text[result.length - 1] != '\\') --result.length;
      // The separator goes too, but never the drive and colon, so ".." at the root stays there.
      if (result.length > 2) --result.length;
      continue;
    }
    result.Append('\\');
    for (uint16_t k = start; k < at; ++k) result.Append(Upper(whole.text[k]));
  }
  // Only the root gets a closing backslash: "C:\DIR\" comes out as "C:\DIR".
  if (result.length == 2) result.Append('\\');
  return true;
}

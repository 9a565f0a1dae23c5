#include "console/script_output.h"

#include <string.h>

#include "platform/dos_platform.h"
#include "runtime/hot_path.h"

ScriptOutputStream ScriptOutput;
bool OutputRedirected = false;

namespace {

constexpr uint8_t kEndOfFileMark = 0x1A;
constexpr uint8_t kTargetCapacity = 67;

// Failed writes are not reported: the text concerned is lost.
BATRUN_HOT void WriteOut(const uint8_t* bytes, uint16_t count) {
  if (count > 0) Dos().WriteFile(ScriptOutput.handle, bytes, count);
}

// What start-up's attach learned about standard output: it stays the same
// file or device for the whole run, so reattaching need not ask again.
struct StandardOutputFacts {
  bool known;
  bool isDevice;
  bool lineFeedOnly;
  bool unreadable;  // a read was refused: open for writing only
};
StandardOutputFacts standardOutput;

// Before appending to an open disk file: the platform's PrepareAppend step
// (CorePrepareAppend below, unless it makes it its own way). A
// standard output that refused a read is only put at its end.
BATRUN_HOT void PrepareForAppending(uint16_t handle) {
  if (handle == kStandardOutput && standardOutput.known && standardOutput.unreadable) {
    Dos().SeekFile(handle, 0, kSeekEnd, nullptr);
    return;
  }
  uint32_t end = 0;
  Dos().PrepareAppend(handle, end);
}

// Opens an existing file for reading and writing; never creates one.
BATRUN_HOT DosResult OpenForAppending(ByteView target) {
  DosResult opened = Dos().OpenFile(target, kOpenReadWrite);
  if (opened.error != kDosOk) return opened;
  AttachScriptOutput(opened.value);
  if (!ScriptOutput.isDevice) PrepareForAppending(opened.value);
  return opened;
}

bool IsSpace(uint8_t c) {
  return c == ' ';
}

// The rest of RedirectOutput: the message holds a '>' at `split`.
[[gnu::noinline]] void RedirectAt(CountedString<127>& message, uint8_t split) {
  CountedString<kTargetCapacity> target;
  target.Assign(message.text + split + 1, static_cast<uint8_t>(message.length - split - 1));
  message.length = split;
  while (target.length > 0 && IsSpace(target.text[target.length - 1])) --target.length;

  // Detach from standard output; its handle stays open.
  FlushScriptOutput();
  ScriptOutput.attached = false;

  bool append = target.length > 0 && target.text[0] == '>';
  ByteView name{target.text + (append ? 1 : 0), static_cast<uint16_t>(target.length - append)};
  if (name.length == 0) {
    // An empty target names standard output itself.
    AttachStandardOutputForAppending();
    OutputRedirected = true;
    return;
  }

  DosResult opened;
  if (append) {
    opened = OpenForAppending(name);
  } else {
    opened = Dos().CreateFile(name);
    if (opened.error == kDosOk) AttachScriptOutput(opened.value);
  }
  if (opened.error == kDosOk) {
    OutputRedirected = true;
  } else {
    AttachStandardOutputForAppending();
  }
}

}  // namespace

// The append steps: an end-of-file mark among the last 128 bytes is cut off
// with everything after it, then writing goes on at the end. Every failure
// here only means there is nothing to cut. A read that gets all of the last
// bytes leaves the position at the end already.
BATRUN_HOT bool CorePrepareAppend(uint16_t handle, uint32_t& end) {
  bool standard = handle == kStandardOutput && standardOutput.known;
  uint32_t size = 0;
  if (Dos().SeekFile(handle, 0, kSeekEnd, &size).error != kDosOk) return false;
  end = size;
  if (size == 0) return true;
  uint8_t tail[128];
  uint16_t length = size < sizeof tail ? static_cast<uint16_t>(size) : sizeof tail;
  uint32_t start = size - length;
  if (Dos().SeekFile(handle, static_cast<int32_t>(start), kSeekStart, nullptr).error != kDosOk)
    return false;
  DosResult read = Dos().ReadFile(handle, tail, length);
  if (standard && (read.error == kDosAccessDenied || read.error == kDosInvalidHandle))
    standardOutput.unreadable = true;
  if (read.error != kDosOk || read.value != length) {
    Dos().SeekFile(handle, 0, kSeekEnd, nullptr);
    return false;
  }
  for (uint16_t i = 0; i < length; ++i) {
    if (tail[i] != kEndOfFileMark) continue;
    // DOS cuts a file with a write of 0 bytes at the position.
    if (Dos().SeekFile(handle, static_cast<int32_t>(start + i), kSeekStart, nullptr).error ==
        kDosOk)
      Dos().WriteFile(handle, tail, 0);
    Dos().SeekFile(handle, 0, kSeekEnd, nullptr);
    return false;
  }
  return true;
}

BATRUN_HOT void AttachScriptOutput(uint16_t handle) {
  ScriptOutput.handle = handle;
  ScriptOutput.attached = true;
  ScriptOutput.used = 0;
  DosResult info = Dos().DeviceInformation(handle);
  ScriptOutput.isDevice = info.error == kDosOk && (info.value & kDeviceInfoIsDevice) != 0;
  ScriptOutput.lineFeedOnly = Dos().LineEndIsLineFeed(handle);
  if (handle == kStandardOutput)
    standardOutput =
        StandardOutputFacts{true, ScriptOutput.isDevice, ScriptOutput.lineFeedOnly, false};
}

BATRUN_HOT void AttachStandardOutputForAppending() {
  if (standardOutput.known) {
    ScriptOutput.handle = kStandardOutput;
    ScriptOutput.attached = true;
    ScriptOutput.used = 0;
    ScriptOutput.isDevice = standardOutput.isDevice;
    ScriptOutput.lineFeedOnly = standardOutput.lineFeedOnly;
  } else {
    AttachScriptOutput(kStandardOutput);
  }
  if (!ScriptOutput.isDevice) PrepareForAppending(kStandardOutput);
}

BATRUN_HOT void FlushScriptOutput() {
  if (!ScriptOutput.attached) return;
  WriteOut(ScriptOutput.buffer, ScriptOutput.used);
  ScriptOutput.used = 0;
}

BATRUN_HOT void CloseScriptOutput() {
  if (!ScriptOutput.attached) return;
  FlushScriptOutput();
  if (ScriptOutput.handle > kStandardError) Dos().CloseFile(ScriptOutput.handle);
  ScriptOutput.attached = false;
}

namespace {

// WriteScriptText for a device, or for text that does not fit in the buffer.
[[gnu::noinline]] void WriteScriptTextOtherwise(ByteView text) {
  if (!ScriptOutput.attached) return;
  if (ScriptOutput.isDevice) {
    WriteOut(text.data, text.length);
    return;
  }
  uint16_t done = 0;
  while (done < text.length) {
    if (ScriptOutput.used == sizeof(ScriptOutput.buffer)) FlushScriptOutput();
    uint16_t room = static_cast<uint16_t>(sizeof(ScriptOutput.buffer) - ScriptOutput.used);
    uint16_t part = static_cast<uint16_t>(text.length - done);
    if (part > room) part = room;
    memcpy(ScriptOutput.buffer + ScriptOutput.used, text.data + done, part);
    ScriptOutput.used = static_cast<uint8_t>(ScriptOutput.used + part);
    done = static_cast<uint16_t>(done + part);
  }
}

}  // namespace

BATRUN_HOT void WriteScriptText(ByteView text) {
  if (ScriptOutput.attached && !ScriptOutput.isDevice &&
      text.length <= sizeof(ScriptOutput.buffer) - ScriptOutput.used) {
    CopyBytes(ScriptOutput.buffer + ScriptOutput.used, text.data, text.length);
    ScriptOutput.used = static_cast<uint8_t>(ScriptOutput.used + text.length);
    return;
  }
  WriteScriptTextOtherwise(text);
}

void WriteScriptChar(uint8_t c) {
  WriteScriptText(ByteView{&c, 1});
}

BATRUN_HOT void WriteScriptLineEnd() {
  static const uint8_t kLineEnd[2] = {'\r', '\n'};
  if (ScriptOutput.lineFeedOnly)
    WriteScriptText(ByteView{kLineEnd + 1, 1});
  else
    WriteScriptText(ByteView{kLineEnd, 2});
}

void WriteScriptLine(ByteView text) {
  WriteScriptText(text);
  WriteScriptLineEnd();
}

BATRUN_HOT void RedirectOutput(CountedString<127>& message) {
  const uint8_t* mark = FindByte(message.text, message.length, '>');
  if (mark != nullptr) RedirectAt(message, static_cast<uint8_t>(mark - message.text));
}

void ResetScriptOutput() {
  ScriptOutput = ScriptOutputStream{};
  standardOutput = StandardOutputFacts{};
  OutputRedirected = false;
}

BATRUN_HOT void RestoreOutput() {
  if (ScriptOutput.used != 0) FlushScriptOutput();
  if (OutputRedirected) {
    CloseScriptOutput();
    AttachStandardOutputForAppending();
    OutputRedirected = false;
  }
}

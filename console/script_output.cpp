#include "console/script_output.h"

#include "platform/dos_platform.h"

ScriptOutputStream ScriptOutput;
bool OutputRedirected = false;

namespace {

// Failed writes are not reported: the text concerned is lost.
void WriteOut(const uint8_t* bytes, uint16_t count) {
  if (count > 0) Dos().WriteFile(ScriptOutput.handle, bytes, count);
}

}  // namespace

void AttachScriptOutput(uint16_t handle) {
  ScriptOutput.handle = handle;
  ScriptOutput.attached = true;
  ScriptOutput.used = 0;
  DosResult info = Dos().DeviceInformation(handle);
  ScriptOutput.isDevice = info.error == kDosOk && (info.value & kDeviceInfoIsDevice) != 0;
}

void AttachStandardOutputForAppending() { AttachScriptOutput(kStandardOutput); }

void FlushScriptOutput() {
  if (!ScriptOutput.attached) return;
  WriteOut(ScriptOutput.buffer, ScriptOutput.used);
  ScriptOutput.used = 0;
}

void CloseScriptOutput() {
  if (!ScriptOutput.attached) return;
  FlushScriptOutput();
  if (ScriptOutput.handle > kStandardError) Dos().CloseFile(ScriptOutput.handle);
  ScriptOutput.attached = false;
}

void WriteScriptText(ByteView text) {
  if (!ScriptOutput.attached) return;
  if (ScriptOutput.isDevice) {
    WriteOut(text.data, text.length);
    return;
  }
  for (uint16_t i = 0; i < text.length; ++i) {
    if (ScriptOutput.used == sizeof(ScriptOutput.buffer)) FlushScriptOutput();
    ScriptOutput.buffer[ScriptOutput.used++] = text.data[i];
  }
}

void WriteScriptChar(uint8_t c) { WriteScriptText(ByteView{&c, 1}); }

void WriteScriptLineEnd() {
  static const uint8_t kLineEnd[2] = {'\r', '\n'};
  WriteScriptText(ByteView{kLineEnd, 2});
}

// Not built yet: messages are never redirected.
void RedirectOutput(CountedString<127>&) {}

void ResetScriptOutput() {
  ScriptOutput = ScriptOutputStream{};
  OutputRedirected = false;
}

// ScriptOutput: the buffered text stream that messages go to. It is attached
// to standard output, or for the rest of one Echo or Pause to the file that
// RedirectOutput opened. A character device gets every write at once; a
// disk file collects text in a 128-byte buffer.
//
// Write errors are dropped where they happen: the text concerned is lost and
// nothing stays pending, so the next write, flush or line read simply tries
// again.
#pragma once

#include <cstdint>

#include "runtime/counted_string.h"
#include "runtime/layer_services.h"

struct ScriptOutputStream {
  uint16_t handle;
  bool attached;
  bool isDevice;
  bool lineFeedOnly;  // the platform writes line ends to this target as LF alone
  uint8_t used;
  uint8_t buffer[128];
};

extern ScriptOutputStream ScriptOutput;
extern bool OutputRedirected;

// Attaches to an open DOS handle, asking DOS whether it is a device.
void AttachScriptOutput(uint16_t handle);
// Attaches to standard output in the append manner: for a file, writing
// continues at its end, and an end-of-file mark in its last 128 bytes is
// removed with everything after it.
void AttachStandardOutputForAppending();
// CloseScriptOutput and RestoreOutput, declared by runtime/layer_services.h,
// are defined here.

void WriteScriptText(ByteView text);
void WriteScriptChar(uint8_t c);
void WriteScriptLineEnd();
// The text, then a line end.
void WriteScriptLine(ByteView text);
void FlushScriptOutput();

// Cuts a ">target" or ">>target" off the message and points ScriptOutput at
// that target for the rest of the instruction. A target that cannot be
// opened leaves the message on standard output, unreported.
void RedirectOutput(CountedString<127>& message);

void ResetScriptOutput();

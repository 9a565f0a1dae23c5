// What the page calls: the run of the editor's source, the disk and the
// environment it starts with, and Open, which turns a file's bytes into
// source for the editor.
#include <emscripten.h>

#include <string>
#include <vector>

#include "platform/web/web_platform.h"
#include "tools/disassembler.h"
#include "tools/embedded_script.h"

namespace {

WebPlatform& Platform() {
  static WebPlatform* platform = new WebPlatform();
  return *platform;
}

std::string OpenedSource;
std::string OpenMessage;

bool EndsWithSource(const std::string& name) {
  if (name.size() < 4) return false;
  std::string extension = name.substr(name.size() - 4);
  for (char& c : extension) c = static_cast<char>(c | 0x20);
  return extension == ".bsa";
}

// The source a file stands for: .bsa as it is; a packed program, a DOS
// program with a script or an image disassembled.
bool SourceOf(const std::vector<uint8_t>& bytes, const std::string& name, std::string& source,
              std::string& message) {
  if (EndsWithSource(name)) {
    source.assign(bytes.begin(), bytes.end());
    return true;
  }
  std::vector<uint8_t> image;
  PackedOptions options;
  switch (ParseEmbeddedScript(bytes, image, options)) {
    case EmbeddedScript::Found: break;
    case EmbeddedScript::Damaged:
      message = name + ": the appended script is damaged (its trailer or its check does not hold)";
      return false;
    default:
      if (IsDosExecutable(bytes)) {
        if (!ImportLegacyScript(bytes, image, message)) {
          message = name + ": " + message;
          return false;
        }
      } else if (bytes.size() >= 4 && bytes[0] == 0x7F && bytes[1] == 'E' && bytes[2] == 'L' &&
                 bytes[3] == 'F') {
        message = name + ": a program without a script";
        return false;
      } else if (bytes.size() > 65536) {  // what the CLI takes too
        message = name + ": too large for a script image";
        return false;
      } else {
        image = bytes;
      }
  }
  source = Disassemble(image);
  return true;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void batrun_set_environment(const char* lines) {
  Platform().SetEnvironmentLines(lines);
}

EMSCRIPTEN_KEEPALIVE void batrun_clear_disk() {
  Platform().ClearDisk();
}

EMSCRIPTEN_KEEPALIVE void batrun_add_file(const char* name, const uint8_t* bytes, int length) {
  Platform().AddFile(name, std::vector<uint8_t>(bytes, bytes + length));
}

EMSCRIPTEN_KEEPALIVE int batrun_run(const char* source) {
  return Platform().RunSource(source);
}

// After the engine's own stack ran out (the page caught it), as the loop
// ends a nesting too deep: the message, then exit code 202.
EMSCRIPTEN_KEEPALIVE void batrun_stack_overflowed() {
  const char message[] = "Runtime error 202\r\n";
  Platform().WriteFile(kStandardError, reinterpret_cast<const uint8_t*>(message),
                       sizeof message - 1);
  Platform().ShowScreen();
}

EMSCRIPTEN_KEEPALIVE void batrun_show_screen() {
  Platform().ShowScreen();
}

// The editor's source for a file's bytes; null with a message when there is
// none.
EMSCRIPTEN_KEEPALIVE const char* batrun_open(const uint8_t* bytes, int length, const char* name) {
  OpenedSource.clear();
  OpenMessage.clear();
  if (!SourceOf(std::vector<uint8_t>(bytes, bytes + length), name, OpenedSource, OpenMessage))
    return nullptr;
  return OpenedSource.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* batrun_open_message() {
  return OpenMessage.c_str();
}
}

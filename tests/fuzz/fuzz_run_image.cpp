// Runs arbitrary bytes as a script image on the in-memory platform: a small
// in-memory disk (so ForFiles bodies and nested searches run) and a program
// table (so Run starts programs, one of which edits the master block as a
// child batrun would). A step budget ends scripts that loop; Exit, runtime
// errors and waits for keys hand control back here instead of ending the
// process.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/fake_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FakePlatform* dos = [] {
    auto* platform = new FakePlatform;
    platform->stepBudget = 2000;
    platform->heapLimit = 4096;
    platform->environment = {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\DOS;C:\\UTIL", "TEMP=C:\\TMP",
                             "LOOP=%LOOP%"};
    platform->files = {
        "C:\\COMMAND.COM", "C:\\DOS\\EDIT.COM", "C:\\UTIL\\TOOL.EXE",   "C:\\A.TXT",
        "C:\\DATA\\B.TXT", "C:\\DATA\\C.BAT",   "C:\\DATA\\SUB\\D.TXT", "C:\\DATA\\SUB\\E",
        "C:\\TMP\\X.TXT"};
    platform->programs["C:\\COMMAND.COM"] = FakePlatform::Program{0, "SHELL=ran"};
    platform->programs["C:\\DOS\\EDIT.COM"] = FakePlatform::Program{3, ""};
    platform->programs["C:\\UTIL\\TOOL.EXE"] = FakePlatform::Program{0x0200 + 9, "T=%T%x"};
    return platform;
  }();
  // The first bytes, up to a NUL, are the command tail; the rest the image.
  size_t tail = 0;
  while (tail < size && tail < 200 && data[tail] != 0) ++tail;
  dos->commandTail.assign(reinterpret_cast<const char*>(data), tail);
  size_t start = tail < size ? tail + 1 : size;
  std::vector<uint8_t> image(data + start, data + size);
  dos->keys.assign({0x0D, 0x3B00, 'y'});
  dos->standardInput = "an answer\r\n";
  dos->RunImage(image);
  dos->executed.clear();
  dos->residentLines.clear();
  dos->residentLineEnds.clear();
  return 0;
}

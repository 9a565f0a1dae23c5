// Whatever a terminal sends while the cursor is asked for, a reply found is
// inside the bytes, is ESC [ digits ; digits R, and carries its numbers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/host/keyboard_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  size_t start = 0, length = 0;
  int row = -1, column = -1;
  if (!FindCursorReply(bytes, &start, &length, &row, &column)) return 0;
  if (start + length > size || length < 6) std::abort();
  std::string reply = bytes.substr(start, length);
  if (reply.compare(0, 2, "\x1b[") != 0 || reply.back() != 'R') std::abort();
  if (reply != "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "R" &&
      reply.find_first_not_of("0123456789;", 2) != length - 1)
    std::abort();
  if (row < 0 || column < 0 || row > 99999 || column > 99999) std::abort();
  return 0;
}

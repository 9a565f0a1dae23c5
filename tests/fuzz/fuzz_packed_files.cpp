// The two parsers of foreign executables: a packed program's trailer and a
// DOS executable's script. Any bytes: a script found lies inside the file,
// within 65,536 bytes, and a trailer found checks out; packing that script
// again finds it again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/embedded_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(data, data + size), image;
  PackedOptions options;
  EmbeddedScript found = ParseEmbeddedScript(file, image, options);
  if (found == EmbeddedScript::Found) {
    if (image.size() > 65536 || image.size() + kTrailerSize > size) std::abort();
    std::vector<uint8_t> again;
    PackedOptions same;
    if (ParseEmbeddedScript(PackProgram(StripEmbeddedScript(file), image, options), again, same) !=
            EmbeddedScript::Found ||
        again != image || same.lineFeedLineEnds != options.lineFeedLineEnds)
      std::abort();
  } else if (!image.empty()) {
    std::abort();
  }

  std::string error;
  image.clear();
  if (ImportLegacyScript(file, image, error)) {
    if (image.empty() || image.size() > 65536 || image.size() > size) std::abort();
    if (!std::equal(image.begin(), image.end(), file.end() - static_cast<long>(image.size())))
      std::abort();
  } else if (error.empty()) {
    std::abort();
  }
  return 0;
}

// This build has no DOS runtime (the toolchain was missing).
#include "tools/dos_runtime.h"

const uint8_t kDosRuntime[] = {0};
const size_t kDosRuntimeSize = 0;

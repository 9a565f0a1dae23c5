// A cross build's tests may run under an emulator (qemu-user), which CMake
// names in BATRUN_TEST_EMULATOR: the programs the build made start through
// it, and the tests that cannot run there say why.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

inline const char* TestEmulator() {
  const char* emulator = std::getenv("BATRUN_TEST_EMULATOR");
  return emulator != nullptr && *emulator != '\0' ? emulator : nullptr;
}

// The argument vector that starts `argv`, a program of the build's target
// (batrun, or one it packed).
inline std::vector<std::string> TargetProgram(std::vector<std::string> argv) {
  if (const char* emulator = TestEmulator()) argv.insert(argv.begin(), emulator);
  return argv;
}

#define SKIP_UNDER_EMULATOR(why) \
  if (TestEmulator() != nullptr) GTEST_SKIP() << "cannot run under the emulator: " << why

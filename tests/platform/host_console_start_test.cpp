// The host's console back end starts at the first console operation: until
// then the screen has no cells and the attribute under the cursor is the
// blank screen's; standard output's device information does not depend on
// whether the console has started.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/host/host_platform.h"

namespace {

TEST(HostConsoleStart, WaitsForTheFirstConsoleOperation) {
  setenv("BATRUN_CONSOLE", "headless", 1);
  setenv("COLUMNS", "100", 1);
  setenv("LINES", "30", 1);
  struct stat info;
  ASSERT_EQ(fstat(1, &info), 0);
  uint16_t device = S_ISCHR(info.st_mode) ? kDeviceInfoIsDevice : 0;
  for (bool consoleFirst : {false, true}) {
    HostPlatform host({}, "/tmp/prog");
    EXPECT_TRUE(host.screen.cells.empty());
    uint8_t attribute = 0;
    EXPECT_TRUE(host.ReadAttributeAtCursor(&attribute));
    EXPECT_EQ(attribute, 0x07);
    if (consoleFirst) {
      EXPECT_EQ(host.ScreenColumns(), 100);
    }
    DosResult information = host.DeviceInformation(kStandardOutput);
    EXPECT_EQ(information.error, kDosOk) << consoleFirst;
    EXPECT_EQ(information.value, device) << consoleFirst;
    EXPECT_EQ(host.ScreenRows(), 30);
    EXPECT_EQ(host.screen.cells.size(), 3000u);
  }
  unsetenv("COLUMNS");
  unsetenv("LINES");
}

}  // namespace

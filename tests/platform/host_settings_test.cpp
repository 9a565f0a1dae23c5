#include "platform/host/host_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// As getenv answers: the first entry of the exact name, its value after the
// "=", an empty value as "", and nothing for a longer name or a bare name.
TEST(HostSettings, TakesTheFirstEntryOfEachExactName) {
  std::vector<const char*> environment = {
      "PATH=/bin",          "BATRUN_TRACEX=1",         "BATRUN_TRACE",
      "BATRUN_TRACE=yes",   "BATRUN_TRACE=no",         "BATRUN_ENV_FILE=",
      "BATRUN_LINE_END=lf", "XBATRUN_CONSOLE=virtual", "BATRUN_SCREEN=/tmp/s",
      "BATRUN_KEYS=/tmp/k", "BATRUN_KEYS=/tmp/other",  nullptr,
  };
  HostSettings settings = ReadHostSettings(environment.data());
  ASSERT_NE(settings.trace, nullptr);
  EXPECT_EQ(std::string(settings.trace), "yes");
  ASSERT_NE(settings.environmentFile, nullptr);
  EXPECT_EQ(std::string(settings.environmentFile), "");
  EXPECT_EQ(settings.environmentRoom, nullptr);
  EXPECT_EQ(std::string(settings.lineEnd), "lf");
  EXPECT_EQ(settings.console, nullptr);
  EXPECT_EQ(std::string(settings.screenFile), "/tmp/s");
  EXPECT_EQ(std::string(settings.keyFile), "/tmp/k");
  EXPECT_EQ(ReadHostSettings(nullptr).trace, nullptr);
}

}  // namespace

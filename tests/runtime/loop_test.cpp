#include <gtest/gtest.h>

#include "platform/fake_platform.h"
#include "tests/support/image_bytes.h"

TEST(Loop, EchoWritesTextAndLineEnd) {
  FakePlatform dos;
  EXPECT_EQ(dos.Run(ImageBytes().Echo("Hello").End().bytes), 0);
  EXPECT_EQ(dos.standardOutput, "Hello\r\n");
}

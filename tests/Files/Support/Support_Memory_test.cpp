#include <gtest/gtest.h>

#include "Support/Support_Memory.h"

TEST(PlatformOutOfMemoryDeathTest, ReportsTheSizeAndExitsWith255) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Platform_OutOfMemory(123456789), testing::ExitedWithCode(255),
                "^Out of Memory allocating 123456789 bytes\n$");
}

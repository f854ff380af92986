#include <gtest/gtest.h>

#include "Support/Support_Timer.h"

TEST(Timer, CountsFromInitAndNeverGoesBack) {
    Timer_Init();
    uint64_t a = Timer_GetMicros();
    uint64_t b = Timer_GetMicros();
    EXPECT_LE(a, b);
    EXPECT_LT(b, 60u * 1000000u);   // counted from Timer_Init, not from some epoch
}

TEST(Timer, AnInjectedClockIsAnsweredUnchanged) {
    Timer_SetClock([]() -> uint64_t { return 123456789012ull; });
    EXPECT_EQ(Timer_GetMicros(), 123456789012ull);
    Timer_SetClock(nullptr);
    EXPECT_LT(Timer_GetMicros(), 123456789012ull);
}

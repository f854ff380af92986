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

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/MemoryManager.h"
#include "Runner/Runner_Options.h"
#include "Support/Support_Platform.h"

namespace {
// A fake clock that the hooks move: the coarse sleep and every rest advance it; a pump may step it
// back once.
struct FakeSleep {
    static inline uint64_t now = 0;
    static inline std::vector<uint32_t> coarse;
    static inline std::vector<uint32_t> rests;
    static inline int pumps = 0;
    static inline int stepBackAtPump = -1;

    static void Reset(uint64_t start) {
        now = start;
        coarse.clear();
        rests.clear();
        pumps = 0;
        stepBackAtPump = -1;
        static const TimerSleepHooks hooks{
            [](uint32_t ms) {
                coarse.push_back(ms);
                now += uint64_t{ms} * 1000;
            },
            [] {
                if (pumps++ == stepBackAtPump) now -= 50000;
            },
            [](uint32_t us) {
                rests.push_back(us);
                now += us;
            }};
        Timer_SetSleepHooks(&hooks);
        Timer_SetClock([] { return now; });
    }
    static void Done() {
        Timer_SetSleepHooks(nullptr);
        Timer_SetClock(nullptr);
    }
};
}  // namespace

TEST(Timer, SleepSplitsIntoACoarseSleepAndPumpedRests) {
    const int margin = g_OptSleepMargin;
    struct Case {
        int margin;
        int64_t wait;
        std::vector<uint32_t> coarse;
        uint64_t end;
    } cases[] = {
        {10, 8000, {}, 8000},
        {10, 16666, {6}, 16666},
        {0, 999, {}, 999},
        {0, 0, {}, 0},
        {10, -5, {}, 0},
        {10, 5000000, {2990}, 3000000},
        {-20, 4500, {4}, 4500},   // a negative margin counts as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wait);
        g_OptSleepMargin = c.margin;
        FakeSleep::Reset(1000);
        const uint32_t stopped = Timer_SleepMicros(c.wait);
        EXPECT_EQ(FakeSleep::coarse, c.coarse);
        EXPECT_EQ(FakeSleep::now, 1000 + c.end);
        EXPECT_EQ(stopped, 1000 + c.end);
        for (uint32_t r : FakeSleep::rests) EXPECT_LE(r, 1000u) << "never more than 1 ms between pumps";
        if (c.wait > 0) EXPECT_EQ(FakeSleep::pumps, static_cast<int>(FakeSleep::rests.size()) + 1);
        else EXPECT_EQ(FakeSleep::pumps, 0) << "waits <= 0 return at once";
    }
    g_OptSleepMargin = margin;
    FakeSleep::Done();
}

TEST(Timer, AClockSteppingBackEndsTheWait) {
    FakeSleep::Reset(100000);
    FakeSleep::stepBackAtPump = 2;
    Timer_SleepMicros(20000);
    EXPECT_EQ(FakeSleep::pumps, 3);
    EXPECT_LT(FakeSleep::now, 100000u);
    FakeSleep::Done();
}

TEST(Timer, FrameSleepWaitsAboutItsTimeOnTheRealClock) {
    Timer_Init();
    const uint64_t before = Timer_GetMicros();
    Timer_FrameSleep(3000);
    EXPECT_GE(Timer_GetMicros() - before, 3000u);
}

TEST(Platform, EnvironmentValuesComeBackAsOwnedUtf8) {
    EXPECT_EQ(Platform_GetEnvironmentVariable("ZK_SURELY_NOT_SET_ANYWHERE"), nullptr);
    setenv("ZK_TEST_ENV_VALUE", "grüße", 1);
    char* v = Platform_GetEnvironmentVariable("ZK_TEST_ENV_VALUE");
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v, "grüße");
    MM_Free(v);
    unsetenv("ZK_TEST_ENV_VALUE");
    EXPECT_FALSE(Vertex_NeedsByteSwap());
}

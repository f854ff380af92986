/*
 * Tests for the microsecond timer and its sleep. Timer_Init starts the count, and Timer_SetClock
 * replaces where readings come from. Timer_SetSleepHooks replaces the coarse sleep, the message
 * pump and the message wait, so FakeSleep can drive Timer_SleepMicros on a clock that only the
 * hooks move. Each test that installs fakes removes them afterwards so later tests read the real
 * clock. Platform environment reads are checked at the end.
 */
#include <gtest/gtest.h>

#include "Support/Support_Timer.h"

TEST(Timer, CountsFromInitAndNeverGoesBack) {
    Timer_Init();
    uint64_t a = Timer_GetMicros();
    uint64_t b = Timer_GetMicros();
    EXPECT_LE(a, b);
    // Readings start near zero at Timer_Init; a count taken from an epoch would be far above 60 s.
    EXPECT_LT(b, 60u * 1000000u);   // counted from Timer_Init, not from some epoch
}

TEST(Timer, AnInjectedClockIsAnsweredUnchanged) {
    Timer_SetClock([]() -> uint64_t { return 123456789012ull; });
    EXPECT_EQ(Timer_GetMicros(), 123456789012ull);
    Timer_SetClock(nullptr);
    // With the clock cleared, readings return to the real counter, far below the injected value.
    EXPECT_LT(Timer_GetMicros(), 123456789012ull);
}

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/MemoryManager.h"
#include "Services/Options.h"
#include "Support/Support_Platform.h"

namespace {
// A fake clock that the hooks move: the coarse sleep and every wait advance it; a message that
// arrives cuts a wait short; a pump may step the clock back once.
struct FakeSleep {
    static inline uint64_t now = 0;
    static inline std::vector<uint32_t> coarse;
    static inline std::vector<uint32_t> waits;
    static inline int pumps = 0;
    static inline int stepBackAtPump = -1;
    static inline uint64_t messageAt = 0;  // clock reading at which a message arrives (0: none)

    static void Reset(uint64_t start) {
        now = start;
        coarse.clear();
        waits.clear();
        pumps = 0;
        stepBackAtPump = -1;
        messageAt = 0;
        // Static so the pointer handed to Timer_SetSleepHooks stays valid after Reset returns; the
        // lambdas reach only static members, so they need no captures.
        static const TimerSleepHooks hooks{
            [](uint32_t ms) {
                coarse.push_back(ms);
                now += uint64_t{ms} * 1000;
            },
            [] {
                // Compares before incrementing, so stepBackAtPump = 1 drops the clock 50 ms on the
                // second pump.
                if (pumps++ == stepBackAtPump) now -= 50000;
            },
            [](uint32_t us) {
                waits.push_back(us);
                // A message strictly inside (now, now + us) ends the wait at messageAt; otherwise
                // the wait takes its full length.
                now = messageAt > now && messageAt < now + us ? messageAt : now + us;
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

TEST(Timer, SleepSplitsIntoACoarseSleepAndOneWaitForMessages) {
    const int margin = g_OptSleepMargin;
    struct Case {
        int margin;
        int64_t wait;
        std::vector<uint32_t> coarse, waits;
        uint64_t end;
    } cases[] = {
        {10, 8000, {}, {8000}, 8000},
        {10, 16666, {6}, {10666}, 16666},
        {0, 999, {}, {999}, 999},
        {0, 0, {}, {}, 0},
        {10, -5, {}, {}, 0},
        {10, 5000000, {2990}, {10000}, 3000000},
        {-20, 4500, {4}, {500}, 4500},   // a negative margin counts as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wait);
        g_OptSleepMargin = c.margin;
        FakeSleep::Reset(1000);
        const uint32_t stopped = Timer_SleepMicros(c.wait);
        EXPECT_EQ(FakeSleep::coarse, c.coarse);
        EXPECT_EQ(FakeSleep::waits, c.waits);
        EXPECT_EQ(FakeSleep::now, 1000 + c.end);
        EXPECT_EQ(stopped, 1000 + c.end);
        if (c.wait > 0) EXPECT_EQ(FakeSleep::pumps, 2) << "messages are handled before and after the wait";
        else EXPECT_EQ(FakeSleep::pumps, 0) << "waits <= 0 return at once";
    }
    g_OptSleepMargin = margin;
    FakeSleep::Done();
}

TEST(Timer, AMessageArrivingWithinTheMarginIsHandledAndTheWaitGoesOn) {
    FakeSleep::Reset(0);
    FakeSleep::messageAt = 9000;
    // The coarse 6 ms brings the clock to 6000. The message at 9000 cuts the 10666 µs wait short
    // and is pumped, and a second wait covers the 7666 µs left up to 16666. That makes three pumps
    // in all.
    EXPECT_EQ(Timer_SleepMicros(16666), 16666u);
    EXPECT_EQ(FakeSleep::coarse, (std::vector<uint32_t>{6}));
    EXPECT_EQ(FakeSleep::waits, (std::vector<uint32_t>{10666, 7666}));
    EXPECT_EQ(FakeSleep::pumps, 3);
    FakeSleep::Done();
}

TEST(Timer, AClockSteppingBackEndsTheWait) {
    FakeSleep::Reset(100000);
    FakeSleep::messageAt = 100000 + 19000;
    FakeSleep::stepBackAtPump = 1;
    // The message cuts the first wait short. The second pump then drops the clock below the start,
    // and the sleep ends there instead of waiting again, so only two pumps run.
    Timer_SleepMicros(20000);
    EXPECT_EQ(FakeSleep::pumps, 2);
    EXPECT_LT(FakeSleep::now, 100000u);
    FakeSleep::Done();
}

TEST(Timer, FrameSleepWaitsAboutItsTimeOnTheRealClock) {
    Timer_Init();
    const uint64_t before = Timer_GetMicros();
    Timer_FrameSleep(3000);
    // Checked on the real clock: the frame sleep must last at least its requested 3000 µs.
    EXPECT_GE(Timer_GetMicros() - before, 3000u);
}

TEST(Platform, EnvironmentValuesComeBackAsOwnedUtf8) {
    EXPECT_EQ(Platform_GetEnvironmentVariable("ZK_SURELY_NOT_SET_ANYWHERE"), nullptr);
    setenv("ZK_TEST_ENV_VALUE", "grüße", 1);
    char* v = Platform_GetEnvironmentVariable("ZK_TEST_ENV_VALUE");
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v, "grüße");
    // The value is returned as a copy the caller owns and must free with MM_Free.
    MM_Free(v);
    unsetenv("ZK_TEST_ENV_VALUE");
    EXPECT_FALSE(Vertex_NeedsByteSwap());
}

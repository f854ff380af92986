/*
 * Tests the frame timer against a fake clock, so every reading the timer takes is a number the
 * test chose. SetUp installs FakeClock through Timer_SetClock, and each test moves g_fakeNow by
 * hand. With rate 0, a tick takes its time from the clock. With a positive rate, each tick adds a
 * fixed step, the whole part of 1,000,000 / rate, whatever the clock says. A paused timer still
 * moves lastTick but stops adding to accumulated.
 */
#include <gtest/gtest.h>

#include "Services/FrameTimer.h"
#include "Support/Support_Timer.h"

namespace ZK_UNITY_ID {

namespace {
// The only value FakeClock returns; tests set and advance it directly.
uint64_t g_fakeNow = 0;
uint64_t FakeClock() { return g_fakeNow; }

class FrameTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The start is nonzero so a first tick from lastTick 0 shows a length of 5000000 rather
        // than 0.
        g_fakeNow = 5000000;
        Timer_SetClock(FakeClock);
    }
    // Clears the fake clock so it does not outlive this fixture.
    void TearDown() override { Timer_SetClock(nullptr); }
};
}

TEST_F(FrameTimerTest, FreshTimerAnswersThirtyAndTicksFromTheClock) {
    FrameTimer t;
    // A fresh timer has rate 0, and GetFPS answers 30 in that case; test four shows the same
    // answer for rates 0 and -5.
    EXPECT_EQ(t.GetFPS(), 30.0);
    // Rate 0: the tick time is the clock, so the first tick measures from 0.
    t.Tick();
    EXPECT_EQ(t.lastTick, 5000000u);
    EXPECT_EQ(t.lastLength, 5000000u);
    g_fakeNow += 20000;
    t.Tick();
    EXPECT_EQ(t.lastLength, 20000u);
    // accumulated is the sum of both lengths: 5000000 + 20000.
    EXPECT_EQ(t.accumulated, 5020000u);
    EXPECT_EQ(t.GetFPS(), 50.0);   // 1,000,000 / last length
}

TEST_F(FrameTimerTest, FixedStepAtARateIgnoresTheClock) {
    // Each step is the whole part of 1,000,000 / rate: 60 gives 16666.67, kept as 16666; 3.0e6
    // gives 0.33, kept as 0; 0.5 gives 2000000.
    struct Case { double rate; uint64_t step; } cases[] = {
        {60.0, 16666}, {30.0, 33333}, {1000000.0, 1}, {3.0e6, 0}, {0.5, 2000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        g_fakeNow = 5000000;
        FrameTimer t;
        t.SetFPS(c.rate);
        // SetFPS with a positive rate restarts lastTick from the clock.
        EXPECT_EQ(t.lastTick, 5000000u);
        EXPECT_EQ(t.GetFPS(), c.rate);
        for (int i = 1; i <= 3; ++i) {
            g_fakeNow += 777777;   // the clock runs away; the tick must not follow it
            t.Tick();
            EXPECT_EQ(t.lastTick, 5000000u + i * c.step);
            EXPECT_EQ(t.lastLength, c.step);
            EXPECT_EQ(t.accumulated, i * c.step);
        }
    }
}

TEST_F(FrameTimerTest, PausedTimerMovesButDoesNotAccumulate) {
    FrameTimer t;
    t.SetFPS(60.0);
    t.Tick();
    t.paused = true;
    t.Tick();
    // The paused second tick still moved lastTick by a step (checked next) but added nothing, so
    // accumulated holds one step.
    EXPECT_EQ(t.accumulated, 16666u);
    EXPECT_EQ(t.lastTick, 5000000u + 2 * 16666u);
}

TEST_F(FrameTimerTest, SetFPSAndResetRestartEverything) {
    FrameTimer t;
    t.SetFPS(60.0);
    t.Tick();
    t.paused = true;
    g_fakeNow = 9000000;
    t.Reset();
    EXPECT_EQ(t.rate, 60.0);
    EXPECT_EQ(t.accumulated, 0u);
    EXPECT_EQ(t.lastTick, 9000000u);
    EXPECT_EQ(t.lastLength, 0u);
    EXPECT_FALSE(t.paused);

    for (double r : {0.0, -5.0}) {
        t.Tick();
        t.SetFPS(r);
        // For a rate of 0 or below, SetFPS zeroes lastTick instead of reading the clock.
        EXPECT_EQ(t.lastTick, 0u) << r;
        EXPECT_EQ(t.accumulated, 0u) << r;
        EXPECT_EQ(t.GetFPS(), 30.0) << r;
    }
}

TEST_F(FrameTimerTest, TinyRateSaturatesTheStep) {
    FrameTimer t;
    t.SetFPS(1e-300);
    t.Tick();
    // 1,000,000 / 1e-300 is far beyond uint64_t, so the step is clamped to its largest value.
    EXPECT_EQ(t.lastLength, UINT64_MAX);
}

}  // namespace ZK_UNITY_ID

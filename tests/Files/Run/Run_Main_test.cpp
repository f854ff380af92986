#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "Code/Code_ObjectBase.h"
#include "Files/Object/EventTestSupport.h"
#include "Code/Code_Support.h"
#include "Run/Run_Main.h"
#include "Code/Code_DataView.h"
#include "Room/Room_Main.h"
#include "Runner/Runner_FrameTimer.h"
#include "Runner/Runner_General.h"
#include "Runner/Runner_Globals.h"
#include "Runner/Runner_Main.h"
#include "Runner/Runner_Options.h"
#include "Sound/Sound_Main.h"
#include "Sound/ZKOpenAL/ALCdevice.h"
#include "Support/Support_Timer.h"

TEST(FrameWait, IsTheRestOfTheFrameTimeWithinOneSecond) {
    struct Case {
        double rate;
        uint64_t elapsed, wait;
    };
    const Case cases[] = {
        {30, 10000, 23333},       // room speed 30, a step of 10 ms
        {60, 0, 16666},
        {60, 20000, 0},           // the step overran its frame: no wait
        {60, 16666, 0},
        {0.5, 0, 1000000},        // two seconds per frame are cut to one
        {1e-300, 0, 1000000},
        {0, 0, 0},                // no rate: unpaced
        {-5, 0, 0},
        {1e9, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Run_FrameWait(c.rate, c.elapsed), c.wait) << c.rate << " " << c.elapsed;
}

namespace {
uint64_t g_now = 0;
uint64_t FakeClock() { return g_now; }

// The game's part is played by one instance of an object whose step handler calls the hook.
class RunFrameTest : public eventtest::EventTest {
protected:
    void SetUp() override {
        Options_Reset();
        EventTest::SetUp();
        ASSERT_TRUE(LoadObjects({Obj("o_game", -100, {{3, 0, 0}})}));
        Object_RebuildEventLists();
        game_ = Make(100001, 0);
        g_RunRoom->speed = 60;
        Timer_SetClock(FakeClock);
        g_now = 0;
        g_RunLoop = RunLoopState{};
        g_RunLoop.pacing = false;  // the wait is computed, never slept: no timed tests
        g_RunState = 1;
        Run_SetPendingRoom(ROOM_PENDING_NONE);
    }
    void TearDown() override {
        Timer_SetClock(nullptr);
        g_RunState = 0;
        Run_SetPendingRoom(ROOM_PENDING_NONE);
        EventTest::TearDown();
    }
    CInstance* game_ = nullptr;
};
}  // namespace

TEST_F(RunFrameTest, PacesOlderGamesAtTheRoomSpeedAndLayerGamesByTheirTimer) {
    g_General.layerMode = false;
    g_RunLoop.frameStart = 1000;
    g_now = 11000;
    EXPECT_EQ(RunFrame(), 60);
    EXPECT_EQ(g_RunLoop.lastWait, 6666u);
    EXPECT_EQ(g_RunLoop.roomStepCount, 1);

    g_General.layerMode = true;
    g_FrameTimer.SetFPS(30.0);
    g_RunLoop.frameStart = g_now;
    EXPECT_EQ(RunFrame(), 30);
    EXPECT_EQ(g_RunLoop.lastWait, 33333u);

    g_FrameTimer.SetFPS(0.0);
    EXPECT_EQ(RunFrame(), 60);
    EXPECT_EQ(g_RunLoop.lastWait, 0u) << "a timer without a rate runs unpaced";
}

TEST_F(RunFrameTest, AClockThatGoesBackGivesNoNegativeWait) {
    g_RunLoop.frameStart = 50000;
    g_now = 20000;
    RunFrame();
    EXPECT_EQ(g_RunLoop.lastWait, 16666u);
    EXPECT_EQ(g_RunLoop.frameStart, 20000u);
}

TEST_F(RunFrameTest, ActsOnThePendingCodeAfterTheFrame) {
    struct Case {
        int code;
        int runState;
        int stepsAfter;  // the step counter was 7 before the frame
    };
    const Case cases[] = {
        {ROOM_PENDING_NONE, 1, 8},
        {ROOM_PENDING_END_GAME, 0, 7},   // a step that ends with a change pending is not counted
        {ROOM_PENDING_ABORT, 0, 7},
        {ROOM_PENDING_RESTART, 1, 0},    // the game started again
    };
    // A restart needs a first room to start in: the order names room 0.
    const uint8_t order[] = {1, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(Room_LoadOrder(DataView{order, sizeof order}, 0, sizeof order));
    int code = ROOM_PENDING_NONE;
    eventtest::g_hook = [&](int, CInstance*) { Run_SetPendingRoom(code); };
    for (const Case& c : cases) {
        g_RunState = 1;
        Run_SetPendingRoom(ROOM_PENDING_NONE);
        code = c.code;
        g_RunLoop.roomStepCount = 7;
        RunFrame();
        EXPECT_EQ(g_RunState, c.runState) << c.code;
        EXPECT_EQ(g_RunLoop.roomStepCount, c.stepsAfter) << c.code;
        if (c.code == ROOM_PENDING_RESTART) {
            EXPECT_EQ(Run_GetPendingRoom(), ROOM_PENDING_NONE);
        }
    }
}

TEST_F(RunFrameTest, ALaunchRequestEndsTheFrameWithTheAbortCode) {
    const std::string other = testing::TempDir() + "zk_run_launched.win";
    std::ofstream(other) << "a game";
    ASSERT_TRUE(Runner_PlayerRun(other.c_str(), ""));
    RunFrame();
    EXPECT_EQ(Run_GetPendingRoom(), ROOM_PENDING_ABORT);
    EXPECT_EQ(g_RunState, 0);
    std::remove(other.c_str());
}

TEST_F(RunFrameTest, EveryStepStartsWithACollectionInScriptObjectMode) {
    // An object nothing refers to survives steps while script objects are off and is collected by
    // the first step once they are on.
    g_ScriptObjectsInUse = false;
    ZKObjectBase_New(0, VALUE_UNSET, false);
    const int32_t count = g_ObjectTable.count;
    StepFrame();
    EXPECT_EQ(g_ObjectTable.count, count);
    g_ScriptObjectsInUse = true;
    StepFrame();
    EXPECT_EQ(g_ObjectTable.count, count - 1);
    g_ScriptObjectsInUse = false;
}

namespace {
int64_t g_mixedAtStep = -1;
int64_t SteppedMixedFrames() {
    zkal::ALCdevice_struct* d = zkal::alcGetContextsDevice(zkal::alcGetCurrentContext());
    return d && d->AsStepped() ? d->AsStepped()->MixedFrames() : -1;
}
}  // namespace

TEST_F(RunFrameTest, AudioIsTickedBeforeEachStepUnlessSwitchedOff) {
    setenv("ZK_AUDIO_STEPPED", "1", 1);
    Sound_InitHardware();
    unsetenv("ZK_AUDIO_STEPPED");
    ASSERT_EQ(SteppedMixedFrames(), 0);
    g_General.layerMode = false;  // 60 frames per second
    eventtest::g_hook = [](int, CInstance*) { g_mixedAtStep = SteppedMixedFrames(); };
    RunFrame();
    EXPECT_EQ(g_mixedAtStep, 800);
    RunFrame();
    EXPECT_EQ(g_mixedAtStep, 1600);
    g_OptNoAudio = true;
    RunFrame();
    EXPECT_EQ(g_mixedAtStep, 1600);
    g_OptNoAudio = false;
    Sound_ShutdownHardware();
}

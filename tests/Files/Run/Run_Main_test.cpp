/*
 * Tests the per-frame run loop. Run_FrameWait turns a rate and the time a step took into a wait.
 * RunFrame steps the room, works out and optionally sleeps that wait, serves the debugger, ticks
 * stepped audio, presents, and then acts on the pending room code. The fixtures swap the timer's
 * clock for the fake microsecond counter g_now, and the sleep hooks for functions that advance it,
 * so every wait is an exact number rather than real time. Most tests leave pacing off, so the wait
 * is only recorded in g_RunLoop.lastWait.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "Code/Code_ObjectBase.h"
#include "Files/Object/EventTestSupport.h"
#include "Code/Code_Support.h"
#include "Run/Run_Main.h"
#include "Code/Code_DataView.h"
#include "Debug/Debug_VM.h"
#include "Debug/Debug_Wire.h"
#include "Debug/Profiler.h"
#include "Files/Room/RoomTestSupport.h"
#include "Graphics_API/Graphics_Options.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Host/Gpu/GpuRecording.h"
#include "Room/Room_Main.h"
#include "Services/FrameTimer.h"
#include "Services/RunSettings.h"
#include "Runner/Runner_Globals.h"
#include "Runner/Runner_Main.h"
#include "Services/Options.h"
#include "Sound/Sound_Main.h"
#include "Sound/ZKOpenAL/ALCdevice.h"
#include "Support/Support_Timer.h"

namespace ZK_UNITY_ID {

// The wait is one frame of 1000000/rate microseconds, less the elapsed time, floored at 0 and
// capped at one second. A non-positive rate gives 0. For example, rate 30 gives a 33333 frame, and
// 33333 − 10000 = 23333. At 1e9 the frame is well under a microsecond, so the wait is 0. At 1e-300
// the frame is enormous and the cap gives 1000000.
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
// Fake time in microseconds, read through FakeClock once Timer_SetClock installs it. Tests set
// frameStart relative to it to choose the elapsed time.
uint64_t g_now = 0;
uint64_t FakeClock() { return g_now; }

// The game's part is played by one instance of an object whose step handler calls the hook.
class RunFrameTest : public eventtest::EventTest {
protected:
    // Options_Reset runs before the base SetUp, so every test starts from default options. One
    // o_game instance, whose event 3.0 handler calls eventtest::g_hook, plays the game. Run state
    // 1 and no pending room let RunFrame step it.
    void SetUp() override {
        Options_Reset();
        EventTest::SetUp();
        ASSERT_TRUE(LoadObjects({Obj("o_game", -100, {{3, 0, 0}})}));
        Object_RebuildEventLists();
        game_ = Make(100001, 0);
        g_RunRoom->speed = 60;
        Timer_SetClock(FakeClock);
        g_now = 0;
        // The whole loop state is rebuilt, so step counts, frame starts and flags never leak
        // between tests.
        g_RunLoop = RunLoopState{};
        g_RunLoop.pacing = false;  // the wait is computed, never slept: no timed tests
        g_RunState = 1;
        Run_SetPendingRoom(ROOM_PENDING_NONE);
    }
    // The real clock is restored before the base teardown, because the fake one reads a global
    // that outlives the test.
    void TearDown() override {
        Timer_SetClock(nullptr);
        g_RunState = 0;
        Run_SetPendingRoom(ROOM_PENDING_NONE);
        EventTest::TearDown();
    }
    CInstance* game_ = nullptr;
};
}  // namespace

// Older games pace by the room speed, and layer-mode games by g_FrameTimer's FPS. For example,
// with frameStart 1000 and now 11000, 10000 µs have passed, and a 60-per-second frame of 16666
// leaves a wait of 6666.
TEST_F(RunFrameTest, PacesOlderGamesAtTheRoomSpeedAndLayerGamesByTheirTimer) {
    g_General.layerMode = false;
    g_RunLoop.frameStart = 1000;
    g_now = 11000;
    EXPECT_EQ(RunFrame(), 60);
    EXPECT_EQ(g_RunLoop.lastWait, 6666u);
    EXPECT_EQ(g_RunLoop.roomStepCount, 1);

    g_General.layerMode = true;
    g_FrameTimer.SetFPS(30.0);
    // Setting frameStart to the current time makes the elapsed time zero, so the whole
    // 30-per-second frame, 33333, is the wait.
    g_RunLoop.frameStart = g_now;
    EXPECT_EQ(RunFrame(), 30);
    EXPECT_EQ(g_RunLoop.lastWait, 33333u);

    g_FrameTimer.SetFPS(0.0);
    EXPECT_EQ(RunFrame(), 60);
    EXPECT_EQ(g_RunLoop.lastWait, 0u) << "a timer without a rate runs unpaced";
}

// A speed of 0 or below is read as 1, which gives a one-second wait. A speed of 1000 gives a 1000
// µs frame. With no room at all, the speed is reported as 60.
TEST_F(RunFrameTest, TheRoomSpeedIsReadAsAtLeastOne) {
    g_General.layerMode = false;
    struct Case {
        int speed, rate;
        uint64_t wait;
    } cases[] = {{30, 30, 33333}, {0, 1, 1000000}, {-5, 1, 1000000}, {1000, 1000, 1000}};
    for (const Case& c : cases) {
        g_RunRoom->speed = c.speed;
        g_RunLoop.frameStart = g_now;
        EXPECT_EQ(Run_RoomSpeed(), c.rate) << c.speed;
        EXPECT_EQ(RunFrame(), c.rate) << c.speed;
        EXPECT_EQ(g_RunLoop.lastWait, c.wait) << c.speed;
    }
    CRoom* room = g_RunRoom;
    g_RunRoom = nullptr;
    EXPECT_EQ(Run_RoomSpeed(), 60) << "no room";
    g_RunRoom = room;
}

namespace {
// Sleeps move the fake clock by what they were asked to wait.
void FakeCoarse(uint32_t ms) { g_now += uint64_t{ms} * 1000; }
void FakePump() {}
void FakeWait(uint32_t us) { g_now += us; }
}  // namespace

// Only pacing on with manual vsync off actually sleeps. At speed 30, after a 10 ms step, the sleep
// is 33333 − 10000 = 23333. In every case the next frame's start is taken after any sleep.
TEST_F(RunFrameTest, TheFrameSleepsItsWaitUnlessManualVsyncOrPacingIsOff) {
    const TimerSleepHooks hooks{FakeCoarse, FakePump, FakeWait};
    Timer_SetSleepHooks(&hooks);
    g_General.layerMode = false;
    g_RunRoom->speed = 30;
    struct Case {
        bool pacing, manualVsync;
        uint64_t slept;
    } cases[] = {{true, false, 23333}, {true, true, 0}, {false, false, 0}};
    for (const Case& c : cases) {
        g_RunLoop.pacing = c.pacing;
        g_OptManualVSync = c.manualVsync;
        g_RunLoop.frameStart = g_now;
        g_now += 10000;  // the step before took 10 ms
        const uint64_t before = g_now;
        RunFrame();
        EXPECT_EQ(g_now - before, c.slept) << c.pacing << c.manualVsync;
        EXPECT_EQ(g_RunLoop.frameStart, g_now) << "the next frame starts after the wait";
    }
    g_OptManualVSync = false;
    Timer_SetSleepHooks(nullptr);
}

// While the loop waits for the debugger, each frame is counted and the debugger is updated, but no
// event runs, the step count stays 0 and the game keeps running. Clearing the flag lets the very
// next frame step.
TEST_F(RunFrameTest, WhileWaitingForTheDebuggerFramesAreCountedButNoStepRuns) {
    g_RunLoop.waitingForDebugger = true;
    const int updates = Debug_UpdateCount();
    for (int i = 0; i < 3; ++i) {
        g_now += 20000;
        RunFrame();
    }
    EXPECT_TRUE(eventtest::g_runs.empty());
    EXPECT_EQ(g_RunLoop.roomStepCount, 0);
    EXPECT_EQ(g_RunLoop.framesThisSecond, 3);
    EXPECT_EQ(Debug_UpdateCount(), updates + 3) << "the debugger is still served";
    EXPECT_EQ(g_RunState, 1);

    g_RunLoop.waitingForDebugger = false;
    RunFrame();
    EXPECT_EQ(eventtest::g_runs.size(), 1u);
    EXPECT_EQ(g_RunLoop.roomStepCount, 1);
}

// The hook sets the pending code during the step. A frame that ends the game or aborts it skips
// the debugger update, and a frame with nothing pending performs exactly one.
TEST_F(RunFrameTest, TheDebuggerIsNotServedAfterTheGameEnds) {
    struct Case {
        int code, updates;
    } cases[] = {{ROOM_PENDING_NONE, 1}, {ROOM_PENDING_END_GAME, 0}, {ROOM_PENDING_ABORT, 0}};
    int code = ROOM_PENDING_NONE;
    eventtest::g_hook = [&](int, CInstance*) { Run_SetPendingRoom(code); };
    for (const Case& c : cases) {
        g_RunState = 1;
        Run_SetPendingRoom(ROOM_PENDING_NONE);
        code = c.code;
        const int before = Debug_UpdateCount();
        RunFrame();
        EXPECT_EQ(Debug_UpdateCount() - before, c.updates) << c.code;
    }
}

// frameStart lies after the current time, so the clock seems to have gone back. The elapsed time
// counts as 0, giving the full 16666 wait, and the frame start is reset to the current clock.
TEST_F(RunFrameTest, AClockThatGoesBackGivesNoNegativeWait) {
    g_RunLoop.frameStart = 50000;
    g_now = 20000;
    RunFrame();
    EXPECT_EQ(g_RunLoop.lastWait, 16666u);
    EXPECT_EQ(g_RunLoop.frameStart, 20000u);
}

// Each case starts from a step count of 7. Nothing pending counts the step (8). Ending or aborting
// stops the run and leaves 7. A restart keeps running, resets the count to 0 and clears the
// pending code.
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
    // The loaded room order gives the restart a room to start in.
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

// A file is written at the path first. Once the launch request is accepted, the next frame ends
// with the abort code and run state 0.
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
    // Creates an object that nothing refers to. Its table count is the baseline for both steps.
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
// Set by the step hook, so it records what had been mixed when the step ran; -1 means no stepped
// device was current.
int64_t g_mixedAtStep = -1;
// Reads the current context's device. It returns -1 when there is none or when the device is not
// the stepped kind.
int64_t SteppedMixedFrames() {
    zkal::ALCdevice_struct* d = zkal::alcGetContextsDevice(zkal::alcGetCurrentContext());
    return d && d->AsStepped() ? d->AsStepped()->MixedFrames() : -1;
}
}  // namespace

// The environment variable is set only around Sound_InitHardware, which picks the stepped device.
// Each 60-per-second step is preceded by a tick of 800 frames, which is 48000 a second. With
// g_OptNoAudio set, no tick happens, so the count stays at 1600.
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

namespace {
// Two rooms of one object whose alarm 0 handler goes to the second room, run frame by frame on
// the recording back end, which counts what is presented.
class RunFramePresent : public roomtest::RoomTest {
protected:
    // Switches to the recording back end on a 64×64 window before GR_D3D_Init, so presents can be
    // counted. TearDown undoes this in reverse: first the room, then the device, then the saved
    // back end.
    void SetUp() override {
        RoomTest::SetUp();
        backend_ = g_GROptions.backend;
        g_GROptions.backend = GR_Backend::Recording;
        g_GRWindow.clientW = g_GRWindow.windowedW = 64;
        g_GRWindow.clientH = g_GRWindow.windowedH = 64;
        ASSERT_TRUE(GR_D3D_Init(64, 64, 0));
        Timer_SetClock(FakeClock);
        g_RunLoop = RunLoopState{};
        g_RunLoop.pacing = false;
        g_RunState = 1;
    }
    void TearDown() override {
        Timer_SetClock(nullptr);
        g_RunState = 0;
        RoomTest::TearDown();
        GR_D3D_ReleaseResources();
        g_GROptions.backend = backend_;
    }
    // The cast assumes the device is the recording one that SetUp selected.
    int Presents() const { return dynamic_cast<gpu::RecordingDevice*>(g_D3D.device)->presents(); }
    GR_Backend backend_{};
};
}  // namespace

// The alarm is set to 2, so the first frame only counts it down, steps and presents once. On the
// second frame the alarm handler sets pending room 1: the step events stop there, nothing is
// presented, and the room changes after the frame. The third frame presents in the new room.
TEST_F(RunFramePresent, AFrameEndingWithARoomChangeIsNotPresented) {
    zkdata::RoomEntry first{.name = "first"}, second{.name = "second"};
    first.instances = {Inst(0, 100001)};
    LoadGame({Object("o", {{3, 1}, {2, 0}, {3, 0}})}, {first, second}, {0, 1});
    hook_ = [](int, CInstance*) {
        if (event_type == 2) Run_SetPendingRoom(1);
    };
    Run_GameStart();
    ASSERT_EQ(g_RunLoop.currentRoom, 0);
    Instance_FindById(100001)->alarm[0] = 2;

    RunFrame();  // a step, the alarm counts down
    EXPECT_EQ(Presents(), 1);
    Clear();
    RunFrame();  // the alarm goes off: the step ends there
    EXPECT_EQ(Log(), (std::vector<std::string>{"ev 3.1 100001", "ev 2.0 100001"})) << "no step event";
    EXPECT_EQ(Presents(), 1) << "not presented";
    EXPECT_EQ(g_RunLoop.currentRoom, 1) << "the room changed after the frame";
    EXPECT_EQ(Run_GetPendingRoom(), ROOM_PENDING_NONE);
    RunFrame();
    EXPECT_EQ(Presents(), 2);
}

namespace {

// The profile block's section numbers, in node order.
std::vector<uint32_t> ProfiledSections() {
    // Parses the profiler's output. A leading zero means the buffer holds no data. The code then
    // skips three header fields, reads the node count and takes the first of each node's five
    // fields. A count of 0 or 1 yields an empty list.
    DebugWriter w;
    Profiler_WriteToBuffer(&w);
    DebugReader r(w.Data(), static_cast<size_t>(w.Position()));
    std::vector<uint32_t> sections;
    if (r.S32() == 0) return sections;
    r.U32();
    r.U32();
    r.U32();
    const int32_t nodes = r.S32();
    for (int32_t i = 0; nodes > 1 && i < nodes; ++i) {
        sections.push_back(r.U32());
        r.U32();
        r.U32();
        r.S32();
        r.S32();
    }
    return sections;
}

// With the debugger disabled, Run_Start leaves the profiler off. Once it is on, a paced frame with
// manual vsync records the wait, the step and the step events without sleeping. A paused frame
// does not step, so the step count is unchanged.
TEST_F(RunFrameTest, TheProfilerBracketsTheStepAndAPausedGameIsNeitherSteppedNorMeasured) {
    g_General.debuggerDisabled = true;
    Run_Start();
    EXPECT_FALSE(Profiler_Initialised()) << "the header's byte keeps the profiler off";
    g_General.debuggerDisabled = false;
    Run_Start();
    ASSERT_TRUE(Profiler_Initialised());
    Profiler_SetEnabled(true);
    g_RunLoop.pacing = true;
    g_OptManualVSync = true;   // the wait is opened but sleeps nothing
    RunFrame();
    const std::vector<uint32_t> sections = ProfiledSections();
    auto has = [&](uint32_t s) { return std::find(sections.begin(), sections.end(), s) != sections.end(); };
    EXPECT_TRUE(has(600020)) << "the pacing wait";
    EXPECT_TRUE(has(600021)) << "the step";
    EXPECT_TRUE(has(600004)) << "the step events inside it";

    Debug_SetPaused(true);
    const int steps = g_RunLoop.roomStepCount;
    RunFrame();
    EXPECT_EQ(g_RunLoop.roomStepCount, steps);
    Debug_SetPaused(false);
    g_OptManualVSync = false;
    Profiler_Shutdown();
}

}  // namespace

}  // namespace ZK_UNITY_ID

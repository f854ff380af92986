#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Debug/Debug_Wire.h"
#include "Debug/Profiler.h"
#include "Files/Debug/ProfilerStatus.h"
#include "Services/Console.h"
#include "Object/Instance.h"
#include "Runner/Runner_Globals.h"
#include "Services/Options.h"
#include "Services/RunSettings.h"
#include "Sprite/Sprite_Class.h"
#include "Support/Support_Timer.h"
#include "ProgramFolder.h"

namespace ZK_UNITY_ID {

namespace {

using namespace profilerstatus;

// The clock: each reading answers the current time and then moves it on by `tick`, so every
// reading the profiler takes costs time, as its real readings do.
uint64_t g_now = 0;
uint64_t g_tick = 0;
uint64_t FakeClock() {
    const uint64_t t = g_now;
    g_now += g_tick;
    return t;
}

class ProfilerTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_now = 1000;
        g_tick = 0;
        Timer_SetClock(FakeClock);
        savedMajor = g_General.major;
        g_General.major = 2;
        savedConsole = dbg_csol;
        dbg_csol = &console;
    }
    void TearDown() override {
        Profiler_Shutdown();
        Timer_SetClock(nullptr);
        g_General.major = savedMajor;
        dbg_csol = savedConsole;
    }
    void StartEnabled() {
        Profiler_Init(nullptr, 0);
        Profiler_SetEnabled(true);
    }
    int savedMajor = 0;
    DummyConsole console;
    tagIConsole* savedConsole = nullptr;
};

TEST_F(ProfilerTest, ATwoLevelTreeGetsExactTotalsLessTheProfilersOwnTime) {
    StartEnabled();
    g_tick = 1;   // every clock reading takes a microsecond
    Profiler_FrameBegin();
    ASSERT_TRUE(Profiler_Active());
    Profiler_Begin(6, kProfHandleStep);
    g_now += 100;
    Profiler_Begin(1, 7);
    g_now += 50;
    Profiler_End();
    Profiler_End();
    Profiler_FrameEnd();
    const StatusBlock s = TakeStatus();
    ASSERT_EQ(s.frames, 1);
    ASSERT_EQ(s.nodeCount, 3);
    // Root, the engine section, the code object below it.
    EXPECT_EQ(s.nodes[0].section, 0u);
    EXPECT_EQ(s.nodes[0].firstChild, 1);
    EXPECT_EQ(s.nodes[1].section, 600004u);
    EXPECT_EQ(s.nodes[1].firstChild, 2);
    EXPECT_EQ(s.nodes[2].section, 100007u);
    EXPECT_EQ(s.nodes[2].calls, 1u);
    // The inner section ran 51 us (its own closing reading included); the outer 154, of which the
    // inner section's opening cost 1 us, which is taken off.
    EXPECT_EQ(s.nodes[2].total, 51u);
    EXPECT_EQ(s.nodes[1].total, 153u);
    EXPECT_EQ(s.hasHistory, 0u);   // newer format
    // The totals started again: no frame since.
    EXPECT_EQ(TakeStatus().bytes, 4u);
}

TEST_F(ProfilerTest, OneSectionUnderTwoParentsIsTwoNodesAndAFrameWithoutSectionsIsTheRootAlone) {
    StartEnabled();
    Profiler_FrameBegin();
    for (int parent : {kProfHandleStep, kProfHandleAlarm}) {
        Profiler_Begin(6, parent);
        Profiler_Begin(6, kProfSpriteDraw);
        g_now += 10;
        Profiler_End();
        Profiler_End();
    }
    Profiler_End();   // unpaired: ignored
    Profiler_FrameEnd();
    StatusBlock s = TakeStatus();
    ASSERT_EQ(s.nodeCount, 5);
    int sprites = 0;
    for (const Node& n : s.nodes) sprites += n.section == 600015u;
    EXPECT_EQ(sprites, 2);
    EXPECT_EQ(s.nodes[1].nextSibling, 3);   // the two parents are siblings under the root

    Profiler_FrameBegin();
    Profiler_FrameEnd();
    s = TakeStatus();
    EXPECT_EQ(s.frames, 1);
    EXPECT_EQ(s.nodeCount, 1);
    EXPECT_TRUE(s.nodes.empty());
    EXPECT_EQ(s.bytes, 4u + 12u + 4u + 4u);
}

TEST_F(ProfilerTest, AStatusTakenDuringAMeasuredFrameSendsZeroAndKeepsTheTotals) {
    StartEnabled();
    Profiler_FrameBegin();
    g_now += 500;
    Profiler_FrameEnd();
    Profiler_FrameBegin();
    EXPECT_EQ(TakeStatus().bytes, 4u);
    g_now += 700;
    Profiler_FrameEnd();
    const StatusBlock s = TakeStatus();
    EXPECT_EQ(s.frames, 2);
    EXPECT_FLOAT_EQ(s.frameMs, 1.2f);
    EXPECT_FLOAT_EQ(s.betweenMs, 0.5f);
}

TEST_F(ProfilerTest, SwitchesTakeEffectAtTheNextFrameBeginAndNothingIsMeasuredWithoutInit) {
    // Never initialised (the game's header has its debugger-disabled byte set): no frame measures.
    Profiler_SetEnabled(true);
    Profiler_FrameBegin();
    EXPECT_FALSE(Profiler_Active());
    Profiler_FrameEnd();

    StartEnabled();
    Profiler_SetSuspended(true);
    Profiler_FrameBegin();
    EXPECT_FALSE(Profiler_Active());
    Profiler_FrameEnd();
    Profiler_SetSuspended(false);
    EXPECT_FALSE(Profiler_Active());
    Profiler_FrameBegin();
    EXPECT_TRUE(Profiler_Active());
    Profiler_SetEnabled(false);   // ends this frame's measuring at once
    EXPECT_FALSE(Profiler_Active());
    Profiler_FrameEnd();
    EXPECT_EQ(Profiler_FrameCount(), 0);
}

TEST_F(ProfilerTest, TheOlderFormatKeepsAHistoryUntilAStatusTakesIt) {
    g_General.major = 1;
    StartEnabled();
    Profiler_FrameBegin();
    Profiler_StepBegin();
    g_now += 30;
    Profiler_StepEnd();
    g_now += 5;
    Profiler_FrameEnd();
    const StatusBlock s = TakeStatus();
    ASSERT_EQ(s.hasHistory, 1u);
    // Frame time, step time, node count, then per node: section, recent time, sibling and child.
    const std::vector<uint32_t> want = {35, 30, 2, 0, 0, 0xFFFF0001u, 600021u, 30, 0xFFFFFFFFu};
    EXPECT_EQ(s.history, want);
}

TEST_F(ProfilerTest, DumpOfAFixedTreeMatchesTheGoldenFile) {
    const std::string dir = std::getenv("TEST_TMPDIR") ? std::getenv("TEST_TMPDIR") : "/tmp";
    const std::string path = dir + "/profile_dump_golden.txt";
    std::remove(path.c_str());
    char* savedPath = g_GameFilePath;
    char name[] = "fixture.win";
    g_GameFilePath = name;
    Profiler_Init(path.c_str(), 0);
    for (int frame = 0; frame < 2; ++frame) {
        Profiler_FrameBegin();
        Profiler_StepBegin();
        Profiler_Begin(6, kProfHandleStep);
        g_now += 1000;
        Profiler_Begin(6, kProfSpriteDraw);
        g_now += 500;
        Profiler_End();
        Profiler_End();
        Profiler_Begin(6, kProfHandleAlarm);
        g_now += 200;
        Profiler_Begin(6, kProfSpriteDraw);
        g_now += 1500;
        Profiler_End();
        Profiler_End();
        g_now += 800;
        Profiler_StepEnd();
        g_now += 6000;
        Profiler_FrameEnd();
    }
    Profiler_FinalDump();
    g_GameFilePath = savedPath;
    std::ifstream got(path), want(FromProgramFolder(ZK_DEBUG_DATA "/profile_dump.txt"));
    ASSERT_TRUE(got && want);
    std::stringstream a, b;
    a << got.rdbuf();
    b << want.rdbuf();
    EXPECT_EQ(a.str(), b.str());
}

TEST_F(ProfilerTest, TheDumpIntervalWritesOnlyWhenAboveZero) {
    const std::string dir = std::getenv("TEST_TMPDIR") ? std::getenv("TEST_TMPDIR") : "/tmp";
    struct Case {
        int interval;
        bool writtenDuringRun;
    } cases[] = {{0, false}, {1, true}};
    for (const Case& c : cases) {
        const std::string path = dir + "/profile_interval_" + std::to_string(c.interval) + ".txt";
        std::remove(path.c_str());
        Profiler_Init(path.c_str(), c.interval);
        for (int frame = 0; frame < 4; ++frame) {
            Profiler_FrameBegin();
            g_now += 700000;
            Profiler_FrameEnd();
        }
        EXPECT_EQ(std::ifstream(path).good(), c.writtenDuringRun) << "interval " << c.interval;
        Profiler_FinalDump();
        EXPECT_TRUE(std::ifstream(path).good()) << "interval " << c.interval;
        Profiler_Shutdown();
    }
}

// Instances and sprites sit below the profiler and reach it through the hooks it installs: each of
// their profiled places is a node of its own while profiling, and none is made while it is off.
TEST_F(ProfilerTest, InstanceAndSpritePlacesReachTheProfilerThroughItsHooks) {
    RunWide_Init();
    {
        CSprite sprite;  // no frames: each call returns at once, inside its section
        CInstance instance(0, 0, 100001, -1, false);
        auto places = [&] {
            sprite.Draw(0, 0, 0);
            sprite.DrawExt(0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
            sprite.CollideSprite(0, IntRect{}, 0, 0, 1, 1, 0, nullptr, 0, IntRect{}, 0, 0, 1, 1, 0);
            instance.CollisionInstance(nullptr, true);
            instance.ComputeBoundingBox(false);
        };
        StartEnabled();
        Profiler_FrameBegin();
        places();
        Profiler_FrameEnd();
        StatusBlock s = TakeStatus();
        std::vector<uint32_t> sections;
        for (const Node& n : s.nodes) {
            sections.push_back(n.section);
            if (n.section != 0) { EXPECT_EQ(n.calls, 1u) << n.section; }
        }
        EXPECT_EQ(sections, (std::vector<uint32_t>{0, 600016, 600015, 600003, 600001, 600002}));

        Profiler_SetEnabled(false);
        Profiler_FrameBegin();
        places();
        Profiler_FrameEnd();
        EXPECT_EQ(Profiler_NodeCount(), 1) << "off: nothing opened";
    }
    RunWide_Release();
}

}  // namespace

}  // namespace ZK_UNITY_ID

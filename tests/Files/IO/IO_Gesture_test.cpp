// The gesture recogniser with an injected clock and touches set straight into the step state. The
// global forms of the events (64 + n) run for every instance whose object handles them, so an
// instance with every global gesture handler logs what was delivered, reading event_data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "Files/Object/EventTestSupport.h"
#include "Graphics_API/Host/GR_Window.h"
#include "IO/IO_Events.h"
#include "IO/IO_Gesture.h"
#include "IO/IO_Main.h"
#include "Support/Support_Data_Structures.h"

namespace ZK_UNITY_ID {

namespace {

using eventtest::EventTest;
using eventtest::g_hook;
using builtin::S;

const char* const kNames[] = {"tap", "double tap", "drag start", "dragging", "drag end", "flick", "pinch start",
                              "pinch in", "pinch out", "pinch end", "rotate start", "rotating", "rotate end"};

class GestureTest : public EventTest {
protected:
    void SetUp() override {
        EventTest::SetUp();
        g_General.layerMode = true;
        IO_Init();
        Gesture_SetDpi(96, 96);
        std::vector<Ev> events;
        for (uint32_t n = 0; n < 13; ++n) events.push_back({kGestureEventType, 64 + n, 0});
        ASSERT_TRUE(LoadObjects({Obj("watcher", -100, events)}));
        Object_RebuildEventLists();
        Make(100001, 0);
        g_hook = [this](int, CInstance*) { log.push_back(Describe()); };
    }
    void TearDown() override {
        IO_End();
        g_IOHooks = IO_StepHooks{};
        g_General.layerMode = false;
        EventTest::TearDown();
    }
    // The delivered event: its name and the map's extra key, if any.
    std::string Describe() {
        const int number = event_number - 64;
        std::string text = number >= 0 && number < 13 ? kNames[number] : "?";
        CDS_Map* map = DS_FindMap(Gesture_EventData());
        if (!map) return text + " (no map)";
        for (const char* key : {"tapcount", "isflick", "relativescale", "absolutescale"}) {
            RValue k = S(key);
            RValue* v = map->Find(&k);
            RValue_Free(&k);
            if (!v) continue;
            double d = RValue_GetReal(v);
            if (std::isnan(d)) text += std::string(" ") + key + "=nan";
            else if (std::string(key) == "tapcount" || std::string(key) == "isflick")
                text += " " + std::to_string(static_cast<int>(d));
        }
        return text;
    }
    // Device 0 held (or not) at a window point, then the recogniser's step at t milliseconds.
    static void Touch(int device, bool down, int x, int y) {
        g_IOStep.mouseDown[device * 3] = down;
        g_IOStep.mouseX[device] = x;
        g_IOStep.mouseY[device] = y;
    }
    static void StepAt(int ms) { Gesture_UpdateAt(1000000 + static_cast<uint64_t>(ms) * 1000); }
    // A script of steps 10 ms apart: 'D' device 0 down at (x, 100) with x advancing by `dx` a step, 'U'
    // up, '.' as before.
    void Play(const std::string& script, int dx = 0) {
        int x = 100;
        bool down = false;
        for (char c : script) {
            if (c == 'D') down = true;
            if (c == 'U') down = false;
            if (down) x += dx;
            Touch(0, down, x, 100);
            StepAt(clock);
            clock += 10;
        }
    }
    std::vector<std::string> log;
    int clock = 0;
};

TEST_F(GestureTest, TouchSequencesGiveTheirEvents) {
    struct Case {
        const char* what;
        bool tapCount;
        std::string script;
        int dx;
        std::vector<std::string> events;
    };
    const std::string idle(30, '.');
    const Case cases[] = {
        {"a short click", true, "DU" + idle, 0, {"tap 1"}},
        {"two quick clicks", true, "DUU.D.U" + idle, 0, {"tap 1", "tap 2", "double tap"}},
        {"a click without tap counting", false, "DU" + idle, 0, {"tap 1"}},
        {"holding still past the drag time", true, "D" + std::string(20, '.') + "U" + idle, 0,
         {"drag start", "drag end 0"}},
        {"a fast drag", true, "D....U" + idle, 40, {"drag start", "dragging", "dragging", "drag end 1", "flick"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_GestureParameters.tapCount = c.tapCount;
        log.clear();
        Play(c.script, c.dx);
        EXPECT_EQ(log, c.events);
    }
}

TEST_F(GestureTest, WithoutTapCountingTheTapWaitsForTheDoubleTapTime) {
    g_GestureParameters.tapCount = false;
    Play("DU");
    Play(std::string(8, '.'));
    EXPECT_TRUE(log.empty()) << "no tap before the double-tap time has passed";
    Play(std::string(5, '.'));
    EXPECT_EQ(log, std::vector<std::string>{"tap 1"});
}

TEST_F(GestureTest, AScriptMayDestroyEventDataAndKeepItsOwnMap) {
    int made = -1;
    g_hook = [&](int, CInstance*) {
        DS_DestroyMap(Gesture_EventData());
        made = DS_CreateMap();   // likely the freed index
    };
    Play("DU...");
    ASSERT_GE(made, 0);
    Play(std::string(20, '.'));
    EXPECT_NE(DS_FindMap(made), nullptr) << "the recogniser frees only the map it made";
    DS_DestroyMap(made);
}

TEST_F(GestureTest, TwoTouchesPinchWithoutNaN) {
    g_GestureParameters.pinchDistance = 0;
    Touch(0, true, 100, 100);
    Touch(1, true, 200, 100);
    StepAt(0);
    for (int i = 1; i <= 5; ++i) {
        Touch(0, true, 100 - i * 10, 100);   // apart along the line between them
        Touch(1, true, 200 + i * 10, 100);
        StepAt(i * 10);
    }
    Touch(0, false, 50, 100);
    StepAt(60);
    StepAt(70);
    // Each touch also drags on its own; only the pinch events are looked at.
    std::vector<std::string> pinch;
    for (const std::string& e : log)
        if (e.rfind("pinch", 0) == 0) pinch.push_back(e);
    ASSERT_FALSE(pinch.empty());
    EXPECT_EQ(pinch.front(), "pinch start");
    EXPECT_NE(std::find(pinch.begin(), pinch.end(), "pinch out"), pinch.end());
    EXPECT_EQ(pinch.back(), "pinch end");
    for (const std::string& e : log) EXPECT_EQ(e.find("nan"), std::string::npos) << e;

    // Two touches that never move: nothing at pinch distance 0 either.
    log.clear();
    Touch(0, true, 10, 10);
    Touch(1, true, 10, 10);
    for (int i = 0; i < 5; ++i) StepAt(100 + i * 10);
    EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const std::string& e) { return e.find("nan") != e.npos; }));
}

TEST_F(GestureTest, ATouchCirclingAnotherRotates) {
    // Touch 1 holds still; touch 2 circles it by 2 degrees every 10 ms for 400 ms.
    Touch(0, true, 300, 300);
    for (int i = 0; i <= 40; ++i) {
        double a = i * 2 * 3.14159265358979 / 180;
        Touch(1, true, 300 + static_cast<int>(std::lround(100 * std::cos(a))),
              300 + static_cast<int>(std::lround(100 * std::sin(a))));
        StepAt(i * 10);
    }
    Touch(1, false, 0, 0);
    StepAt(410);
    StepAt(420);
    std::vector<std::string> rotate;
    for (const std::string& e : log)
        if (e.rfind("rotat", 0) == 0) rotate.push_back(e);
    ASSERT_GE(rotate.size(), 3u);
    EXPECT_EQ(rotate.front(), "rotate start");
    EXPECT_EQ(rotate[1], "rotating");
    EXPECT_EQ(rotate.back(), "rotate end");
    EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const std::string& e) { return e.rfind("pinch", 0) == 0; }));

    // Steps 1 ms apart: the 64-sample rings never reach back over the rotate time, so no rotation
    // starts however far the touches turn.
    log.clear();
    Touch(0, true, 300, 300);
    for (int i = 0; i <= 250; ++i) {
        double a = i * 2 * 3.14159265358979 / 180;
        Touch(1, true, 300 + static_cast<int>(std::lround(100 * std::cos(a))),
              300 + static_cast<int>(std::lround(100 * std::sin(a))));
        Gesture_UpdateAt(5000000 + static_cast<uint64_t>(i) * 1000);
    }
    EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const std::string& e) { return e.rfind("rotat", 0) == 0; }));
}

TEST_F(GestureTest, NothingRunsWithTheFlagOff) {
    g_General.layerMode = false;
    g_GRWindow.visible = true;
    for (int i = 0; i < 30; ++i) {
        Touch(0, i < 2, 100, 100);
        IO_DispatchMouseEvents();
    }
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(Gesture_EventData(), -1);
}

}  // namespace

}  // namespace ZK_UNITY_ID

// The frame step: the order of its phases, the early stop, the deferred lists, creation serials,
// animation, alarms, time lines, boundaries and asynchronous events.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "Files/Code/ValueTestSupport.h"
#include "Files/Run/CollisionTestSupport.h"
#include "Files/Steam/SteamDouble.h"
#include "IO/IO_Http.h"
#include "IO/IO_Main.h"
#include "IO/IO_Window.h"
#include "Function/Function_Families.h"
#include "Object/Object_Main.h"
#include "Run/Run_Commands.h"
#include "Object/TimeLine_Class.h"
#include "Path/Path_Class.h"
#include "Path/Path_Main.h"
#include "Room/Room_Camera.h"
#include "Run/Run_Commands.h"
#include "Services/RunSettings.h"
#include "Run/Run_Deferred.h"
#include "Run/Run_Dispatch.h"
#include "Support/Support_Data_Structures.h"
#include "Platform/Thread.h"
#include "Variable/Variable_BuiltIn.h"

namespace ZK_UNITY_ID {

namespace {

using namespace eventtest;

// (type, number) of every handler run, in order.
using Log = std::vector<std::pair<int, int>>;
Log Logged() {
    Log out;
    for (const HandlerRun& r : g_runs) out.emplace_back(r.type, r.number);
    return out;
}
std::vector<CInstance*> Selves() {
    std::vector<CInstance*> out;
    for (const HandlerRun& r : g_runs) out.push_back(r.self);
    return out;
}

class StepTest : public collisiontest::CollisionTest {
protected:
    void SetUp() override {
        CollisionTest::SetUp();
        g_General.layerMode = false;
    }
    void TearDown() override {
        Async_Release();
        CollisionTest::TearDown();
    }
    // Loads the objects and builds the event lists.
    void Objects(const std::vector<zkdata::ObjectEntry>& objects) {
        ASSERT_TRUE(LoadObjects(objects));
        Object_RebuildEventLists();
    }
    // An instance the way the game makes one between steps.
    CInstance* New(int object, float x = 0, float y = 0) {
        CInstance* p = Make(nextId_++, object);
        p->SetPosition(x, y);
        return p;
    }
    std::vector<CInstance*> RoomOrder() {
        std::vector<CInstance*> out;
        for (CInstance* p = g_RunRoom->activeInstances.first; p; p = p->next) out.push_back(p);
        return out;
    }
};

// Every handled event of one object, in the order the step runs them.
TEST_F(StepTest, PhasesRunInTheirOrder) {
    Objects({Obj("o", -100,
                 {{3, 1, 0}, {2, 0, 0}, {3, 0, 0}, {7, 8, 0}, {7, 0, 0}, {7, 1, 0}, {7, 70, 0}, {3, 2, 0}, {7, 7, 0}})});
    CPath* path = Path_New();
    Path_SetClosed(path, false);
    Path_AddPoint(path, 0, 0, 100);
    Path_AddPoint(path, 10, 0, 100);
    const int pathIndex = Path_Insert(path);
    CInstance* p = New(0, -100, 5);   // no sprite: outside the room by position, and no frames
    p->alarm[0] = 1;
    p->StartPath(pathIndex, 20, 1, 0, true, PATH_END_STOP);
    Async_PostEvent(DS_CreateMap(), 70);
    StepFrame();
    EXPECT_EQ(Logged(), (Log{{7, 7}, {3, 1}, {2, 0}, {3, 0}, {7, 8}, {7, 0}, {7, 1}, {7, 70}, {3, 2}}));
    EXPECT_EQ(p->xprevious, -100.0f);
    // Still outside: no second outside-room event, but the boundary is crossed every step.
    g_runs.clear();
    StepFrame();
    EXPECT_EQ(Logged(), (Log{{7, 7}, {3, 1}, {3, 0}, {7, 1}, {3, 2}}));
}

TEST_F(StepTest, ARoomChangeInTheAlarmPhaseEndsTheStep) {
    Objects({Obj("o", -100, {{3, 1, 0}, {2, 0, 0}, {5, 32, 0}, {6, 10, 0}, {3, 0, 0}, {3, 2, 0}, {4, 0, 0}})});
    CInstance* p = New(0, 10, 10);
    p->alarm[0] = 1;
    p->SetHSpeed(5);
    g_hook = [](int, CInstance*) {
        if (event_type == 2) Run_SetPendingRoom(0);
    };
    const int steps = g_RunLoop.roomStepCount;
    StepFrame();
    EXPECT_EQ(Logged(), (Log{{3, 1}, {2, 0}}));
    EXPECT_EQ(p->x, 10.0f) << "no motion";
    EXPECT_EQ(g_RunLoop.roomStepCount, steps) << "not a completed step";
    EXPECT_EQ(Run_GetPendingRoom(), 0);
}

TEST_F(StepTest, DeferredChangesMadeInTheStepPhaseAreInPlaceForEndStep) {
    Objects({Obj("a", -100, {{3, 0, 0}, {3, 2, 1}}), Obj("b", -100, {{3, 2, 2}})});
    CInstance* first = New(0);
    CInstance* second = New(0);
    CInstance* third = New(0);
    std::vector<CInstance*> orderAtEndStep;
    g_hook = [&](int handler, CInstance* self) {
        if (handler == 0 && self == first) {
            second->depth = -10;   // what the depth setter does
            DepthChangeList->AddUnique(second);
            third->ChangeObject(1);
        }
        if (handler == 0 && self == second) {
            first->SetDeactivated(true);
            ActivationList->AddUnique(first);
        }
        if (handler != 0 && orderAtEndStep.empty()) orderAtEndStep = RoomOrder();
    };
    StepFrame();
    EXPECT_EQ(orderAtEndStep, (std::vector<CInstance*>{second, third}));
    // End step: object a's handler for the second instance only, object b's for the changed third.
    std::vector<HandlerRun> endSteps;
    for (const HandlerRun& r : g_runs)
        if (r.number == 2) endSteps.push_back(r);
    ASSERT_EQ(endSteps.size(), 2u);
    EXPECT_EQ(endSteps[0].self, second);
    EXPECT_EQ(endSteps[0].handler, 1);
    EXPECT_EQ(endSteps[1].self, third);
    EXPECT_EQ(endSteps[1].handler, 2);
}

// An instance changed and then deactivated in one phase is in no object's lists while deactivated,
// and once activated again it is in its new object's lists once: one step a frame, one count.
TEST_F(StepTest, AChangedThenDeactivatedInstanceJoinsItsNewObjectOnceWhenActivated) {
    Objects({Obj("a", -100, {{3, 0, 0}}), Obj("b", -100, {{3, 0, 1}}), Obj("c", -100, {})});
    CInstance* changer = New(0);
    CInstance* t = New(2);
    int frame = 0;
    g_hook = [&](int handler, CInstance* self) {
        if (handler != 0 || self != changer) return;
        if (frame == 0) {
            Instance_Change(t, 1, false);
            t->SetDeactivated(true);  // what instance_deactivate_object does
            ActivationList->AddUnique(t);
        }
        if (frame == 2) {
            t->SetDeactivated(false);
            ActivationList->AddUnique(t);
        }
    };
    auto stepsOf = [&] {
        return std::count_if(g_runs.begin(), g_runs.end(), [&](const HandlerRun& r) { return r.self == t; });
    };
    for (; frame < 3; ++frame) StepFrame();
    EXPECT_EQ(Instance_Count(1), 1);
    EXPECT_EQ(Instance_Count(2), 0);
    g_runs.clear();
    StepFrame();
    EXPECT_EQ(stepsOf(), 1);
    Instance_Destroy(t);
    Room_RemoveDestroyed(g_RunRoom);
    EXPECT_EQ(Instance_Count(1), 0);
    g_runs.clear();
    StepFrame();
    EXPECT_EQ(stepsOf(), 0);
}

TEST_F(StepTest, InstancesMadeDuringAPassGetNoneOfIt) {
    Objects({Obj("o", -100, {{3, 0, 0}, {7, 7, 1}, {7, 8, 2}})});
    CPath* path = Path_New();
    Path_SetClosed(path, false);
    Path_AddPoint(path, 0, 0, 100);
    Path_AddPoint(path, 4, 0, 100);
    const int pathIndex = Path_Insert(path);
    CInstance* maker = New(0);
    maker->StartPath(pathIndex, 10, 1, 0, true, PATH_END_STOP);
    std::vector<CInstance*> made;
    g_hook = [&](int handler, CInstance* self) {
        if (self != maker) return;
        // One child from the animation-end handler of the "Update" pass (no path), one from the
        // end-of-path handler of the motion pass, on a path it finishes within that same pass.
        if (handler == 1 && made.empty()) made.push_back(Instance_Create(0, 50, 50));
        if (handler == 2 && made.size() == 1) {
            CInstance* child = Instance_Create(0, 50, 50);
            child->StartPath(pathIndex, 10, 1, 0, true, PATH_END_STOP);
            made.push_back(child);
        }
    };
    StepFrame();
    ASSERT_EQ(made.size(), 2u);
    // The first child is passed over by the "Update" pass but steps; the second gets nothing.
    std::vector<CInstance*> selves = Selves();
    EXPECT_EQ(std::count(selves.begin(), selves.end(), made[0]), 1) << "the step event only";
    EXPECT_EQ(std::count(selves.begin(), selves.end(), made[1]), 0) << "no end of path in the pass that made it";
    EXPECT_FLOAT_EQ(made[1]->x, 54) << "but it moved along its path";
    g_runs.clear();
    StepFrame();
    selves = Selves();
    EXPECT_EQ(std::count(selves.begin(), selves.end(), made[1]), 2) << "animation end and step next time";
}

TEST_F(StepTest, AnInstanceMadeInAKeyboardEventGetsNoKeyboardEventOfThatPass) {
    constexpr int kKey = 65;
    IO_Init();
    IO_StartStep();  // the first latch takes the step's state as the starting point
    Objects({Obj("o", -100, {{5, kKey, 0}, {3, 0, 1}})});
    CInstance* maker = New(0);
    CInstance* made = nullptr;
    g_hook = [&](int handler, CInstance* self) {
        if (handler == 0 && self == maker && made == nullptr) made = Instance_Create(0, 0, 0);
    };
    IO_OnKeyDown(kKey, 0, false);
    StepFrame();
    ASSERT_NE(made, nullptr);
    auto runsOf = [](CInstance* p, int handler) {
        return std::count_if(g_runs.begin(), g_runs.end(), [&](const HandlerRun& r) { return r.self == p && r.handler == handler; });
    };
    EXPECT_EQ(runsOf(maker, 0), 1);
    EXPECT_EQ(runsOf(made, 0), 0) << "made during the keyboard pass";
    EXPECT_EQ(runsOf(made, 1), 1) << "but it steps";
    g_runs.clear();
    StepFrame();
    EXPECT_EQ(runsOf(made, 0), 1) << "the key is still held next step";
    IO_End();
    g_IOHooks = IO_StepHooks{};
}

// A step handler deletes the object of a live instance: the instance keeps its definition's record
// (the sanitizers see any use of a freed one), the object's events stop and a child inherits nothing
// from it any more.
TEST_F(StepTest, DeletingTheObjectOfALiveInstanceKeepsTheRecordForItsInstances) {
    Objects({Obj("gone", -100, {{3, 0, 0}, {3, 2, 1}}), Obj("child", 0, {{3, 1, 2}})});
    CInstance* gone = New(0);
    CInstance* child = New(1);
    CObject* record = Object_Lookup(0);
    g_hook = [&](int handler, CInstance* self) {
        if (handler == 0 && self == gone) { EXPECT_TRUE(Object_Delete(0)); }
    };
    StepFrame();
    EXPECT_FALSE(Object_Exists(0));
    EXPECT_EQ(Instance_Create(0, 0, 0), nullptr) << "no new instances of a deleted object";
    for (int step = 0; step < 2; ++step) {
        g_runs.clear();
        StepFrame();
        EXPECT_EQ(Logged(), (Log{{3, 1}})) << "only the child's own begin step, step " << step;
        EXPECT_EQ(gone->objectDef, record);
        EXPECT_EQ(gone->objectDef->index, 0);
        EXPECT_EQ(child->objectDef->parentIndex, 0);
    }
}

// A key-press handler changes parents while the key-press pass walks the lists it rebuilds.
TEST_F(StepTest, AKeyPressHandlerMayChangeParentsDuringItsOwnPass) {
    constexpr int kKey = 65;
    IO_Init();
    IO_StartStep();
    Function_FreeAll();
    Function_Resource_Init();
    // a: key press and step; b: a's child, nothing of its own; c: another parent with a key press.
    Objects({Obj("a", -100, {{9, kKey, 0}, {3, 0, 1}}), Obj("b", 0), Obj("c", -100, {{9, kKey, 2}})});
    CInstance* a = New(0);
    CInstance* b = New(1);
    int changes = 0;
    g_hook = [&](int handler, CInstance*) {
        if (handler == 0 && changes++ == 0) {
            builtin::Number("object_set_parent", {builtin::N(1), builtin::N(2)});
            builtin::Number("object_set_parent", {builtin::N(1), builtin::N(-1)});
            builtin::Number("object_set_parent", {builtin::N(1), builtin::N(2)});
        }
    };
    IO_OnKeyDown(kKey, 0, false);
    StepFrame();
    EXPECT_EQ(Object_Lookup(1)->parentIndex, 2);
    auto ran = [](CInstance* p, int handler) {
        return std::count_if(g_runs.begin(), g_runs.end(),
                             [&](const HandlerRun& r) { return r.self == p && r.handler == handler; });
    };
    EXPECT_EQ(ran(a, 1), 1);
    EXPECT_EQ(ran(b, 1), 0) << "b no longer inherits a's step in the step pass after the change";
    IO_OnKeyUp(kKey, 0);
    g_runs.clear();
    StepFrame();
    IO_OnKeyDown(kKey, 0, false);
    StepFrame();
    EXPECT_EQ(ran(b, 2), 1) << "b now inherits c's key press";
    EXPECT_EQ(ran(b, 0), 0);
    EXPECT_EQ(ran(b, 1), 0);
    Function_FreeAll();
    IO_End();
    g_IOHooks = IO_StepHooks{};
}

TEST_F(StepTest, AnimationWrapsAndSignalsTheEnd) {
    Objects({Obj("o", -100, {{7, 7, 0}})});
    const int sprite = BoxSprite();
    Sprite_Find(sprite)->frameCount = 4;
    struct {
        bool withSprite;
        float index, speed, after;
        bool event;
    } cases[] = {
        {true, 4.0f, 0.5f, 0.5f, true},
        {true, 0.5f, -1.0f, 3.5f, true},
        {true, 1.0f, 1.0f, 2.0f, false},
        {true, 3.5f, 0.25f, 3.75f, false},
        {false, 0.0f, 0.0f, 0.0f, true},   // no frames: the event every step
    };
    for (const auto& c : cases) {
        CInstance* p = New(0);
        if (c.withSprite) p->SetSpriteIndex(sprite);
        p->image_index = c.index;
        p->image_speed = c.speed;
        g_runs.clear();
        Instance_AdvanceAnimation(p);
        EXPECT_FLOAT_EQ(p->image_index, c.after) << c.index << " " << c.speed;
        EXPECT_EQ(g_runs.size(), c.event ? 1u : 0u) << c.index << " " << c.speed;
        if (c.event) { EXPECT_EQ(g_runs[0].other, p); }
    }
}

TEST_F(StepTest, AlarmsCountDownOnlyWhereTheObjectHandlesThem) {
    Objects({Obj("with", -100, {{2, 3, 0}}), Obj("without")});
    CInstance* soon = New(0);
    CInstance* zero = New(0);
    CInstance* other = New(1);
    soon->alarm[3] = 2;
    zero->alarm[3] = 0;
    other->alarm[3] = 2;
    Dispatch_Alarms();
    EXPECT_TRUE(g_runs.empty());
    EXPECT_EQ(soon->alarm[3], 1);
    EXPECT_EQ(zero->alarm[3], -1) << "0 goes to -1 without an event";
    EXPECT_EQ(other->alarm[3], 2) << "an object without the handler keeps its counter";
    Dispatch_Alarms();
    EXPECT_EQ(Selves(), std::vector<CInstance*>{soon});
    EXPECT_EQ(soon->alarm[3], 0);
    Dispatch_Alarms();
    EXPECT_EQ(soon->alarm[3], -1);
    EXPECT_EQ(g_runs.size(), 1u);
}

// Time lines: the steps at which moments run.
class TimeLineStep : public StepTest {
protected:
    void SetUp() override {
        StepTest::SetUp();
        Objects({Obj("o")});
        zkdata::DataFileWriter w;
        zkdata::General g;
        w.GeneralChunk(g);
        w.TimeLineChunk({{"tl", {{0, 1}, {5, 1}}}});
        w.StringPoolChunk();
        block_ = w.Finish();
        ASSERT_TRUE(LoadChunk("TMLN", g.version, TimeLine_Load));
        p_ = New(0);
        p_->timeline_index = 0;
        p_->timeline_running = true;
        p_->timeline_speed = 1;
    }
    // The moments (their steps) run in each of n passes, as "pass:step" texts.
    std::vector<std::string> Run(int n) {
        std::vector<std::string> out;
        for (int k = 1; k <= n; ++k) {
            g_runs.clear();
            Dispatch_TimeLines();
            for (const HandlerRun& r : g_runs) out.push_back(std::to_string(k) + ":" + std::to_string(r.number));
        }
        return out;
    }
    CInstance* p_ = nullptr;
};

TEST_F(TimeLineStep, ForwardBackwardStillAndLooping) {
    using S = std::vector<std::string>;
    EXPECT_EQ(Run(7), (S{"1:0", "6:5"}));
    // Backward from 5 at speed -1: moment 5 at once, moment 0 when the range reaches it.
    p_->timeline_position = 5;
    p_->timeline_speed = -1;
    EXPECT_EQ(Run(6), (S{"1:5", "6:0"}));
    // A backward step over both moments runs both, latest first.
    p_->timeline_position = 6;
    p_->timeline_speed = -7;
    EXPECT_EQ(Run(1), (S{"1:5", "1:0"}));
    // A moment exactly at p + s is not in the range.
    p_->timeline_position = 5;
    p_->timeline_speed = -5;
    EXPECT_EQ(Run(1), (S{"1:5"}));
    // Speed 0: moments passed over by a direct change of the position run once.
    p_->timeline_speed = 0;
    p_->timeline_position = 0;
    Run(1);
    p_->timeline_position = 6;
    EXPECT_EQ(Run(2), (S{"1:0", "1:5"}));
    // Looping forward: past the last moment the position goes back to 0.
    p_->timeline_loop = true;
    p_->timeline_speed = 1;
    p_->timeline_position = 5;
    EXPECT_EQ(Run(2), (S{"1:5", "2:0"}));
    // Looping backward: below 0 the position goes to the last moment.
    p_->timeline_speed = -1;
    p_->timeline_position = 0;
    EXPECT_EQ(Run(2), (S{"1:0", "2:5"}));
    // Stopped or without a time line: nothing.
    p_->timeline_running = false;
    EXPECT_TRUE(Run(3).empty());
}

TEST_F(StepTest, OutsideRoomFiresOncePerExitAndTheBoundaryEveryStep) {
    Objects({Obj("o", -100, {{7, 0, 0}, {7, 1, 1}})});
    g_RunRoom->width = 100;
    g_RunRoom->height = 100;
    CInstance* boxed = New(0, 10, 10);
    boxed->SetSpriteIndex(BoxSprite());   // 16 x 16 from its position
    CInstance* point = New(0, 50, 50);
    struct {
        float bx, px;
        int outside, boundary;   // events counted this step, both instances together
    } steps[] = {
        {-5, 50, 0, 1},      // overlapping the left edge: inside, but across the boundary
        {-15, 50, 0, 1},     // the box's right edge on 0: touching counts as inside
        {-16, 101, 2, 2},    // both out
        {-30, 120, 0, 2},    // still out: no second exit
        {10, 100, 0, 0},     // both back in (the point on the edge counts as inside)
        {200, -1, 2, 2},     // out again
    };
    for (const auto& s : steps) {
        boxed->SetPosition(s.bx, 10);
        point->SetPosition(s.px, 50);
        g_runs.clear();
        Dispatch_BoundaryEvents();
        int outside = 0, boundary = 0;
        for (const HandlerRun& r : g_runs) (r.number == 0 ? outside : boundary)++;
        EXPECT_EQ(outside, s.outside) << s.bx << " " << s.px;
        EXPECT_EQ(boundary, s.boundary) << s.bx << " " << s.px;
    }
}

TEST_F(StepTest, ViewEventsCountTouchingAsOverlapAndFollowARotatedView) {
    Objects({Obj("o", -100, {{7, 40, 0}, {7, 51, 1}})});
    g_RunRoom->enableViews = true;
    RoomView& v0 = g_RunRoom->views[0];
    v0 = RoomView{};
    v0.visible = true;
    v0.xview = 100.4f;   // rounded to 100
    v0.yview = 100;
    v0.wview = 100;
    v0.hview = 100;
    g_RunRoom->views[1] = v0;
    const int sprite = BoxSprite(10);   // box from x to x + 9
    CInstance* p = New(0);
    p->SetSpriteIndex(sprite);
    auto events = [&](float x, float y) {
        p->SetPosition(x, y);
        g_runs.clear();
        Dispatch_BoundaryEvents();
        return Logged();
    };
    EXPECT_EQ(events(150, 150), (Log{})) << "inside view 0 and view 1";
    EXPECT_EQ(events(91, 150), (Log{{7, 51}})) << "touching the left edge: overlapping, across view 1's edge";
    EXPECT_EQ(events(90, 150), (Log{{7, 40}})) << "one pixel further out";
    EXPECT_EQ(events(101, 101), (Log{})) << "strictly inside";
    EXPECT_EQ(events(100, 150), (Log{{7, 51}})) << "on the edge";
    // View 0 turned by 30 degrees about its centre (150, 150): the corner region near (100, 100) is
    // inside the bounds but outside the rectangle.
    v0.angle = 30;
    EXPECT_EQ(events(150, 150), (Log{}));
    EXPECT_EQ(events(82, 82), (Log{{7, 40}})) << "within the bounds, beyond an edge of the turned view";
    // Without sprite or mask the position is tested against the bounds.
    p->SetSpriteIndex(-1);
    v0.angle = 0;
    EXPECT_EQ(events(99, 150), (Log{{7, 40}}));
    EXPECT_EQ(events(100, 150), (Log{}));
}

TEST_F(StepTest, InALayerGameViewEventsFollowTheViewsCamera) {
    Objects({Obj("o", -100, {{7, 40, 0}})});
    g_RunRoom->enableViews = true;
    g_General.layerMode = true;
    Camera_FreeAll();
    RoomView& v0 = g_RunRoom->views[0];
    v0 = RoomView{};
    v0.visible = true;   // the record's own rectangle (0, 0, 640, 480) is not used
    CCamera* camera = Camera_Create();
    camera->viewX = 100;
    camera->viewY = 100;
    camera->viewWidth = 100;
    camera->viewHeight = 100;
    camera->dirty = true;   // brought up to date before its area is taken
    v0.camera = camera->id;
    CInstance* p = New(0);
    p->SetSpriteIndex(BoxSprite(10));
    auto events = [&](float x, float y) {
        p->SetPosition(x, y);
        g_runs.clear();
        Dispatch_BoundaryEvents();
        return Logged();
    };
    EXPECT_EQ(events(150, 150), (Log{}));
    EXPECT_FALSE(camera->dirty);
    EXPECT_EQ(events(20, 20), (Log{{7, 40}}));
    EXPECT_EQ(events(95, 150), (Log{})) << "overlapping the camera's left edge";
    v0.camera = -1;
    Camera_FreeAll();
    g_General.layerMode = false;
}

// --- asynchronous events ---

int FakeResult(HttpRequest* r, int* map) {
    *map = DS_CreateMapFromPairs(1, "status", 0.0, "done");
    return r->eventNumber;
}
int g_cleanUps = 0;
void CountCleanUp(HttpRequest*) { ++g_cleanUps; }

TEST_F(StepTest, SteamEventsPostedDuringTheStepReachThisStepsAsyncPhase) {
    Objects({Obj("o", -100, {{7, 69, 0}})});
    New(0);
    SteamDouble steam;
    g_General.steamAppId = 480;
    Steam_Init();
    ASSERT_TRUE(Steam_IsInitialised());
    steam.Queue(RemoteStoragePublishedFileSubscribed_t{42, 480});
    StepFrame();
    EXPECT_EQ(Logged(), (Log{{7, 69}}));
    Steam_ResetProcessState();
    g_General.steamAppId = 0;
}

TEST_F(StepTest, AFinishedRequestIsDeliveredWithItsMapAndThenFreed) {
    Objects({Obj("o", -100, {{7, 62, 0}, {7, 59, 0}})});
    New(0);
    int seenLoad = -2;
    size_t seenSize = 0;
    g_hook = [&](int, CInstance*) {
        seenLoad = g_AsyncLoad;
        // A handler may take both locks again (ds_map built-ins, new requests).
        DsMutexGuard again;
        MutexLock http(Http_Mutex());
        CDS_Map* m = DS_FindMap(g_AsyncLoad);
        seenSize = m ? static_cast<size_t>(m->Size()) : 0;
        Http_NextId();
    };
    for (int number : {62, 59}) {
        HttpRequest* r = Http_AddRequest("http://example.invalid/a");
        r->eventNumber = number;
        r->result = FakeResult;
        r->cleanUp = CountCleanUp;
        r->state = HTTP_STATE_FINISHED;
        r->done = true;
    }
    g_cleanUps = 0;
    const int before = DS_CreateMap();   // the next map index tells which slots are free again
    DS_DestroyMap(before);
    Dispatch_AsyncEvents();
    EXPECT_EQ(Logged(), (Log{{7, 62}})) << "59 is not dispatched";
    EXPECT_GE(seenLoad, 0);
    EXPECT_EQ(seenSize, 1u);
    EXPECT_EQ(g_AsyncLoad, -1);
    EXPECT_FALSE(DS_Exists(seenLoad, DS_KIND_MAP));
    EXPECT_EQ(g_cleanUps, 2);
    EXPECT_EQ(Http_FirstRequest(), nullptr);
    // Both maps are gone: no map is left in the table.
    for (int i = 0; i < 8; ++i) EXPECT_FALSE(DS_Exists(i, DS_KIND_MAP)) << i;
}

TEST_F(StepTest, ADownloadReportsItsProgressEveryTimeItIsDone) {
    Objects({Obj("o", -100, {{7, 62, 0}})});
    New(0);
    std::vector<std::string> keys;
    g_hook = [&](int, CInstance*) {
        CDS_Map* m = DS_FindMap(g_AsyncLoad);
        for (MapEntry* e = m->FindFirst(); e; e = m->FindNext(&e->key))
            keys.push_back(valtest::Display(&e->key) + "=" + valtest::Display(&e->value));
    };
    HttpRequest* r = Http_AddRequest("http://example.invalid/file");
    r->state = HTTP_STATE_DOWNLOADING;
    r->done = true;
    r->contentLength = 1000;
    r->sizeDownloaded = 250;
    r->result = FakeResult;
    Dispatch_AsyncEvents();
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"contentLength=1000", "id=" + std::to_string(r->id), "sizeDownloaded=250",
                                              "status=1", "url=http://example.invalid/file"}));
    EXPECT_EQ(Http_FirstRequest(), r) << "a download stays in the list";
    EXPECT_EQ(g_AsyncLoad, -1);
}

TEST_F(StepTest, OtherEventsOutsideTheAsynchronousNumbersAreNotDispatched) {
    Objects({Obj("o", -100, {{7, 10, 0}, {7, 68, 0}, {7, 60, 0}, {7, 75, 0}})});
    New(0);
    for (int n : {10, 68, 60, 75, 76}) Dispatch_OtherEvent(n);
    EXPECT_EQ(Logged(), (Log{{7, 60}, {7, 75}}));
}

TEST_F(StepTest, StepsCountAndKeepThePreviousPosition) {
    Objects({Obj("o", -100, {{3, 0, 0}})});
    CInstance* p = New(0, 10, 20);
    p->SetHSpeed(3);
    const int steps = g_RunLoop.roomStepCount;
    for (int k = 0; k < 5; ++k) StepFrame();
    EXPECT_EQ(g_RunLoop.roomStepCount, steps + 5);
    EXPECT_EQ(g_runs.size(), 5u);
    EXPECT_FLOAT_EQ(p->x, 25);
    EXPECT_FLOAT_EQ(p->xprevious, 22);
    EXPECT_FLOAT_EQ(p->yprevious, 20);
}

}  // namespace

}  // namespace ZK_UNITY_ID

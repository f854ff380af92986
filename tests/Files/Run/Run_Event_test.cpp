// Running events: the gate while a room change is pending, the nesting limit, the pass over the
// room, and time-line moments.
#include <gtest/gtest.h>

#include <cstring>

#include "Files/Object/EventTestSupport.h"
#include "Object/TimeLine_Class.h"
#include "Script/Script_Main.h"

namespace ZK_UNITY_ID {

using namespace eventtest;

// While room change 3 is pending, a step (3) runs for no one. Creation (0) and type 7 number 4 run
// only for a persistent instance until the room itself is persistent. Clean-up (12) runs
// regardless, and g_ErrorAbort stops everything, even with no change pending.
TEST_F(EventTest, WhileARoomChangeIsPendingOnlyPersistentInstancesAndRoomsGetTheAllowedTypes) {
    ASSERT_TRUE(LoadObjects({Obj("o", -100, {{0, 0, 0}, {3, 0, 1}, {12, 0, 2}, {7, 4, 3}})}));
    CInstance* plain = Make(100001, 0);
    CInstance* kept = Make(100002, 0);
    kept->persistent = true;
    // Clears the record and reports whether any handler ran for this one call.
    auto ran = [&](CInstance* i, int type, int number) {
        g_runs.clear();
        Instance_PerformEvent(i, i, type, number);
        return !g_runs.empty();
    };
    Run_SetPendingRoom(3);
    EXPECT_FALSE(ran(kept, 3, 0));  // a step runs for nobody
    EXPECT_FALSE(ran(plain, 3, 0));
    EXPECT_TRUE(ran(kept, 0, 0));
    EXPECT_FALSE(ran(plain, 0, 0));
    EXPECT_TRUE(ran(kept, 7, 4));
    // A persistent room lets the plain instance through for creation, but still not for the step.
    g_RunRoom->persistent = true;
    EXPECT_TRUE(ran(plain, 0, 0));
    EXPECT_FALSE(ran(plain, 3, 0));
    EXPECT_TRUE(ran(plain, 12, 0));  // clean-up ignores the pending change
    g_ErrorAbort = true;
    EXPECT_FALSE(ran(plain, 12, 0));
    Run_SetPendingRoom(ROOM_PENDING_NONE);
    EXPECT_FALSE(ran(plain, 12, 0));  // blocked by the error-abort flag alone
    g_ErrorAbort = false;
    EXPECT_TRUE(ran(plain, 3, 0));
    EXPECT_FALSE(ran(nullptr, 3, 0));
}

// Each handler run calls PerformEvent again, so runs nest up to the limit: 32 runs are recorded
// and the 33rd is refused with the recursion error. On return, the depth and the event_type,
// event_number and event_object context are back to what they were.
TEST_F(EventTest, ThirtyTwoNestedEventsRunAndTheThirtyThirdIsReported) {
    ASSERT_TRUE(LoadObjects({Obj("o", -100, {{7, 10, 0}})}));
    CInstance* self = Make(100001, 0);
    int depthSeen = 0;
    g_hook = [&](int, CInstance* s) {
        depthSeen = std::max(depthSeen, Event_Depth());
        EXPECT_EQ(event_number, 10);
        event_number = 99;  // a handler's change to the context does not outlive it
        PerformEvent(s, s, 0, 7, 10);  // what event_perform does
        EXPECT_EQ(event_number, 99);
    };
    // A context set before the outermost call, so the test can check that it survives the nesting.
    event_type = 3;
    event_number = 1;
    event_object = 5;
    PerformEvent(self, self, 0, 7, 10);
    EXPECT_EQ(g_runs.size(), 32u);
    EXPECT_EQ(depthSeen, 32);
    EXPECT_EQ(Event_Depth(), 0);
    EXPECT_EQ(event_type, 3);
    EXPECT_EQ(event_number, 1);
    EXPECT_EQ(event_object, 5);
    EXPECT_NE(std::strstr(Error_LastText(), "PerformEvent recursion depth failure - check for infinite loops, check "
                                            "objects for parenting"),
              nullptr);
}

// The pass skips an instance marked beforehand (d) and one marked by an earlier handler in the
// same pass (b). It runs nothing while a room change is pending or while there is no room.
TEST_F(EventTest, TheRoomPassSkipsWhatAnEarlierHandlerDestroyed) {
    ASSERT_TRUE(LoadObjects({Obj("o", -100, {{7, 10, 0}})}));
    CInstance* a = Make(100001, 0);
    CInstance* b = Make(100002, 0);
    CInstance* c = Make(100003, 0);
    CInstance* d = Make(100004, 0);
    d->marked = true;
    g_hook = [&](int, CInstance* s) {
        if (s == a) b->marked = true;
    };
    Instance_PerformEventAll(7, 10);
    EXPECT_EQ(g_runs, (std::vector<HandlerRun>{{0, a, a, 0, 7, 10}, {0, c, c, 0, 7, 10}}));
    g_runs.clear();
    Run_SetPendingRoom(2);
    Instance_PerformEventAll(7, 10);
    Run_SetPendingRoom(ROOM_PENDING_NONE);
    CRoom* room = g_RunRoom;
    // The room is put back afterwards, so the fixture finds it.
    g_RunRoom = nullptr;
    Instance_PerformEventAll(7, 10);
    g_RunRoom = room;
    EXPECT_TRUE(g_runs.empty());
}

// A code moment of tl_a is recorded with its code 3, the time line's index and the moment's time
// as event number, under EVENT_TIMELINE. The script moment added to tl_b is recorded with 100 in
// that first field, and event_type is 8 again afterwards.
TEST_F(EventTest, AMomentRunsWithTheTimeLineContextOrItsScript) {
    zkdata::DataFileWriter w;
    zkdata::General g;
    w.GeneralChunk(g);
    w.ScriptChunk({{"s", 8}});
    // tl_a holds a moment at 30 with code 3 and one at 40 with -1, which runs nothing.
    w.TimeLineChunk({{"tl_a", {{30, 3}, {40, -1}}}, {"tl_b", {}}});
    w.StringPoolChunk();
    block_ = w.Finish();
    ASSERT_TRUE(LoadChunk("SCPT", g.version, Script_Load));
    ASSERT_TRUE(LoadChunk("TMLN", g.version, TimeLine_Load));
    TimeLine_Find(1)->AddMomentScript(7, 0);
    CInstance* self = Make(100001, 0);
    CInstance* other = Make(100002, 0);
    event_type = 8;
    // The last two arguments are the time line's index and the moment's index within it.
    TimeLine_PerformMoment(self, other, 0, 0);
    TimeLine_PerformMoment(self, other, 1, 0);
    EXPECT_EQ(g_runs, (std::vector<HandlerRun>{{3, self, other, 0, EVENT_TIMELINE, 30}, {100, self, other, 1, EVENT_TIMELINE, 7}}));
    EXPECT_EQ(event_type, 8);
    g_runs.clear();
    TimeLine_PerformMoment(self, other, 0, 1);  // a moment without code
    TimeLine_PerformMoment(self, other, 0, 2);  // no such moment
    TimeLine_PerformMoment(self, other, 5, 0);  // no such time line
    // A pending room change stops moments too.
    Run_SetPendingRoom(1);
    TimeLine_PerformMoment(self, other, 0, 0);
    EXPECT_TRUE(g_runs.empty());
}

}  // namespace ZK_UNITY_ID

// Global rows that act on the current room's instances: the events that lives and health fire
// while they are assigned, and instance_id.
#include <cmath>
#include <cstring>

#include "Files/Object/EventTestSupport.h"
#include "Files/Variable/VariableTestSupport.h"
#include "Runner/Runner_StartUp.h"

using namespace eventtest;
using namespace vartest;

namespace {

// The event type and the two event numbers under which the object's handlers are registered:
// handler 0 for no more lives, handler 1 for no more health.
constexpr int kOther = 7, kNoMoreLives = 6, kNoMoreHealth = 9;

class RoomVars : public EventTest {
protected:
    void SetUp() override {
        EventTest::SetUp();
        Variable_BuiltIn_Init();
        ASSERT_TRUE(LoadObjects({Obj("o", -100, {{kOther, kNoMoreLives, 0}, {kOther, kNoMoreHealth, 1}})}));
        // lives starts below zero so that setting it to 1 is not a crossing; health starts above
        // zero.
        g_RunValues.lives = -1;
        g_RunValues.health = 10;
    }
    void TearDown() override {
        Variable_BuiltIn_FreeAll();
        EventTest::TearDown();
    }
    // The handler runs since the last call, cleared.
    std::vector<HandlerRun> Runs() {
        std::vector<HandlerRun> runs = g_runs;
        g_runs.clear();
        return runs;
    }
};

TEST_F(RoomVars, LivesAndHealthFireTheirEventOnEveryInstanceWhenTheyCrossToZeroOrBelow) {
    CInstance* a = Make(100001, 0);
    CInstance* b = Make(100002, 0);
    std::vector<double> livesSeen;
    // Records lives as each handler runs, to show the new value is already stored when the event
    // fires.
    g_hook = [&](int, CInstance*) { livesSeen.push_back(g_RunValues.lives); };
    const std::vector<HandlerRun> livesRuns = {{0, a, a, 0, kOther, kNoMoreLives}, {0, b, b, 0, kOther, kNoMoreLives}};
    const std::vector<HandlerRun> healthRuns = {{1, a, a, 0, kOther, kNoMoreHealth},
                                                {1, b, b, 0, kOther, kNoMoreHealth}};

    Set(nullptr, "lives", 1);  // from the start value -1: no crossing
    EXPECT_TRUE(Runs().empty());
    Set(nullptr, "lives", 0.4);  // rounds to 0: the event runs during the assignment
    EXPECT_EQ(Runs(), livesRuns);
    EXPECT_EQ(livesSeen, (std::vector<double>{0, 0}));
    // Going from 0 to -3 is no crossing, since lives was already at or below zero.
    Set(nullptr, "lives", -3);
    EXPECT_TRUE(Runs().empty());
    Set(nullptr, "lives", 5);
    // Back above zero first, so 0 is a crossing again.
    Set(nullptr, "lives", 0);
    EXPECT_EQ(Runs(), livesRuns);

    // 0.5 is still above zero, so health fires nothing.
    Set(nullptr, "health", 0.5);
    EXPECT_TRUE(Runs().empty());
    Set(nullptr, "health", 0);
    EXPECT_EQ(Runs(), healthRuns);
    Set(nullptr, "health", 10);
    Set(nullptr, "health", std::nan(""));  // NaN is never 0 or less
    EXPECT_TRUE(Runs().empty());

    // While a room change is pending the crossing runs nothing.
    Set(nullptr, "lives", 2);
    // A pending room blocks the event, but the value is still stored, as the read below shows.
    Run_SetPendingRoom(1);
    Set(nullptr, "lives", 0);
    Run_SetPendingRoom(ROOM_PENDING_NONE);
    EXPECT_TRUE(Runs().empty());
    EXPECT_EQ(Num(nullptr, "lives"), 0);
}

TEST_F(RoomVars, AHandlerThatRevivesAndKillsAgainNestsOnlyToTheEventDepthLimit) {
    Make(100001, 0);
    // Each handler run sets lives up and down again, which fires the event from inside the event.
    g_hook = [](int, CInstance*) {
        Set(nullptr, "lives", 1);
        Set(nullptr, "lives", 0);
    };
    Set(nullptr, "lives", 1);
    Set(nullptr, "lives", 0);
    // The nesting stops at 32 runs, unwinds back to depth 0, and leaves the recursion error as the
    // last error text.
    EXPECT_EQ(Runs().size(), 32u);
    EXPECT_EQ(Event_Depth(), 0);
    EXPECT_NE(std::strstr(Error_LastText(), "PerformEvent recursion depth failure"), nullptr);
}

TEST_F(RoomVars, InstanceIdWalksTheActiveList) {
    Make(100001, 0);
    CInstance* b = Make(100002, 0);
    Make(100003, 0);
    EXPECT_EQ(Num(nullptr, "instance_count"), 3);
    EXPECT_EQ(Num(nullptr, "instance_id", 0), 100001);
    EXPECT_EQ(Num(nullptr, "instance_id", 2), 100003);
    // Past the end, negative, and no index all read -4.
    for (int index : {3, -1, kVarNoIndex}) EXPECT_EQ(Num(nullptr, "instance_id", index), -4) << index;
    // A deactivated instance leaves the active list, so the later instance moves down to index 1.
    Deactivate(b);
    EXPECT_EQ(Num(nullptr, "instance_count"), 2);
    EXPECT_EQ(Num(nullptr, "instance_id", 1), 100003);
    EXPECT_EQ(Num(nullptr, "instance_id", 2), -4);
}

}  // namespace

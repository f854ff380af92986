// Time-line moments: the searches over real positions and integer steps, adding, replacing and
// clearing script moments, and the code word each moment answers.
#include <gtest/gtest.h>

#include "Object/Event_Class.h"
#include "Object/TimeLine_Class.h"
#include "Run/Run_Event.h"

namespace ZK_UNITY_ID {

namespace {
// Moments at the given steps, each running script 0.
void Fill(CTimeLine& t, std::initializer_list<int> steps) {
    // Each call adds a moment at a new step. A step already present keeps its first script, as the
    // insertion test below shows.
    for (int s : steps) t.AddMomentScript(s, 0);
}

std::vector<int> Steps(const CTimeLine& t) {
    std::vector<int> out;
    // Reads the steps back by index from 0 to GetCount() - 1, so the vector shows the stored order
    // that the tests compare with sorted lists.
    for (int i = 0; i < t.GetCount(); ++i) out.push_back(t.GetTime(i));
    return out;
}
}  // namespace

TEST(TimeLine, SearchesCompareRealPositionsWithIntegerSteps) {
    CTimeLine empty;
    // On an empty line FirstMomentFrom answers 0, the count, for any position, and LastMomentUpTo
    // answers -1.
    EXPECT_EQ(empty.FirstMomentFrom(-5.0), 0);
    EXPECT_EQ(empty.FirstMomentFrom(12.0), 0);
    EXPECT_EQ(empty.LastMomentUpTo(12.0), -1);
    EXPECT_EQ(empty.FindMoment(0), -1);

    CTimeLine t;
    Fill(t, {10, 20, 30});
    // `first` is the index of the first moment whose step is at or after the position, and equals
    // the count, 3, past the last step. `last` is the index of the last moment at or before it,
    // and is -1 before step 10. For example, at 10.5 step 10 lies below, so first is 1 (step 20)
    // and last is 0 (step 10).
    struct Case {
        double position;
        int first, last;
    } cases[] = {
        {9.9, 0, -1}, {10.0, 0, 0}, {10.5, 1, 0}, {20.0, 1, 1}, {29.99, 2, 1}, {30.0, 2, 2}, {31.0, 3, 2},
        {100.0, 3, 2}, {-1e9, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(t.FirstMomentFrom(c.position), c.first);
        EXPECT_EQ(t.LastMomentUpTo(c.position), c.last);
    }
    EXPECT_EQ(t.FindMoment(20), 1);
    EXPECT_EQ(t.FindMoment(25), -1);
}

TEST(TimeLine, ScriptMomentsAreInsertedInStepOrderOncePerStep) {
    CTimeLine t;
    t.AddMomentScript(10, 1);
    t.AddMomentScript(30, 3);
    t.AddMomentScript(20, 2);
    EXPECT_EQ(Steps(t), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(t.GetEvent(1), CTimeLine::ScriptWord(2));
    t.AddMomentScript(20, 9);  // a moment already stands there
    EXPECT_EQ(t.GetCount(), 3);
    // Adding at a taken step leaves the existing word, 5, in place; SetMomentScript below is what
    // replaces one.
    EXPECT_EQ(t.GetEvent(1), 2u * 2 + 1);
    t.AddMomentScript(5, 4);
    EXPECT_EQ(Steps(t), (std::vector<int>{5, 10, 20, 30}));
    EXPECT_TRUE(CTimeLine::IsScript(t.GetEvent(0)));
    EXPECT_EQ(CTimeLine::ScriptOf(t.GetEvent(0)), 4);

    // Step 20 is now at index 2, because step 5 was inserted before it.
    t.SetMomentScript(20, 7);
    EXPECT_EQ(t.GetEvent(2), 2u * 7 + 1);
    EXPECT_EQ(CTimeLine::ScriptOf(t.GetEvent(2)), 7);

    // With 4 moments, -1 and 4 lie outside, and both getters answer 0 rather than failing.
    for (int outside : {-1, 4}) {
        EXPECT_EQ(t.GetEvent(outside), 0u);
        EXPECT_EQ(t.GetTime(outside), 0);
    }
}

TEST(TimeLine, ClearingAMomentRemovesOnlyAnExactStep) {
    CTimeLine t;
    t.ClearMoment(3);  // empty: nothing
    Fill(t, {10, 20, 30});
    // Steps 25 and 40 match no moment exactly, so nothing moves.
    t.ClearMoment(25);
    t.ClearMoment(40);
    EXPECT_EQ(Steps(t), (std::vector<int>{10, 20, 30}));
    t.ClearMoment(20);
    EXPECT_EQ(Steps(t), (std::vector<int>{10, 30}));
    t.ClearMoment(30);
    EXPECT_EQ(Steps(t), (std::vector<int>{10}));
    t.Clear();
    EXPECT_EQ(t.GetCount(), 0);
    EXPECT_EQ(t.LastMomentUpTo(50.0), -1);
}

TEST(TimeLine, PreparingSetsTheMomentContext) {
    CTimeLine t;
    Fill(t, {4, 8});
    // Zeroed first, so the checks see only what Prepare writes; event_number ends as 8, the step
    // of the last moment.
    event_type = 0;
    event_number = 0;
    EXPECT_TRUE(t.Prepare());
    EXPECT_EQ(event_type, 100000);
    EXPECT_EQ(event_number, 8);
}

}  // namespace ZK_UNITY_ID

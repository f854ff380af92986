// The giant spike in sections built by the level controller: its cycle on the runner's counts (the
// pause armed from the warning alarm comes a step early), the floors that stop its plunge with the
// snap to their top, a floor the warning drop already reached, and the hurt in every phase.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HazardKit.h"

namespace ZK_UNITY_ID {

using hazardkit::HazardTest;

// A spike whose floor lies 96 px below its origin, over one cycle and into the next: y and vspeed
// after the rows' steps, and one crash, at the landing.
TEST_F(HazardTest, SpikeCycleOnTheRunnersCounts) {
    std::vector<std::string> rows = enemykit::Flat(24);
    rows[6][10] = '!';  // origin (160, 96); the ground's top at 192
    rows[11][2] = 'P';
    ASSERT_NE(BuildHazards(rows), nullptr);
    enemykit::PlaceView(rig, 0, 0);
    CInstance* spike = At(R::obj_giantspike, 160, 96);
    ASSERT_NE(spike, nullptr);
    struct Row {
        int step;
        double y, vspeed;
    };
    const Row table[] = {
        {49, 96, 0},   {50, 100, 4},  {56, 124, 4},  {57, 124, 0},    // warning drop: 7 steps, 28 px
        {75, 124, 0},  {76, 128, 4},  {92, 192, 4},  {93, 192, 0},    // plunge, landing at the floor's top
        {152, 192, 0}, {153, 191, -1}, {248, 96, -1}, {249, 96, 0},   // rest, rise, back at the top
        {348, 96, 0},  {349, 100, 4},                                 // the next warning drop
    };
    const size_t from = rig.Log().size();
    enemykit::Trace trace{{spike}, {"y", "vspeed", "ready"}};
    for (const Row& r : table) {
        trace.Step(rig, StepOf(r.step) - rig.StepNumber());
        EXPECT_EQ(spike->y, r.y) << "step " << r.step << "\n" << trace.Table();
        EXPECT_EQ(rig.Num(spike, "vspeed"), r.vspeed) << "step " << r.step;
    }
    EXPECT_EQ(HeardSince("snd_krumpf", from), std::vector<int>{93});
}

// The plunge stops on anything standable under the origin point, snapping the origin to that
// piece's y: a one-way top (its box only its top rows, which 4-px steps cannot skip), a full solid
// (a merged run of ground: the run's top), a fire-breathing statue. A solid the warning drop
// already reached stops it at the first plunge step. Without a floor it keeps falling.
TEST_F(HazardTest, SpikeFloors) {
    struct Row {
        const char* what;
        char floor;
        int row;       // the floor cell's row, the spike's origin at row 2 (y 32)
        int landing;   // the step it lands in, -1 never
        double y;      // where it lands
    };
    const Row table[] = {
        {"one-way top 96 below", '=', 8, 93, 128},
        {"one-way top 80 below", '=', 7, 89, 112},
        {"ground 96 below, two rows thick", '#', 8, 93, 128},
        {"statue 96 below", '&', 8, 93, 128},
        {"solid within the warning drop", '#', 3, 76, 48},
        {"nothing below", ' ', 0, -1, 0},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.what);
        std::vector<std::string> rows = enemykit::Flat(24);
        rows[2][10] = '!';
        if (r.floor != ' ') rows[r.row][10] = r.floor;
        if (r.floor == '#' && r.row == 8) rows[9][10] = '#';
        if (r.floor == ' ') rows[12][9] = rows[12][10] = rows[12][11] = ' ';
        rows[11][2] = 'P';
        ASSERT_NE(BuildHazards(rows), nullptr);
        enemykit::PlaceView(rig, 0, 0);
        CInstance* spike = At(R::obj_giantspike, 160, 32);
        ASSERT_NE(spike, nullptr);
        const size_t from = rig.Log().size();
        rig.Step(StepOf(110) - rig.StepNumber());
        if (r.landing < 0) {
            EXPECT_TRUE(HeardSince("snd_krumpf", from).empty());
            EXPECT_EQ(rig.Num(spike, "vspeed"), 4) << "still plunging";
            EXPECT_EQ(rig.Num(spike, "ready"), 1);
            continue;
        }
        EXPECT_EQ(HeardSince("snd_krumpf", from), std::vector<int>{r.landing});
        EXPECT_EQ(spike->y, r.y);
        EXPECT_EQ(rig.Num(spike, "vspeed"), 0);
        EXPECT_EQ(rig.Num(spike, "ready"), 2);
    }
}

// A player touching the spike is hurt whatever it is doing: waiting (its point covers the placed
// cell), dropping, pausing, plunging, resting and rising; the spike stays.
TEST_F(HazardTest, SpikeHurtsInEveryPhase) {
    std::vector<std::string> rows = enemykit::Flat(24);
    rows[6][10] = '!';
    rows[11][2] = 'P';
    ASSERT_NE(BuildHazards(rows), nullptr);
    enemykit::PlaceView(rig, 0, 0);
    CInstance* spike = At(R::obj_giantspike, 160, 96);
    ASSERT_NE(spike, nullptr);
    const enemykit::Ref spikeRef(spike);
    const int phases[] = {20, 53, 65, 85, 120, 200};  // waiting, warning, pause, plunge, rest, rise
    for (int k : phases) {
        SCOPED_TRACE(k);
        rig.Step(StepOf(k) - 1 - rig.StepNumber());
        // The player's box beside the spike's point, overlapping it by 2 px.
        rig.Set(player, "x", player->x + rig.Num(spike, "bbox_right") - 1 - rig.Num(player, "bbox_left"));
        rig.Set(player, "y", player->y + spike->y + 16 - rig.Num(player, "bbox_bottom"));
        rig.Set(player, "vspeed", 0);
        rig.Set(player, "invincible", 0);
        rig.Set(player, "health", 3);
        rig.ClearUserEvents();
        rig.Step();
        EXPECT_GT(UserEvents("ue 0 " + PlayerTag()), 0u) << ::testing::PrintToString(rig.UserEvents());
        ASSERT_TRUE(Alive(spikeRef));
        ASSERT_EQ(rig.Instances(R::obj_vorlo).size(), 1u);
        rig.Set(player, "x", 32);
        rig.Set(player, "y", 160);
    }
}

}  // namespace

// The grinders in sections built by the level controller: the line grinder pushed by the arrows it
// covers (once per arrow and step, after the step's move) and gliding on through walls and out of
// the room; the walking grinder setting off toward the player and walking off ledges; the engine
// sound near the view only.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "HazardKit.h"

namespace ZK_UNITY_ID {

using hazardkit::HazardTest;

// The push of one arrow as the engine keeps the speed.
float Pushed(float speed, int arrows) {
    for (int k = 0; k < arrows; ++k) speed = static_cast<float>(static_cast<double>(speed) + 0.0324);
    return speed;
}

// On one RIGHT arrow from rest: pushed in steps 1 to 31 (the box leaves the arrow's cell then), then
// on at the speed it left with, through a wall and out of the room, still there and still finite
// long after. Two arrows on one cell push twice a step.
TEST_F(HazardTest, LineGrinderSpeedsUpOnItsArrowAndGlidesOn) {
    std::vector<std::string> rows = enemykit::Flat(24);
    rows[5][3] = 'R';
    rows[8][3] = 'R';
    for (int r = 3; r <= 9; ++r) rows[r][12] = '#';
    rows[11][20] = 'P';
    ASSERT_NE(BuildHazards(rows), nullptr);
    CInstance* one = At(R::obj_linegrinder, 48, 80);
    CInstance* two = At(R::obj_linegrinder, 48, 128);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    rig.Create(R::obj_right, 48, 128);
    float expectOne = 0, expectTwo = 0;
    int pushedOne = 0;
    for (int k = 1; k <= 40; ++k) {
        const float h = static_cast<float>(rig.Num(one, "hspeed"));
        rig.Step();
        if (rig.Num(one, "hspeed") != h) pushedOne = k;
        if (k <= 31) expectOne = Pushed(expectOne, 1);
        ASSERT_EQ(rig.Num(one, "hspeed"), expectOne) << "step " << k;
        ASSERT_EQ(rig.Num(one, "vspeed"), 0) << "step " << k;
        if (k == 1) {
            expectTwo = Pushed(expectTwo, 2);
            EXPECT_EQ(rig.Num(two, "hspeed"), expectTwo);
        }
    }
    EXPECT_EQ(pushedOne, 31);
    EXPECT_NEAR(rig.Num(one, "hspeed"), 1.0044003, 1e-6);
    // Through the wall at x 192 and on past the room's right edge (384), for good.
    rig.Step(400);
    EXPECT_GT(one->x, 384 + 64);
    EXPECT_EQ(one->y, 80);
    const float far = one->x;
    rig.Step(100);
    ASSERT_EQ(rig.Instances(R::obj_linegrinder).size(), 2u);
    EXPECT_TRUE(std::isfinite(one->x));
    EXPECT_NEAR(one->x - far, 100 * 1.0044003, 0.01);
}

// A grinder gliding right over a DOWN arrow keeps its hspeed and gains vspeed while it covers the
// arrow; one that no arrow touches never moves.
TEST_F(HazardTest, LineGrinderTurnsOnlyOnTheAxisOfTheArrow) {
    std::vector<std::string> rows = enemykit::Flat(24);
    rows[5][8] = 'v';
    rows[8][3] = 'N';
    rows[11][20] = 'P';
    ASSERT_NE(BuildHazards(rows), nullptr);
    CInstance* still = At(R::obj_linegrinder, 48, 128);
    ASSERT_NE(still, nullptr);
    CInstance* glider = enemykit::Spawn(rig, R::obj_linegrinder, 96, 80, [&](CInstance* i) { rig.Set(i, "hspeed", 1); });
    int pushes = 0;
    float v = 0;
    for (int k = 1; k <= 80; ++k) {
        rig.Step();
        ASSERT_EQ(rig.Num(glider, "hspeed"), 1) << "step " << k;
        if (rig.Num(glider, "vspeed") != v) ++pushes;
        v = static_cast<float>(rig.Num(glider, "vspeed"));
    }
    EXPECT_GT(pushes, 20);
    EXPECT_GT(v, 0.5);
    EXPECT_EQ(still->x, 48);
    EXPECT_EQ(still->y, 128);
    EXPECT_EQ(rig.Num(still, "speed"), 0);
}

// Two steps after its creation the walking grinder sets off at 1.5: right when the player stands on
// its x, left without a player. Then it walks under the enemy parent, off a ledge and down.
TEST_F(HazardTest, WalkingGrinderSetsOffTowardThePlayerAndFallsOffLedges) {
    std::vector<std::string> rows = enemykit::Flat(24);
    for (int c = 2; c <= 7; ++c) rows[8][c] = '#';
    rows[7][5] = 'G';
    rows[11][20] = 'P';
    ASSERT_NE(BuildHazards(rows), nullptr);
    ASSERT_NE(player, nullptr);
    CInstance* g = rig.Instances(R::obj_grinder).at(0);
    rig.Step();
    EXPECT_EQ(rig.Num(g, "hspeed"), 0);
    rig.Set(player, "x", g->x);
    rig.Step();
    EXPECT_EQ(rig.Num(g, "hspeed"), 1.5);
    // Off the ledge's right end (x 128) and down onto the floor.
    rig.Step(60);
    EXPECT_GT(g->x, 128);
    EXPECT_EQ(g->y, 176);

    for (CInstance* p : rig.Instances(R::obj_vorlo)) kit::Call(B::instance_destroy, p, p);
    CInstance* alone = enemykit::Spawn(rig, R::obj_grinder, 96, 176);
    rig.Step(2);
    EXPECT_EQ(rig.Num(alone, "hspeed"), -1.5);
}

// The engine sounds every 15 steps for a grinder near the view; a line grinder far outside it runs
// silent, and a walking grinder there sleeps, its sound with it.
TEST_F(HazardTest, EnginesAreHeardOnlyNearTheView) {
    struct Row {
        const char* what;
        char cell;
        int col;
        std::vector<int> heard;
    };
    const Row table[] = {
        {"grinder in view", 'G', 20, {15, 30, 45, 60}},
        {"line grinder in view", 'N', 20, {15, 30, 45, 60}},
        {"line grinder far out", 'N', 70, {}},
        {"grinder far out", 'G', 70, {}},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.what);
        std::vector<std::string> rows = enemykit::Flat(80);
        rows[11][r.col] = r.cell;
        rows[11][2] = 'P';
        ASSERT_NE(BuildHazards(rows), nullptr);
        enemykit::PlaceView(rig, 0, 0);
        const size_t from = rig.Log().size();
        rig.Step(60);
        std::vector<int> heard = PlaySteps("snd_engine", from);
        for (int& s : heard) s -= built;
        EXPECT_EQ(heard, r.heard);
    }
}

}  // namespace

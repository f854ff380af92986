// The flying platform in sections built by the level controller: its path by the engine's step
// order, its rider, the carry and the side push on the player, and the bounce.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "HazardKit.h"

namespace ZK_UNITY_ID {

using hazardkit::HazardTest;

// Where the Step puts the platform for the x it had before the step's move.
float PathY(double xstart, double ystart, double xBefore) {
    return static_cast<float>(ystart + 64 * std::sin((xBefore - xstart) / 128 * 3.14159265358979));
}

class PlatformTest : public HazardTest {
protected:
    // The map's one platform, the section built with its player; null when either is missing.
    CInstance* BuildPlatform(const std::vector<std::string>& rows) {
        if (!BuildHazards(rows) || !player) return nullptr;
        const auto all = rig.Instances(R::obj_flyingzenk);
        return all.size() == 1 ? all[0] : nullptr;
    }
};

// The rider stands on it from the build; then two legs of 128 steps: x from xstart - 1 to
// xstart + 127 (the turn comes before the move), y from the x before each step's move, 64 px low
// halfway.
TEST_F(PlatformTest, PlatformSwingsAlongItsPath) {
    std::vector<std::string> rows = enemykit::Flat(30);
    rows[4][4] = 'Y';
    rows[11][26] = 'P';
    CInstance* p = BuildPlatform(rows);
    ASSERT_NE(p, nullptr);
    const double xs = rig.Num(p, "xstart"), ys = rig.Num(p, "ystart");
    ASSERT_EQ(xs, 64);
    ASSERT_EQ(ys, 64);
    const auto riders = rig.Instances(R::obj_flyingzenk_rider);
    ASSERT_EQ(riders.size(), 1u);
    EXPECT_EQ(riders[0]->x, xs + 16);
    EXPECT_EQ(riders[0]->y, ys - 32);
    EXPECT_EQ(rig.Num(riders[0], "myride"), p->id);
    EXPECT_EQ(rig.Num(p, "bbox_right") - rig.Num(p, "bbox_left"), 31);
    EXPECT_EQ(rig.Num(p, "bbox_bottom") - rig.Num(p, "bbox_top"), 15);

    double lo = xs, hi = xs;
    int halfway = 0;
    for (int k = 1; k <= 512; ++k) {
        const double before = p->x;
        rig.Step();
        ASSERT_EQ(p->y, PathY(xs, ys, before)) << "step " << k;
        ASSERT_EQ(std::fabs(p->x - before), 1) << "step " << k;
        lo = std::min<double>(lo, p->x);
        hi = std::max<double>(hi, p->x);
        if (before == xs + 64) {
            ++halfway;
            EXPECT_EQ(p->y, ys + 64) << "step " << k;
        }
    }
    EXPECT_EQ(lo, xs - 1);
    EXPECT_EQ(hi, xs + 127);
    EXPECT_EQ(halfway, 4);
    EXPECT_NEAR(PathY(xs, ys, xs + 127) - ys, 1.57, 0.01) << "the turning points lie a little low";
}

// A player standing on it is held on its top and carried a pixel a step while it dips; a wall
// one step ahead of the player stops the carry while the platform slides on.
TEST_F(PlatformTest, PlatformCarriesTheStandingPlayerUpToAWall) {
    std::vector<std::string> rows = enemykit::Flat(30);
    rows[4][4] = 'Y';
    rows[3][5] = 'P';
    for (int r = 0; r <= 11; ++r) rows[r][11] = '#';
    CInstance* p = BuildPlatform(rows);
    ASSERT_NE(p, nullptr);
    const double wall = 11 * 16;
    int stopped = -1;
    for (int k = 1; k <= 120; ++k) {
        const float x = player->x;
        rig.Step();
        const bool over = rig.Num(player, "bbox_right") >= rig.Num(p, "bbox_left") &&
                          rig.Num(player, "bbox_left") <= rig.Num(p, "bbox_right");
        if (!over) break;
        ASSERT_EQ(player->y, std::ceil(rig.Num(p, "bbox_top") - 32)) << "step " << k;
        if (rig.Num(player, "bbox_right") + 1 >= wall) {
            if (stopped < 0) stopped = k;
            ASSERT_LE(player->x, x + 1) << "step " << k;
            if (stopped < k) {
                ASSERT_EQ(player->x, x) << "the wall holds it, step " << k;
            }
        } else {
            ASSERT_EQ(player->x, x + 1) << "step " << k;
        }
    }
    ASSERT_GT(stopped, 0) << "the player reached the wall";
    EXPECT_LT(rig.Num(player, "bbox_right"), wall);
    EXPECT_GT(rig.Num(p, "bbox_right"), rig.Num(player, "bbox_right")) << "the platform slid on";
}

// The leading side pushes a player standing in front of it a pixel a step, into a wall too.
TEST_F(PlatformTest, PlatformSidePushesThePlayerEvenIntoAWall) {
    std::vector<std::string> rows = enemykit::Flat(30);
    rows[10][2] = 'Y';
    rows[11][7] = 'P';
    for (int r = 8; r <= 11; ++r) rows[r][9] = '#';
    CInstance* p = BuildPlatform(rows);
    ASSERT_NE(p, nullptr);
    // The player against the wall, the platform's path started two pixels short of the player at
    // the player's height: its first move touches the player.
    const double wall = 9 * 16;
    rig.Set(player, "x", player->x + wall - 1 - rig.Num(player, "bbox_right"));
    const double start = rig.Num(player, "bbox_left") - 2 - 31;
    for (const char* v : {"x", "xstart"}) rig.Set(p, v, start);
    rig.Set(p, "ystart", 160);
    const float before = player->x;
    rig.Step();
    EXPECT_EQ(player->x, before + 1) << "pushed in the first step";
    EXPECT_EQ(rig.Num(player, "bbox_right"), wall) << "into the wall";
}

// The head into the underside of a player in the air starts the bounce next step: the drawing's
// offsets 2, 4, 6, 8, 6, 4, 0 on seven steps, the box on its path all along. A second touch during
// the bounce changes nothing; a touch by a player that stands (state below 2) starts nothing.
TEST_F(PlatformTest, PlatformBouncesOnceWhenJumpedIntoFromBelow) {
    std::vector<std::string> rows = enemykit::Flat(30);
    rows[4][4] = 'Y';
    rows[11][26] = 'P';
    CInstance* p = BuildPlatform(rows);
    ASSERT_NE(p, nullptr);
    const double xs = rig.Num(p, "xstart"), ys = rig.Num(p, "ystart");
    // Puts the player's head on the row under the platform's box, in the air, in `state`.
    const auto touch = [&](double state) {
        rig.Set(player, "x", p->x + 8);
        rig.Set(player, "y", player->y + rig.Num(p, "bbox_bottom") + 1 - rig.Num(player, "bbox_top"));
        rig.Set(player, "vspeed", 0);
        rig.Set(player, "state", state);
        rig.Set(player, "statedelay", state == 2 ? 5 : 0);
    };
    rig.Step(10);
    for (int k = 0; k < 4; ++k) {
        touch(0);
        rig.Step();
        ASSERT_EQ(rig.Num(p, "offset"), 0) << "a standing player's touch, step " << k;
    }
    touch(2);
    rig.Step();
    EXPECT_EQ(rig.Num(p, "offset"), 0) << "the bounce starts next step";
    std::vector<double> offsets;
    for (int k = 0; k < 9; ++k) {
        if (k == 2) touch(2);
        if (k == 3) rig.Set(player, "x", p->x + 200);  // out of the way: a touch after the end restarts it
        const double before = p->x;
        rig.Step();
        offsets.push_back(rig.Num(p, "offset"));
        EXPECT_EQ(p->y, PathY(xs, ys, before)) << "the box stays on its path";
    }
    EXPECT_EQ(offsets, (std::vector<double>{2, 4, 6, 8, 6, 4, 0, 0, 0}));
}

// A player in the air inside the band over the top is neither held nor carried.
TEST_F(PlatformTest, PlatformLeavesAJumpingPlayerAlone) {
    std::vector<std::string> rows = enemykit::Flat(30);
    rows[8][4] = 'Y';
    rows[11][26] = 'P';
    CInstance* p = BuildPlatform(rows);
    ASSERT_NE(p, nullptr);
    enemykit::PlaceView(rig, 0, 0);  // the view's left edge holds the player back otherwise
    rig.Step(20);
    // Its feet three rows over the top, rising.
    rig.Set(player, "x", p->x + 8);
    rig.Set(player, "y", player->y + rig.Num(p, "bbox_top") - 3 - rig.Num(player, "bbox_bottom"));
    rig.Set(player, "vspeed", -2);
    rig.Set(player, "state", 2);
    rig.Set(player, "statedelay", 5);
    const float x = player->x, y = player->y;
    rig.Step();
    EXPECT_EQ(player->x, x) << "not carried";
    EXPECT_LT(player->y, y) << "rising on its own";
    EXPECT_NE(player->y, std::ceil(rig.Num(p, "bbox_top") - 32)) << "not held on the top";
}

}  // namespace

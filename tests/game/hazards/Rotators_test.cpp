// The rotating hazards in sections built by the level controller: the turning sense from the grid
// and the markers, the parts laid out by the one Room Start, the bar that stays straight while it
// turns, in view or far from it, the disc's trail, and which parts hurt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "HazardKit.h"

namespace ZK_UNITY_ID {

using hazardkit::HazardTest;

// The instances of `object` whose start is (x, y - 8k) for k = 1.., nearest first.
std::vector<CInstance*> Above(gamerig::GameRig& rig, int object, double x, double y, double gap, int most) {
    std::vector<CInstance*> out;
    for (int k = 1; k <= most; ++k)
        for (CInstance* i : rig.Instances(object))
            if (rig.Num(i, "xstart") == x && rig.Num(i, "ystart") == y - gap * k) out.push_back(i);
    return out;
}

// Where each centre stands decides its sense unless a turning marker on its own cell does:
// level-placed bars are half a cell off the grid (counter-clockwise), discs and balls turn clockwise
// in even columns; clockwise wins over counter-clockwise; a marker on the next cell counts for
// nothing. The parts take the centre's sense and speed r / 32 that way.
TEST_F(HazardTest, SenseComesFromTheGridThenTheMarkers) {
    std::vector<std::string> rows = enemykit::Flat(40);
    struct Row {
        const char* what;
        int col;
        char cell;
        char next;  // on the cell to the right, or '.'
        int object;
        double ready;
    };
    const Row table[] = {
        {"bar, even column", 2, '1', '.', R::obj_firebar, -1},
        {"bar, odd column", 5, '1', '.', R::obj_firebar, -1},
        {"bar on a clockwise marker", 8, 'C', '.', R::obj_firebar, 1},
        {"bar, clockwise marker next door", 11, '1', 'c', R::obj_firebar, -1},
        {"disc, even column", 14, 'D', '.', R::obj_spindral, 1},
        {"disc, odd column", 17, 'D', '.', R::obj_spindral, -1},
        {"disc on a counter-clockwise marker", 20, 'd', '.', R::obj_spindral, -1},
        {"ball, even column", 24, 'Q', '.', R::obj_ballnchain, 1},
        {"ball, odd column", 27, 'Q', '.', R::obj_ballnchain, -1},
        {"ball on a counter-clockwise marker", 30, 'q', '.', R::obj_ballnchain, -1},
        {"ball, odd, clockwise marker next door", 33, 'Q', 'c', R::obj_ballnchain, -1},
    };
    for (const Row& r : table) {
        rows[8][r.col] = r.cell;
        if (r.next != '.') rows[8][r.col + 1] = r.next;
    }
    rows[11][37] = 'P';
    ASSERT_NE(BuildHazards(rows, {{'d', {"SPINDRAL", "COUNTERCLOCKWISE", "", ""}}, {'q', {"BALL & CHAIN", "COUNTERCLOCKWISE", "", ""}}}),
              nullptr);
    for (const Row& r : table) {
        SCOPED_TRACE(r.what);
        const bool bar = r.object == R::obj_firebar;
        const double x = 16 * r.col + (bar ? 8 : 0), y = 128;
        CInstance* centre = At(r.object, x, y);
        ASSERT_NE(centre, nullptr);
        EXPECT_EQ(rig.Num(centre, "ready"), r.ready);
        if (bar) {
            const auto balls = Above(rig, R::obj_firebarball, x, y, 8, 5);
            ASSERT_EQ(balls.size(), 5u);
            for (size_t k = 0; k < balls.size(); ++k) {
                EXPECT_EQ(rig.Num(balls[k], "ready"), r.ready);
                EXPECT_EQ(rig.Num(balls[k], "hspeed"), r.ready * 0.25 * static_cast<double>(k + 1));
            }
        } else if (r.object == R::obj_spindral) {
            EXPECT_EQ(rig.Num(centre, "hspeed"), r.ready * 2.5);
        } else {
            EXPECT_EQ(rig.Num(centre, "hspeed"), r.ready * 1.75);
            const auto links = Above(rig, R::obj_chains, x, y, 16, 2);
            ASSERT_EQ(links.size(), 2u);
            for (size_t k = 0; k < links.size(); ++k) {
                EXPECT_EQ(rig.Num(links[k], "ready"), r.ready);
                EXPECT_EQ(rig.Num(links[k], "hspeed"), r.ready * 0.5 * static_cast<double>(k + 1));
            }
        }
    }

    // Both markers under one centre: clockwise is asked first.
    CInstance* both = enemykit::Spawn(rig, R::obj_firebar, 40, 40);
    rig.Create(R::obj_cclockwise, 32, 32);
    rig.Create(R::obj_clockwise, 32, 32);
    ASSERT_EQ(rig.Num(both, "ready"), -1);
    enemykit::Perform(both, both, 7, 4);
    EXPECT_EQ(rig.Num(both, "ready"), 1);
    const auto balls = Above(rig, R::obj_firebarball, 40, 40, 8, 5);
    ASSERT_EQ(balls.size(), 5u);
    EXPECT_EQ(rig.Num(balls[4], "hspeed"), 1.25);
}

// The section's one Room Start lays each hazard out once: 5 and 10 balls on the bars, two links
// and the ball 56 px up, the disc 80 px up; the disc's trail starts where the disc did, at step 6.
TEST_F(HazardTest, RoomStartLaysThePartsOutOnce) {
    std::vector<std::string> rows = enemykit::Flat(40);
    rows[8][3] = '1';
    rows[8][10] = '2';
    rows[8][18] = 'Q';
    rows[8][26] = 'D';
    rows[11][37] = 'P';
    ASSERT_NE(BuildHazards(rows), nullptr);
    EXPECT_EQ(rig.Instances(R::obj_firebarball).size(), 15u);
    EXPECT_EQ(rig.Instances(R::obj_chains).size(), 2u);
    EXPECT_EQ(Above(rig, R::obj_firebarball, 56, 128, 8, 5).size(), 5u);
    EXPECT_EQ(Above(rig, R::obj_firebarball, 168, 128, 8, 10).size(), 10u);
    CInstance* ball = rig.Instances(R::obj_ballnchain).at(0);
    EXPECT_EQ(ball->y, rig.Num(ball, "ystart") - 56);
    CInstance* disc = rig.Instances(R::obj_spindral).at(0);
    EXPECT_EQ(disc->y, rig.Num(disc, "ystart") - 80);
    EXPECT_TRUE(rig.Instances(R::obj_spindral_path).empty());
    rig.Step(5);
    EXPECT_TRUE(rig.Instances(R::obj_spindral_path).empty());
    const int mark = enemykit::Mark(rig);
    rig.Step();
    const auto trails = enemykit::Of(enemykit::Inventory(rig, mark), "obj_spindral_path");
    ASSERT_EQ(trails.size(), 1u);
    EXPECT_EQ(rig.Num(trails[0].instance, "xstart"), rig.Num(disc, "xstart"));
    EXPECT_EQ(rig.Num(trails[0].instance, "ystart"), rig.Num(disc, "ystart") - 80);
    EXPECT_EQ(rig.Num(trails[0].instance, "ready"), rig.Num(disc, "ready"));
    EXPECT_EQ(rig.Num(trails[0].instance, "image_alpha"), 0.25);
    rig.Step(30);
    EXPECT_EQ(rig.Instances(R::obj_spindral_path).size(), 1u);
}

// Distance of (px, py) from the line through (ax, ay) and (bx, by).
double FromLine(double ax, double ay, double bx, double by, double px, double py) {
    const double dx = bx - ax, dy = by - ay;
    return std::fabs(dx * (py - ay) - dy * (px - ax)) / std::hypot(dx, dy);
}

// A large bar stays straight through its centre after 100 and 1,000 steps (pointing down after
// about 100), and one 1,000 px outside the view turns exactly as one in it.
TEST_F(HazardTest, LargeBarStaysStraightInViewAndFarOut) {
    std::vector<std::string> rows = enemykit::Flat(90);
    rows[8][6] = '2';
    rows[8][6 + 63] = '2';
    rows[11][40] = 'P';  // clear of both circles
    ASSERT_NE(BuildHazards(rows), nullptr);
    enemykit::PlaceView(rig, 0, 0);
    const double nearX = 6 * 16 + 8, farX = nearX + 63 * 16, y = 128;
    const auto nearBalls = Above(rig, R::obj_firebarball, nearX, y, 8, 10);
    const auto farBalls = Above(rig, R::obj_firebarball, farX, y, 8, 10);
    ASSERT_EQ(nearBalls.size(), 10u);
    ASSERT_EQ(farBalls.size(), 10u);
    for (const int until : {100, 1000}) {
        SCOPED_TRACE(until);
        rig.Step(until - Now());
        for (const auto* balls : {&nearBalls, &farBalls}) {
            const double cx = (*balls)[0]->xstart, outerX = balls->back()->x, outerY = balls->back()->y;
            for (CInstance* b : *balls) {
                EXPECT_FALSE(b->deactivated);
                EXPECT_LE(FromLine(cx, y, outerX, outerY, b->x, b->y), 1.5) << "ball from " << b->ystart;
            }
        }
        if (until == 100) {
            EXPECT_GT(nearBalls.back()->y, y + 70) << "pointing down";
        }
        for (size_t k = 0; k < 10; ++k) {
            EXPECT_EQ(rig.Num(farBalls[k], "direction"), rig.Num(nearBalls[k], "direction"));
            EXPECT_NEAR(farBalls[k]->x - farX, nearBalls[k]->x - nearX, 0.05);
            EXPECT_NEAR(farBalls[k]->y, nearBalls[k]->y, 0.05);
        }
    }
}

// A fire ball hurts the player, as do the disc and the spiked ball; the bar's centre and the links
// never do.
TEST_F(HazardTest, OnlyTheBallsAndTheDiscHurt) {
    std::vector<std::string> rows = enemykit::Flat(40);
    rows[6][4] = '1';
    rows[6][14] = 'Q';
    rows[6][24] = 'D';
    rows[11][37] = 'P';
    ASSERT_NE(BuildHazards(rows), nullptr);
    ASSERT_NE(player, nullptr);
    CInstance* bar = rig.Instances(R::obj_firebar).at(0);
    CInstance* ball = rig.Instances(R::obj_ballnchain).at(0);
    CInstance* disc = rig.Instances(R::obj_spindral).at(0);
    const double chainX = rig.Num(ball, "xstart"), chainY = rig.Num(ball, "ystart");
    struct Row {
        const char* what;
        double left, bottom;  // where the player's box goes (its left and bottom edges)
        bool hurts;
    };
    const Row table[] = {
        {"the outer fire ball", bar->x - 4, bar->y - 36, true},
        {"the bar's centre only", bar->x - 4, bar->y + 31, false},
        {"the links only", chainX + 8, chainY + 20, false},
        {"the spiked ball", ball->x, ball->y + 20, true},
        {"the disc from the side", disc->x + 10, disc->y + 12, true},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.what);
        rig.Set(player, "x", player->x + r.left - rig.Num(player, "bbox_left"));
        rig.Set(player, "y", player->y + r.bottom - rig.Num(player, "bbox_bottom"));
        rig.Set(player, "vspeed", 0);
        rig.Set(player, "invincible", 0);
        rig.Set(player, "health", 3);  // a hit costs one and the player stays
        rig.ClearUserEvents();
        rig.Step();
        EXPECT_EQ(UserEvents("ue 0 " + PlayerTag()) > 0, r.hurts) << ::testing::PrintToString(rig.UserEvents());
        ASSERT_EQ(rig.Instances(R::obj_vorlo).size(), 1u);
    }
}

}  // namespace

// The bouncing lava ball in sections built by the level controller: its start from the grid, its
// flight in a closed box against a replay of its four turning rules, the one-way tops (from above
// only), slopes and corners, its end outside the room, and its drawing flipped while it falls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HazardKit.h"

namespace ZK_UNITY_ID {

using hazardkit::HazardTest;

// A closed box with a 6 × 6-cell inside: walls on columns 4 and 11, rows 2 and 9.
std::vector<std::string> ClosedBox() {
    std::vector<std::string> rows = enemykit::Flat(24);
    for (int c = 4; c <= 11; ++c) rows[2][c] = rows[9][c] = '#';
    for (int r = 2; r <= 9; ++r) rows[r][4] = rows[r][11] = '#';
    rows[11][20] = 'P';
    return rows;
}

// The inside of ClosedBox, in pixels (inclusive).
constexpr double kLeft = 80, kRight = 175, kTop = 48, kBottom = 143;

// The four rules on the box above: a wall, floor or ceiling one step ahead of the leading edge
// turns that speed back; no slopes inside.
struct Replay {
    double x, y, h, v;
    void Step() {
        if ((h > 0 && x + 7 + h > kRight) || (h < 0 && x - 8 + h < kLeft)) h = -h;
        if ((v > 0 && y + 15 + v > kBottom) || (v < 0 && y + v < kTop)) v = -v;
        x += h;
        y += v;
    }
};

// Placed on an even row it starts down, on an odd row up; always left. In the closed box its path
// over 200 steps is the replay's, step for step, and it never enters a wall. Placed where its path
// meets a corner (x + y = 216 going down-left), both speeds turn in the same step.
TEST_F(HazardTest, LavaBallStartsFromTheGridAndBouncesInABox) {
    struct Row {
        const char* what;
        int row, col;
        double v;  // its first vspeed
        bool corner;
    };
    const Row table[] = {
        {"row 4", 4, 6, 1, false},
        {"row 5", 5, 8, -1, false},
        {"row 6, into a corner", 6, 7, 1, true},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.what);
        std::vector<std::string> rows = ClosedBox();
        rows[r.row][r.col] = '*';
        ASSERT_NE(BuildHazards(rows), nullptr);
        enemykit::PlaceView(rig, 0, 0);
        const double x0 = 16.0 * r.col + 8, y0 = 16.0 * r.row;
        CInstance* ball = At(R::obj_magmo_bounce, x0, y0);
        ASSERT_NE(ball, nullptr);
        EXPECT_EQ(rig.Num(ball, "vspeed"), r.v);
        EXPECT_EQ(rig.Num(ball, "hspeed"), -1);
        Replay replay{x0, y0, -1, r.v};
        bool cornered = false;
        for (int k = 1; k <= 200; ++k) {
            const double h = replay.h, v = replay.v;
            replay.Step();
            rig.Step();
            ASSERT_EQ(ball->x, replay.x) << "step " << k;
            ASSERT_EQ(ball->y, replay.y) << "step " << k;
            ASSERT_EQ(rig.Num(ball, "hspeed"), replay.h) << "step " << k;
            ASSERT_EQ(rig.Num(ball, "vspeed"), replay.v) << "step " << k;
            EXPECT_EQ(rig.Num(ball, "direct"), replay.h > 0 ? 1 : -1);
            EXPECT_EQ(rig.Num(ball, "vdirect"), replay.v < 0 ? 1 : -1);
            if (replay.h != h && replay.v != v) cornered = true;
        }
        EXPECT_EQ(cornered, r.corner);
    }
}

// A ball set flying at a one-way top (its cell at (160, 96)) or a slope: falling onto the one-way top
// it turns up touching it; rising under it and crossing its edge it flies on; falling onto a slope
// both speeds turn in one step, clear of the slope and above the floor.
TEST_F(HazardTest, LavaBallOneWayTopsAndSlopes) {
    struct Row {
        const char* what;
        double x, y, h, v;
        bool slope;
        int steps;
        double endH, endV;   // the speeds after `steps`
        double turnBottom;   // bbox_bottom where vspeed turned, 0 for no turn
    };
    const Row table[] = {
        {"falling onto the one-way top", 128, 40, 1, 1, false, 60, 1, -1, 95},
        {"rising under it", 150, 140, 1, -1, false, 60, 1, -1, 0},
        {"flying into its edge", 200, 104, -1, -1, false, 40, -1, -1, 0},
        {"falling onto a slope", 150, 100, 1, 1, true, 60, -1, -1, -1},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.what);
        std::vector<std::string> rows = enemykit::Flat(24);
        if (!r.slope) rows[6][10] = '=';
        rows[11][22] = 'P';
        ASSERT_NE(BuildHazards(rows), nullptr);
        enemykit::PlaceView(rig, 0, 0);
        if (r.slope) {
            ASSERT_NE(rig.Create(R::obj_slope_r, 192, 160), nullptr);
        }
        CInstance* ball = enemykit::Spawn(rig, R::obj_magmo_bounce, r.x, r.y, [&](CInstance* b) {
            rig.Set(b, "hspeed", r.h);
            rig.Set(b, "vspeed", r.v);
        });
        double turnedAt = 0;
        for (int k = 0; k < r.steps; ++k) {
            const double v = rig.Num(ball, "vspeed"), h = rig.Num(ball, "hspeed");
            const double bottom = rig.Num(ball, "bbox_bottom");
            rig.Step();
            if (rig.Num(ball, "vspeed") != v && turnedAt == 0) {
                turnedAt = r.slope ? -1 : bottom;
                if (r.slope) {
                    EXPECT_EQ(rig.Num(ball, "hspeed"), -h) << "both in the same step";
                }
            }
            if (r.slope) {
                ASSERT_FALSE(kit::Cond(kit::Call(B::place_meeting, ball, ball, ball->x, ball->y, R::obj_slopeparent)));
            }
        }
        EXPECT_EQ(turnedAt, r.turnBottom);
        EXPECT_EQ(rig.Num(ball, "hspeed"), r.endH);
        EXPECT_EQ(rig.Num(ball, "vspeed"), r.endV);
        if (r.slope) {
            EXPECT_LT(rig.Num(ball, "bbox_bottom"), 190) << "the slope turned it, not the floor";
        }
    }
}

// Rising through an open top it lives while any of its box is in the room and is gone the step its
// box has wholly left it. Drawn at (round(x), round(y) + 16) flipped (y scale -1) while falling and at
// (round(x), round(y)) while rising, mirrored while flying left.
TEST_F(HazardTest, LavaBallLeavesTheRoomAndDrawsFlipped) {
    std::vector<std::string> rows = enemykit::Flat(24);
    rows[11][22] = 'P';
    ASSERT_NE(BuildHazards(rows), nullptr);
    enemykit::PlaceView(rig, 0, 0);
    rig.LogCalls({"draw_sprite_ext"});
    CInstance* falling = enemykit::Spawn(rig, R::obj_magmo_bounce, 101.5, 61.5, [&](CInstance* b) {
        rig.Set(b, "hspeed", -1);
        rig.Set(b, "vspeed", 1);
    });
    CInstance* rising = enemykit::Spawn(rig, R::obj_magmo_bounce, 200, 20, [&](CInstance* b) {
        rig.Set(b, "hspeed", 1);
        rig.Set(b, "vspeed", -1);
    });
    const enemykit::Ref risingRef(rising);
    const size_t from = rig.Log().size();
    rig.Step();
    int seen = 0;
    for (const std::vector<double>& d : enemykit::DrawCalls(rig, from)) {
        if (d.size() < 6 || d[0] != R::spr_magmo_bounce) continue;
        ++seen;
        if (d[4] < 0) {  // the falling one, after its move to (100.5, 62.5): halves round to even
            EXPECT_EQ(d[2], 100);
            EXPECT_EQ(d[3], 62 + 16);
            EXPECT_EQ(d[4], -1);
            EXPECT_EQ(d[5], -1);
        } else {
            EXPECT_EQ(d[2], 201);
            EXPECT_EQ(d[3], 19);
            EXPECT_EQ(d[4], 1);
            EXPECT_EQ(d[5], 1);
        }
    }
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(falling->x, 100.5f);

    double lastY = rising->y;
    for (int k = 0; k < 60 && Alive(risingRef); ++k) {
        lastY = rising->y;
        rig.Step();
    }
    EXPECT_FALSE(Alive(risingRef));
    EXPECT_EQ(lastY, -15) << "its bottom row still in the room the step before";
}

}  // namespace

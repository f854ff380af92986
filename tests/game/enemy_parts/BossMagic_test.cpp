// The casting bosses' shots and wobrin's ball, made as their casters make them: the ring's bounces
// in a walled room, its lifetime.
#include <cmath>

#include "EnemyKit.h"

namespace {

using enemykit::Ref;

class BossMagicTest : public enemykit::SectionTest {
protected:
    // A room walled on every side (columns 0 and 23, row 0 and the floor's row 12) with a one-way
    // cell at (5, 8) and the player standing far right; the view shows all of it.
    void Box(bool oneWay = false) {
        std::vector<std::string> rows = enemykit::Flat(24);
        for (std::string& r : rows) r[0] = r[23] = '#';
        rows[0] = std::string(24, '#');
        if (oneWay) rows[8][5] = '=';
        rows[11][21] = 'P';
        ASSERT_NE(Build(rows), nullptr);
        enemykit::PlaceView(rig, 0, 0);
    }
    // A ring as the lisquet casts it (hspeed written after its Create), here with its vspeed too.
    CInstance* Ring(double x, double y, double h, double v) {
        return enemykit::Spawn(rig, R::obj_magicring, x, y, [&](CInstance* i) {
            rig.Set(i, "hspeed", h);
            rig.Set(i, "vspeed", v);
        });
    }
    // Whether any instance of `object` meets the ring's box.
    bool Meets(CInstance* ring, int object) {
        return kit::Ne(kit::Call(B::collision_rectangle, ring, ring, rig.Num(ring, "bbox_left"), rig.Num(ring, "bbox_top"),
                                 rig.Num(ring, "bbox_right"), rig.Num(ring, "bbox_bottom"), object, 1, 1),
                       kit::kNoone);
    }
};

// Each speed turns back in the step its leading edge would pass into a wall, the floor or the
// ceiling, the other speed kept: the ring comes to touch the obstacle and never enters it.
TEST_F(BossMagicTest, RingBouncesOffWallsFloorAndCeiling) {
    struct Case {
        const char* what;
        double x, y, h, v;
        const char* edge;  // the leading edge
        double touching;   // its value when the ring touches the obstacle
        bool horizontal;
    } const cases[] = {
        {"right wall", 340, 100, 2, 0, "bbox_right", 367, true},
        {"left wall", 30, 100, -2, 0, "bbox_left", 16, true},
        {"floor", 100, 160, 0, 2, "bbox_bottom", 191, false},
        {"ceiling", 100, 30, 0, -2, "bbox_top", 16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Box();
        CInstance* ring = Ring(c.x, c.y, c.h, c.v);
        const char* along = c.horizontal ? "hspeed" : "vspeed";
        const char* across = c.horizontal ? "vspeed" : "hspeed";
        const double speed = c.horizontal ? c.h : c.v, other = c.horizontal ? c.v : c.h;
        double edge = rig.Num(ring, c.edge);
        int step = 0;
        while (rig.Num(ring, along) == speed && step < 40) {
            edge = rig.Num(ring, c.edge);
            rig.Step();
            ++step;
            ASSERT_FALSE(Meets(ring, R::obj_solid)) << "step " << step;
        }
        ASSERT_EQ(rig.Num(ring, along), -speed) << "turned back";
        EXPECT_EQ(rig.Num(ring, across), other);
        EXPECT_EQ(edge, c.touching) << "touching when it turned";
    }
}

// A ring rising passes up through a one-way top; falling back (from the ceiling) it bounces on it.
TEST_F(BossMagicTest, RingPassesUpThroughAOneWayTopAndBouncesDownOnIt) {
    Box(true);
    CInstance* ring = Ring(80, 160, 0, -2);  // under the one-way cell, whose top row is 128
    std::vector<double> turns;               // bbox_top where vspeed flipped
    double v = -2;
    bool above = false;
    for (int step = 0; step < 200 && turns.size() < 2; ++step) {
        rig.Step();
        if (rig.Num(ring, "bbox_bottom") < 128) above = true;
        if (rig.Num(ring, "vspeed") != v) {
            v = rig.Num(ring, "vspeed");
            turns.push_back(rig.Num(ring, "bbox_top"));
        }
    }
    EXPECT_TRUE(above) << "went up through it";
    ASSERT_EQ(turns.size(), 2u);
    EXPECT_LE(turns[0], 18) << "the first turn at the ceiling";
    EXPECT_GE(turns[1] + 15, 124) << "the second on the one-way top";
    EXPECT_LE(turns[1] + 15, 127);
}

// Falling onto a slope both speeds turn back in the same step.
TEST_F(BossMagicTest, RingFallingIntoASlopeTurnsBothWays) {
    Box();
    CInstance* slope = rig.Create(R::obj_slope_r, 192, 160);  // rising to the right, under open air
    ASSERT_NE(slope, nullptr);
    CInstance* ring = Ring(150, 100, 2, 2);
    int step = 0;
    while (rig.Num(ring, "vspeed") > 0 && step < 60) {
        rig.Step();
        ++step;
        ASSERT_FALSE(Meets(ring, R::obj_slopeparent)) << "step " << step;
    }
    EXPECT_EQ(rig.Num(ring, "vspeed"), -2);
    EXPECT_EQ(rig.Num(ring, "hspeed"), -2) << "both at once";
    EXPECT_LT(rig.Num(ring, "bbox_bottom"), 190) << "above the floor: the slope turned it";
}

// It lives 200 steps and leaves a puff of smoke where it ends.
TEST_F(BossMagicTest, RingEndsInSmokeAfterItsLifetime) {
    Box();
    const Ref ring(Ring(100, 100, 2, -2));
    rig.Step(199);
    ASSERT_TRUE(Alive(ring));
    const double x = Live(ring)->x, y = Live(ring)->y;
    const int mark = enemykit::Mark(rig);
    rig.Step();
    EXPECT_FALSE(Alive(ring));
    const std::vector<enemykit::Made> smoke = enemykit::Of(enemykit::Inventory(rig, mark), "obj_smoke");
    ASSERT_EQ(smoke.size(), 1u);
    EXPECT_EQ(rig.Num(smoke[0].instance, "xstart"), x) << "made in the alarm pass, before its move";
    EXPECT_EQ(rig.Num(smoke[0].instance, "ystart"), y);
}

}  // namespace

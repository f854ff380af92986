// The winged shelled walkers in sections built by the level controller: the flight chosen at the
// section's start from the circle markers, one lap of a circle, the drift through direction markers,
// the end outside the room, and the hyper kind's float and chase (what each defeat leaves is in the
// shelled walkers' table).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "EnemyKit.h"
#include "Object/Instance.h"

namespace ZK_UNITY_ID {

using enemykit::Made;

constexpr double kRate = 0.89625;
const double kRadius = 1 / (kRate * M_PI / 180);  // about 63.9 px

const std::map<char, gamerig::Cell> kCells = {
    {'0', {"FLUVREK", "", "", ""}},
    {'1', {"FLUVREK", "CLOCKWISE", "", ""}},
    {'2', {"FLUVREK", "COUNTERCLOCKWISE", "", ""}},
    {'3', {"FLUVREK", "CLOCKWISE BOTTOM", "", ""}},
    {'4', {"FLUVREK", "COUNTERCLOCKWISE BOTTOM", "", ""}},
    {'5', {"RED FLUVREK", "CLOCKWISE", "", ""}},
    {'6', {"HYPER FLUVREK", "", "", ""}},
    {'8', {"FLUVREK", "RIGHT", "", ""}},
};

std::vector<std::string> Blank(int columns = 24) {
    std::vector<std::string> rows(13, std::string(static_cast<size_t>(columns), '.'));
    rows[12] = std::string(static_cast<size_t>(columns), '#');
    return rows;
}

class FluvrekTest : public enemykit::SectionTest {
protected:
    void Build(const std::vector<std::string>& rows) {
        ASSERT_NE(SectionTest::Build(rows, kCells), nullptr);
        ASSERT_NE(player, nullptr);
    }
    // The instance of `object` at (x, y), null when there is none.
    CInstance* At(int object, double x, double y) {
        for (CInstance* i : rig.Instances(object))
            if (i->x == x && i->y == y) return i;
        return nullptr;
    }
    // Room Start as the level controller's pass performs it, for a fluvrek made by hand.
    void RoomStart(CInstance* f) { kit::EventPerform(f, f, 7, 4); }
};

// Each circle marker under its box sets the circle's speed, start direction and sense; with none
// the fluvrek hovers with its wings still and turns to the player (an equal x is left; without a
// player it keeps its facing).
TEST_F(FluvrekTest, RoomStartTakesItsFlightFromTheCircleMarkers) {
    std::vector<std::string> rows = Blank();
    rows[3][2] = '1';
    rows[3][6] = '2';
    rows[3][10] = '3';
    rows[3][14] = '4';
    rows[7][2] = '5';
    rows[7][6] = '0';
    rows[11][22] = 'P';
    Build(rows);
    struct Row {
        const char* what;
        int object;
        double x, y, speed, direction, type;
    };
    const Row table[] = {
        {"clockwise", R::obj_fluvrek, 40, 48, 1, 0, 1},
        {"counter-clockwise", R::obj_fluvrek, 104, 48, 1, 180, 2},
        {"clockwise bottom", R::obj_fluvrek, 168, 48, 1, 180, 1},
        {"counter-clockwise bottom", R::obj_fluvrek, 232, 48, 1, 0, 2},
        {"red clockwise", R::obj_fluvrek_red, 40, 112, 1, 0, 1},
        {"no marker", R::obj_fluvrek, 104, 112, 0, 0, 0},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.what);
        CInstance* f = At(row.object, row.x, row.y);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(rig.Num(f, "speed"), row.speed);
        EXPECT_EQ(rig.Num(f, "direction"), row.direction);
        EXPECT_EQ(rig.Num(f, "type"), row.type);
        EXPECT_EQ(rig.Num(f, "gravity"), 0);
    }

    CInstance* still = At(R::obj_fluvrek, 104, 112);
    ASSERT_NE(still, nullptr);
    enemykit::Trace trace{{still}, {"x", "y", "direct", "image_speed"}};
    trace.Step(rig, 20);
    EXPECT_EQ(still->x, 104) << trace.Table();
    EXPECT_EQ(still->y, 112) << trace.Table();
    EXPECT_EQ(rig.Num(still, "image_speed"), 0) << trace.Table();
    EXPECT_EQ(rig.Num(still, "direct"), 1) << "the player is to the right\n" << trace.Table();
    rig.Set(player, "x", 104);
    trace.Step(rig);
    EXPECT_EQ(rig.Num(still, "direct"), -1) << "an equal x is left\n" << trace.Table();
    rig.Set(player, "x", 300);
    trace.Step(rig);
    EXPECT_EQ(rig.Num(still, "direct"), 1) << trace.Table();
    kit::Call(B::instance_destroy, player, player);
    trace.Step(rig, 5);
    EXPECT_EQ(rig.Num(still, "direct"), 1) << "no player: the facing stays\n" << trace.Table();
}

// Markers placed by hand around a fluvrek at a cell: of two circle markers the first of the order
// clockwise, counter-clockwise, clockwise bottom, counter-clockwise bottom decides, whatever was made
// first; a marker touching the box counts exactly when collision_rectangle over the box finds it
// (a neighbouring cell does not, one pixel of overlap does).
TEST_F(FluvrekTest, RoomStartAsksItsBoxForTheMarkers) {
    std::vector<std::string> rows = Blank();
    rows[11][22] = 'P';
    Build(rows);
    const double cx = 160, cy = 64;  // the cell's top left
    struct Row {
        const char* what;
        double fx;                   // the fluvrek's x (its box starts 8 px left of it)
        std::vector<std::pair<int, std::pair<double, double>>> markers;  // object at an offset from the cell
        double type, direction;      // -1: as collision_rectangle finds the one marker
        int touching;                // 1 counted, 0 not, -1 only as collision_rectangle says
    };
    const Row table[] = {
        {"counter-clockwise bottom made before clockwise", cx + 8, {{R::obj_cclockwiseb, {0, 0}}, {R::obj_clockwise, {0, 0}}}, 1, 0, -1},
        {"clockwise bottom made before counter-clockwise", cx + 8, {{R::obj_clockwiseb, {0, 0}}, {R::obj_cclockwise, {0, 0}}}, 2, 180, -1},
        {"the cell to the right", cx + 8, {{R::obj_clockwise, {16, 0}}}, -1, 0, 0},
        {"the cell to the left", cx + 8, {{R::obj_clockwise, {-16, 0}}}, -1, 0, 0},
        {"the cell below", cx + 8, {{R::obj_clockwise, {0, 16}}}, -1, 0, 0},
        {"the cell above", cx + 8, {{R::obj_clockwise, {0, -16}}}, -1, 0, 0},
        {"one pixel into the right edge", cx + 8, {{R::obj_clockwise, {15, 0}}}, -1, 0, 1},
        {"one pixel into the bottom edge", cx + 8, {{R::obj_clockwise, {0, 15}}}, -1, 0, 1},
        {"half a pixel short of the right cell", cx + 8.5, {{R::obj_clockwise, {16, 0}}}, -1, 0, -1},
        {"half a pixel past the left cell", cx + 7.5, {{R::obj_clockwise, {-16, 0}}}, -1, 0, -1},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.what);
        CInstance* f = enemykit::Spawn(rig, R::obj_fluvrek, row.fx, cy);
        std::vector<CInstance*> made;
        for (const auto& [object, at] : row.markers) made.push_back(rig.Create(object, cx + at.first, cy + at.second));
        if (row.type < 0) {
            const kit::Value found =
                kit::Call(B::collision_rectangle, f, f, rig.Num(f, "bbox_left"), rig.Num(f, "bbox_top"), rig.Num(f, "bbox_right"),
                          rig.Num(f, "bbox_bottom"), row.markers[0].first, 0, 0);
            const bool counted = kit::Ne(found, kit::kNoone);
            if (row.touching >= 0) { EXPECT_EQ(counted, row.touching == 1); }
            RoomStart(f);
            EXPECT_EQ(rig.Num(f, "type"), counted ? 1 : 0);
            EXPECT_EQ(rig.Num(f, "speed"), counted ? 1 : 0);
        } else {
            RoomStart(f);
            EXPECT_EQ(rig.Num(f, "type"), row.type);
            EXPECT_EQ(rig.Num(f, "direction"), row.direction);
            EXPECT_EQ(rig.Num(f, "speed"), 1);
        }
        kit::Call(B::instance_destroy, f, f);
        for (CInstance* m : made) kit::Call(B::instance_destroy, m, m);
    }
}

// One lap of a "CLOCKWISE" fluvrek: on the circle of radius about 64 whose centre is four cells
// below its start, clockwise on screen (right, then down), back at the start after 402 steps, at one
// pixel a step with the wings at 1/6 all the way; the direction markers on its way change nothing.
TEST_F(FluvrekTest, CirclesOneLapOverTheDirectionMarkers) {
    std::vector<std::string> rows = Blank();
    rows[2][6] = '1';     // (104, 32)
    rows[6][10] = '>';    // the circle's right point
    rows[6][11] = '>';
    rows[10][6] = '^';    // its bottom
    rows[6][2] = '<';     // its left point
    rows[2][7] = 'v';
    rows[11][22] = 'P';
    Build(rows);
    CInstance* f = At(R::obj_fluvrek, 104, 32);
    ASSERT_NE(f, nullptr);
    const double x0 = 104, y0 = 32;
    enemykit::Trace trace{{f}, {"x", "y", "speed", "direction", "image_speed"}};
    double worst = 0;
    for (int k = 1; k <= 402; ++k) {
        trace.Step(rig);
        SCOPED_TRACE(k);
        ASSERT_EQ(rig.Num(f, "type"), 1);
        ASSERT_NEAR(rig.Num(f, "speed"), 1, 1e-6) << trace.Table();
        ASSERT_NEAR(rig.Num(f, "image_speed"), 1.0 / 6, 1e-6) << trace.Table();
        const double x = f->x, y = f->y;
        worst = std::max(worst, std::fabs(std::hypot(x - x0, y - (y0 + kRadius)) - kRadius));
        if (k == 100 || k == 201 || k == 402) {
            const double phi = k * kRate * M_PI / 180;
            EXPECT_NEAR(x, x0 + kRadius * std::sin(phi), 1) << trace.Table();
            EXPECT_NEAR(y, y0 + kRadius * (1 - std::cos(phi)), 1) << trace.Table();
        }
    }
    EXPECT_LT(worst, 1) << "off its circle";
}

// Hovering fluvreks between direction markers, all in one section, against the single-precision
// sum of 0.0324 for every step and marker of overlap (the collision comes after the step's move):
// at rest in a RIGHT cell it leaves at about 1 px a step and flies on; between two RIGHT cells
// it gains 0.0648 a step; into a LEFT cell at 1.0 it turns inside and comes back at about 1.0; at
// 1.6 it passes through, slower.
TEST_F(FluvrekTest, DirectionMarkersPushAHoveringFluvrek) {
    std::vector<std::string> rows = Blank(40);
    rows[2][4] = '8';                    // fluvrek at rest on a RIGHT marker
    rows[4][4] = rows[4][5] = '>';       // two RIGHT cells, the fluvrek between them made by hand
    rows[6][10] = '<';
    rows[8][10] = '<';
    rows[11][38] = 'P';
    Build(rows);
    enemykit::PlaceView(rig, 0, 0);
    struct Row {
        const char* what;
        CInstance* f;
        std::vector<double> markerLeft;  // the x of each pushing marker cell, row at the fluvrek's y
        double push;                     // per marker and step
        double h = 0;
        gamerig::Float32Motion replay = {};
    };
    CInstance* onRight = At(R::obj_fluvrek, 72, 32);
    ASSERT_NE(onRight, nullptr);
    ASSERT_EQ(rig.Num(onRight, "type"), 0);
    CInstance* between = enemykit::Spawn(rig, R::obj_fluvrek, 80, 64);
    CInstance* slow = enemykit::Spawn(rig, R::obj_fluvrek, 136, 96, [&](CInstance* i) { rig.Set(i, "hspeed", 1.0); });
    CInstance* fast = enemykit::Spawn(rig, R::obj_fluvrek, 136, 128, [&](CInstance* i) { rig.Set(i, "hspeed", 1.6); });
    for (CInstance* f : {between, slow, fast}) RoomStart(f);
    std::vector<Row> table = {
        {"at rest on a RIGHT cell", onRight, {64}, 0.0324, 0},
        {"between two RIGHT cells", between, {64, 80}, 0.0324, 0},
        {"into a LEFT cell at 1.0", slow, {160}, -0.0324, 1.0},
        {"into a LEFT cell at 1.6", fast, {160}, -0.0324, 1.6},
    };
    for (Row& r : table) r.replay.SetH(r.h);
    std::vector<CInstance*> all;
    for (Row& r : table) all.push_back(r.f);
    enemykit::Trace trace{all, {"x", "hspeed", "vspeed", "bbox_left", "bbox_right"}};
    for (int k = 1; k <= 120; ++k) {
        trace.Step(rig);
        for (Row& r : table) {
            SCOPED_TRACE(r.what);
            const double l = rig.Num(r.f, "bbox_left"), rr = rig.Num(r.f, "bbox_right");
            for (double m : r.markerLeft)
                if (l <= m + 15 && rr >= m) r.replay.AddH(r.push);
            ASSERT_EQ(static_cast<float>(rig.Num(r.f, "hspeed")), r.replay.hspeed) << "step " << k << "\n" << trace.Table();
            ASSERT_EQ(rig.Num(r.f, "vspeed"), 0);
            if (k == 1 && r.f == between) { EXPECT_NEAR(rig.Num(r.f, "hspeed"), 0.0648, 1e-6); }
        }
    }
    EXPECT_GT(rig.Num(onRight, "bbox_left"), 64 + 15) << "left the marker\n" << trace.Table();
    EXPECT_NEAR(rig.Num(onRight, "hspeed"), 1, 0.05) << trace.Table();
    EXPECT_LT(rig.Num(slow, "bbox_right"), 160) << "came back out\n" << trace.Table();
    EXPECT_NEAR(rig.Num(slow, "hspeed"), -1, 0.05) << trace.Table();
    EXPECT_GT(rig.Num(fast, "bbox_left"), 175) << "passed through\n" << trace.Table();
    EXPECT_GT(rig.Num(fast, "hspeed"), 0.3) << trace.Table();
    EXPECT_LT(rig.Num(fast, "hspeed"), 1.6) << trace.Table();
    // A fluvrek made after the section's start is never given its flight: it hovers on a marker.
    CInstance* late = enemykit::Spawn(rig, R::obj_fluvrek, 72, 160);
    rig.Create(R::obj_right, 64, 160);
    trace = enemykit::Trace{{late}, {"x", "hspeed"}};
    trace.Step(rig, 10);
    EXPECT_EQ(late->x, 72) << trace.Table();
}

// Circling off the view is still flying (never culled); a circle or a drift that takes the box
// wholly out of the room ends it there, with nothing left behind.
TEST_F(FluvrekTest, OutsideTheRoomItEndsOutsideTheViewItFlies) {
    std::vector<std::string> rows = Blank(60);
    rows[3][40] = '3';   // circle centre 64 above: over the room's top
    rows[2][30] = '1';   // circle within the room, far off the view
    rows[9][57] = '8';   // drifts right out of the room
    rows[11][2] = 'P';
    Build(rows);
    enemykit::PlaceView(rig, 0, 0);
    CInstance* over = At(R::obj_fluvrek, 648, 48);
    CInstance* inside = At(R::obj_fluvrek, 488, 32);
    CInstance* drifter = At(R::obj_fluvrek, 920, 144);
    ASSERT_NE(over, nullptr);
    ASSERT_NE(inside, nullptr);
    ASSERT_NE(drifter, nullptr);
    const enemykit::Ref overRef(over), driftRef(drifter);
    const int mark = enemykit::Mark(rig);
    double lowestBottom = 1e9, rightmostLeft = -1e9;
    int overGone = -1, driftGone = -1;
    for (int k = 1; k <= 402; ++k) {
        enemykit::PlaceView(rig, 0, 0);
        rig.Step();
        if (CInstance* o = Live(overRef)) lowestBottom = std::min(lowestBottom, rig.Num(o, "bbox_bottom"));
        else if (overGone < 0) overGone = k;
        if (CInstance* d = Live(driftRef)) rightmostLeft = std::max(rightmostLeft, rig.Num(d, "bbox_left"));
        else if (driftGone < 0) driftGone = k;
    }
    EXPECT_GT(overGone, 0);
    EXPECT_GE(lowestBottom, -1) << "gone as soon as its box left the room";
    EXPECT_LT(lowestBottom, 16) << "it was near the top when it went";
    EXPECT_GT(driftGone, 0);
    EXPECT_GE(rightmostLeft, 940);
    EXPECT_TRUE(Alive(enemykit::Ref(inside)));
    EXPECT_NEAR(inside->x, 488, 1) << "a whole lap, off the view all the time";
    EXPECT_NEAR(inside->y, 32, 1);
    for (const Made& m : enemykit::Inventory(rig, mark)) ADD_FAILURE() << "left behind: " << m.object;
}

// The hyper fluvrek: off the ground at 1 px a step and never falling; from step 2 it chases on both
// axes at 0.05 a step up to 1.5, against the single-precision replay; the player straight below
// turns it left; with no player only a wall changes its speed (to 1.5 the other way).
TEST_F(FluvrekTest, HyperFloatsAndChasesOnBothAxes) {
    std::vector<std::string> rows = Blank(40);
    rows[11][4] = '6';
    rows[11][20] = 'P';
    Build(rows);
    enemykit::PlaceView(rig, 0, 0);  // all of them in the view: the hyper kind sleeps outside it
    CInstance* lifter = At(R::obj_fluvrek_hyper, 72, 176);
    ASSERT_NE(lifter, nullptr);
    CInstance* chaser = enemykit::Spawn(rig, R::obj_fluvrek_hyper, 100, 48);
    const double px = rig.Num(player, "x"), py = rig.Num(player, "y");
    CInstance* above = enemykit::Spawn(rig, R::obj_fluvrek_hyper, px, 40);
    enemykit::Trace trace{{lifter, chaser, above}, {"x", "y", "hspeed", "vspeed", "gravity", "chargenow", "image_speed"}};
    gamerig::Float32Motion replay;
    for (int k = 1; k <= 40; ++k) {
        const double cx = chaser->x, cy = chaser->y;
        trace.Step(rig);
        SCOPED_TRACE(k);
        if (k >= 2) {
            replay.SetH(std::min(1.5f, static_cast<float>(static_cast<double>(replay.hspeed) + (px > cx ? 0.05 : -0.05))));
            replay.SetV(std::min(1.5f, static_cast<float>(static_cast<double>(replay.vspeed) + (py > cy ? 0.05 : -0.05))));
        }
        ASSERT_EQ(rig.Num(chaser, "chargenow"), k >= 2 ? 1 : 0) << trace.Table();
        ASSERT_EQ(static_cast<float>(rig.Num(chaser, "hspeed")), replay.hspeed) << trace.Table();
        ASSERT_EQ(static_cast<float>(rig.Num(chaser, "vspeed")), replay.vspeed) << trace.Table();
        ASSERT_EQ(rig.Num(chaser, "gravity"), 0) << trace.Table();
        ASSERT_NEAR(rig.Num(chaser, "image_speed"), std::hypot(replay.hspeed, replay.vspeed) / 4, 1e-6) << trace.Table();
        if (k == 2) {
            EXPECT_EQ(static_cast<float>(rig.Num(above, "hspeed")), -0.05f) << "equal x: left\n" << trace.Table();
            EXPECT_EQ(rig.Num(above, "direct"), -1);
            EXPECT_EQ(static_cast<float>(rig.Num(above, "vspeed")), 0.05f) << trace.Table();
        }
        if (k == 1) { EXPECT_EQ(lifter->y, 175) << trace.Table(); }
    }
    EXPECT_EQ(rig.Num(chaser, "hspeed"), 1.5) << trace.Table();
    EXPECT_EQ(rig.Num(chaser, "direct"), 1);

    // No player: the lift-off goes on unchanged, a flier keeps its speed until a wall sends it back
    // at 1.5.
    for (CInstance* p : rig.Instances(R::obj_vorlo)) kit::Call(B::instance_destroy, p, p);
    for (CInstance* i : {lifter, chaser, above}) kit::Call(B::instance_destroy, i, i);
    CInstance* rising = enemykit::Spawn(rig, R::obj_fluvrek_hyper, 72, 176);
    CInstance* flier = enemykit::Spawn(rig, R::obj_fluvrek_hyper, 200, 40, [&](CInstance* i) {
        rig.Set(i, "hspeed", 0.7);
        rig.Set(i, "vspeed", 0.25);
    });
    rig.Create(R::obj_solid, 240, 0)->SetImageYScale(8);  // a wall whose face is at x 240
    trace = enemykit::Trace{{rising, flier}, {"x", "y", "hspeed", "vspeed", "chargenow"}};
    bool rebounded = false;
    for (int k = 1; k <= 60; ++k) {
        const float before = rising->y;
        trace.Step(rig);
        SCOPED_TRACE(k);
        ASSERT_EQ(rising->y, before - 1) << trace.Table();
        ASSERT_EQ(rig.Num(rising, "hspeed"), 0) << trace.Table();
        ASSERT_EQ(static_cast<float>(rig.Num(flier, "vspeed")), 0.25f) << trace.Table();
        const double h = rig.Num(flier, "hspeed");
        if (!rebounded) {
            rebounded = h < 0;
            ASSERT_TRUE(h == -1.5 || static_cast<float>(h) == 0.7f) << trace.Table();
        } else {
            ASSERT_EQ(h, -1.5) << trace.Table();
        }
    }
    EXPECT_TRUE(rebounded) << trace.Table();
    EXPECT_EQ(rig.Num(rising, "chargenow"), 1);
}

}  // namespace

namespace ZK_UNITY_ID {

// A hyper fluvrek drifting down through a gap in the floor, with no player to chase: never falling,
// it keeps its 1 px a step down, and once its box has passed below the room it is gone, leaving
// nothing behind.
TEST_F(FluvrekTest, HyperDriftingBelowTheRoomEnds) {
    std::vector<std::string> rows = Blank(40);
    rows[11][2] = 'P';
    for (int c = 8; c <= 12; ++c) rows[12][static_cast<size_t>(c)] = '.';   // the gap, x 128..207
    Build(rows);
    enemykit::PlaceView(rig, 0, 0);
    for (CInstance* p : rig.Instances(R::obj_vorlo)) kit::Call(B::instance_destroy, p, p);
    CInstance* hyper = enemykit::Spawn(rig, R::obj_fluvrek_hyper, 168, 150, [&](CInstance* i) { rig.Set(i, "vspeed", 1); });
    const enemykit::Ref ref(hyper);
    const double bottom = rig.Num(nullptr, "room_height");
    const int mark = enemykit::Mark(rig);
    enemykit::Trace trace{{hyper}, {"y", "vspeed", "gravity", "bbox_top"}};
    double lastTop = -1;
    int k = 0;
    for (; k < 200 && Alive(ref); ++k) {
        lastTop = rig.Num(hyper, "bbox_top");
        trace.Step(rig);
        if (CInstance* h = Live(ref)) {
            ASSERT_EQ(rig.Num(h, "vspeed"), 1) << trace.Table();
            ASSERT_EQ(rig.Num(h, "gravity"), 0) << trace.Table();
        }
    }
    EXPECT_FALSE(Alive(ref)) << trace.Table();
    EXPECT_LE(lastTop, bottom + 1) << "gone as soon as its box has left the room\n" << trace.Table();
    EXPECT_GT(lastTop + 1, bottom) << "not before\n" << trace.Table();
    for (const Made& m : enemykit::Inventory(rig, mark)) ADD_FAILURE() << "left behind: " << m.object;
}

}  // namespace

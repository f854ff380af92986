// The varnox around a free-standing block the level controller built: the corners it stops at, the
// face it takes after each, the turn's pause and the steps before contact counts again, the lap;
// turning back at a wall and at another varnox; the start's choice of face; the end outside the
// room; and its picture turned to the face while the box stays.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "GroundSection.h"

namespace ZK_UNITY_ID {

const std::map<char, gamerig::Cell> kCells = {{'V', {"VARNOX", "", "", ""}}};

class VarnoxTest : public groundtest::Section {
protected:
    VarnoxTest() : Section(kCells) {}
    // A varnox that has not started yet (its alarm 10 off).
    CInstance* Waiting(double x, double y) {
        return enemykit::Spawn(rig, R::obj_varnox, x, y, [&](CInstance* i) { rig.Set(i, "alarm", -1, 10); });
    }
    // Crawling along a floor.
    CInstance* Crawling(double x, double y, double direct) {
        CInstance* v = Waiting(x, y);
        rig.Set(v, "hspeed", 0.5 * direct);
        rig.Set(v, "direct", direct);
        return v;
    }
};

// Started on top of a 3 x 2 block (x 160 to 207, y 80 to 111) with the player to the right, it goes
// round clockwise (direct 1). At each outer corner it stops where its box has just left the face
// (speed 0, direction kept, the turn picture), takes the next face 7 steps later, counts contact
// again 6 steps after that; a lap is the way between its stops at half a pixel a step and four
// pauses of 7 steps, and the second lap stops where the first did.
TEST_F(VarnoxTest, GoesRoundABlockClockwise) {
    std::vector<std::string> rows = enemykit::Flat(24);
    rows[5].replace(10, 3, "###");
    rows[6].replace(10, 3, "###");
    rows[4][11] = 'V';
    rows[11][20] = 'P';
    Build(rows);
    CInstance* v = One(R::obj_varnox);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->x, 184);
    EXPECT_EQ(v->y, 64);
    enemykit::Trace trace{{v}, {"x", "y", "hspeed", "vspeed", "direction", "dir", "ready", "direct"}};
    trace.Step(rig, 2);
    EXPECT_EQ(rig.Num(v, "hspeed"), 0.5) << trace.Table();
    EXPECT_EQ(rig.Num(v, "direct"), 1);
    EXPECT_EQ(rig.Num(v, "dir"), 0);
    // At each corner its box has just left the face: the edge named is one past the block's.
    struct Corner {
        const char* edge;
        double at, direction;        // where that edge is when it stops, the way it was going
        double hspeed, vspeed, dir;  // the face it takes
    };
    const Corner corners[] = {
        {"bbox_left", 208, 0, 0, 0.5, 3},       // off the top's right end: down the right side
        {"bbox_top", 112, 270, -0.5, 0, 2},     // off the right side's bottom: along the underside
        {"bbox_right", 159, 180, 0, -0.5, 1},   // off the underside's left end: up the left side
        {"bbox_bottom", 79, 90, 0.5, 0, 0},     // over the left side's top: along the top
    };
    int firstStop = -1, step = 2;
    std::vector<std::pair<double, double>> stops;
    for (int lap = 0; lap < 3; ++lap) {
        for (const Corner& c : corners) {
            SCOPED_TRACE(testing::Message() << "lap " << lap << " corner " << c.edge);
            while (rig.Num(v, "ready") == 0 && step < 2000) {
                trace.Step(rig);
                ++step;
            }
            ASSERT_EQ(v->sprite_index, R::spr_varnox_turn) << trace.Table();
            EXPECT_EQ(rig.Num(v, c.edge), c.at) << trace.Table();
            EXPECT_EQ(rig.Num(v, "speed"), 0);
            EXPECT_NEAR(rig.Num(v, "direction"), c.direction, 1e-9);
            stops.emplace_back(v->x, v->y);
            if (lap == 2) {
                EXPECT_EQ(stops.back(), stops[stops.size() - 5]) << "where the lap before stopped";
            }
            if (lap == 1 && &c == &corners[0]) firstStop = step;
            if (lap == 2 && &c == &corners[0]) {
                double way = 0;
                for (size_t k = 4; k < 8; ++k)
                    way += std::abs(stops[k + 1].first - stops[k].first) + std::abs(stops[k + 1].second - stops[k].second);
                EXPECT_EQ(step - firstStop, way / 0.5 + 4 * 7) << "the lap";
                // Round a 48 x 32 block with a 16-px box, each stop half a pixel early (the rounded
                // box leaves the face first).
                EXPECT_EQ(way, 2 * (64 + 48) - 8 * 0.5) << "the way of a lap";
            }
            trace.Step(rig, 6);
            EXPECT_EQ(rig.Num(v, "speed"), 0) << "still turning" << trace.Table();
            trace.Step(rig);
            EXPECT_EQ(v->sprite_index, R::spr_varnox);
            EXPECT_EQ(rig.Num(v, "hspeed"), c.hspeed) << trace.Table();
            EXPECT_EQ(rig.Num(v, "vspeed"), c.vspeed) << trace.Table();
            EXPECT_EQ(rig.Num(v, "dir"), c.dir);
            trace.Step(rig, 5);
            EXPECT_EQ(rig.Num(v, "ready"), 1) << trace.Table();
            trace.Step(rig);
            EXPECT_EQ(rig.Num(v, "ready"), 0) << "contact counts again" << trace.Table();
            step += 13;
            EXPECT_EQ(rig.Num(v, "direct"), 1);
        }
    }
}

// Walking into a wall, or meeting another varnox, it turns back along the same face with direct
// reversed; two that meet both turn, and neither gets into the wall or the other.
TEST_F(VarnoxTest, TurnsBackAtAWallAndAtAnotherVarnox) {
    std::vector<std::string> rows = enemykit::Flat(30);
    rows[11][9] = '#';  // a wall from x 144
    rows[11][26] = 'P';
    Build(rows);
    CInstance* walker = Crawling(120, 176, 1);
    CInstance* a = Crawling(200, 176, 1);
    CInstance* b = Crawling(240, 176, -1);
    enemykit::Trace trace{{walker, a, b}, {"x", "hspeed", "direct", "bbox_right", "bbox_left"}};
    bool wallTurn = false, aTurn = false, bTurn = false;
    for (int k = 0; k < 60; ++k) {
        trace.Step(rig);
        // The 1-px probe half a pixel ahead lets the rounded box touch a pixel in before it turns.
        ASSERT_LE(rig.Num(walker, "bbox_right"), 144) << trace.Table();
        ASSERT_LE(rig.Num(a, "bbox_right"), rig.Num(b, "bbox_left")) << trace.Table();
        wallTurn = wallTurn || rig.Num(walker, "hspeed") < 0;
        aTurn = aTurn || rig.Num(a, "hspeed") < 0;
        bTurn = bTurn || rig.Num(b, "hspeed") > 0;
    }
    EXPECT_TRUE(wallTurn && aTurn && bTurn) << trace.Table();
    EXPECT_EQ(rig.Num(walker, "direct"), -1);
    EXPECT_EQ(rig.Num(a, "direct"), -1);
    EXPECT_EQ(rig.Num(b, "direct"), 1);
}

// The start's choice, each row its alarm 10 performed with solid cells put around it: a floor 4 px
// under its feet before a ceiling, a ceiling before a left wall, a left wall before a right one;
// direct by the player's side (level counts as right).
TEST_F(VarnoxTest, TheStartPrefersFloorCeilingLeftWallRightWall) {
    std::vector<std::string> rows = enemykit::Flat(30);
    rows[11][26] = 'P';
    Build(rows);
    const double X = 200, Y = 64;
    enum { kFloor = 1, kCeiling = 2, kLeft = 4, kRight = 8 };
    struct Row {
        const char* what;
        int around;
        double playerDx;
        double hspeed, vspeed, dir, direct;
    };
    const Row table[] = {
        {"floor", kFloor, 100, 0.5, 0, 0, 1},
        {"floor, player left", kFloor, -100, -0.5, 0, 0, -1},
        {"floor, player level", kFloor, 0, 0.5, 0, 0, 1},
        {"floor and ceiling", kFloor | kCeiling, 100, 0.5, 0, 0, 1},
        {"ceiling", kCeiling, 100, -0.5, 0, 2, 1},
        {"ceiling and left wall", kCeiling | kLeft, 100, -0.5, 0, 2, 1},
        {"left wall", kLeft, 100, 0, 0.5, 3, 1},
        {"left and right walls", kLeft | kRight, 100, 0, 0.5, 3, 1},
        {"right wall", kRight, 100, 0, -0.5, 1, 1},
        {"right wall, player left", kRight, -100, 0, 0.5, 1, -1},
        {"nothing", 0, 100, 0, 0, 0, 1},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.what);
        rig.Set(player, "x", X + row.playerDx);
        std::vector<CInstance*> solids;
        if (row.around & kFloor) solids.push_back(rig.Create(R::obj_solid, X - 8, Y + 20));  // its top 4 px under the feet
        if (row.around & kCeiling) solids.push_back(rig.Create(R::obj_solid, X - 8, Y - 16));
        if (row.around & kLeft) solids.push_back(rig.Create(R::obj_solid, X - 24, Y));
        if (row.around & kRight) solids.push_back(rig.Create(R::obj_solid, X + 8, Y));
        CInstance* v = Waiting(X, Y);
        enemykit::Perform(v, v, 2 /* alarm */, 10);
        EXPECT_EQ(rig.Num(v, "hspeed"), row.hspeed);
        EXPECT_EQ(rig.Num(v, "vspeed"), row.vspeed);
        EXPECT_EQ(rig.Num(v, "dir"), row.dir);
        EXPECT_EQ(rig.Num(v, "direct"), row.direct);
        kit::Call(B::instance_destroy, v, v);
        for (CInstance* s : solids) kit::Call(B::instance_destroy, s, s);
    }
}

// Touching nothing when it starts it turns at once as if it had been going right (an instance starts
// with direction 0) and, with nothing to cling to, traces a 3-px square: each side 6 steps after its
// 7-step pause.
TEST_F(VarnoxTest, FloatingItTracesASmallSquare) {
    std::vector<std::string> rows = enemykit::Flat(30);
    rows[11][26] = 'P';
    Build(rows);
    CInstance* v = Waiting(200, 64);
    enemykit::Perform(v, v, 2 /* alarm */, 10);
    enemykit::Trace trace{{v}, {"x", "y", "hspeed", "vspeed", "direction", "ready"}};
    trace.Step(rig);
    ASSERT_EQ(rig.Num(v, "ready"), 1) << trace.Table();
    EXPECT_EQ(v->sprite_index, R::spr_varnox_turn);
    const double stops[4][2] = {{200, 67}, {197, 67}, {197, 64}, {200, 64}};
    for (const auto& s : stops) {
        trace.Step(rig, 13);
        EXPECT_EQ(rig.Num(v, "ready"), 1) << trace.Table();
        EXPECT_EQ(rig.Num(v, "speed"), 0) << trace.Table();
        EXPECT_EQ(v->x, s[0]) << trace.Table();
        EXPECT_EQ(v->y, s[1]) << trace.Table();
    }
}

// Out of the room it is gone.
TEST_F(VarnoxTest, OutOfTheRoomItIsGone) {
    std::vector<std::string> rows = enemykit::Flat(30);
    rows[11][26] = 'P';
    Build(rows);
    CInstance* v = Crawling(200, 176, 1);
    const enemykit::Ref ref(v);
    rig.Step();
    ASSERT_TRUE(Alive(ref));
    rig.Set(v, "y", rig.Num(v, "room_height") + 40);
    rig.Step();
    EXPECT_FALSE(Alive(ref));
}

// The picture on each face: rotated by 90° a face, placed from the rounded position by the face's
// offsets (y unrounded on a floor), mirrored by direct; the box never turns.
TEST_F(VarnoxTest, DrawnTurnedToItsFaceTheBoxStays) {
    std::vector<std::string> rows = enemykit::Flat(30);
    rows[11][26] = 'P';
    Build(rows);
    rig.LogCalls({"draw_sprite_ext"});
    rig.Step();  // the call log is on from this step
    CInstance* v = Waiting(100.4, 50.6);
    rig.Set(v, "direct", -1);
    const double l = rig.Num(v, "bbox_left"), t = rig.Num(v, "bbox_top"), r = rig.Num(v, "bbox_right"), b = rig.Num(v, "bbox_bottom");
    const char* drawn[4] = {", 100, 50.6, -1, 1, 0,", ", 92, 59, -1, 1, 90,", ", 100, 66, -1, 1, 180,", ", 107, 59, -1, 1, 270,"};
    for (int dir = 0; dir < 4; ++dir) {
        SCOPED_TRACE(dir);
        rig.Set(v, "x", 100.4);
        rig.Set(v, "y", 50.6);
        rig.Set(v, "dir", dir);
        const size_t from = rig.Log().size();
        enemykit::Perform(v, v, 8 /* draw */, 0);
        EXPECT_EQ(Logged(from, "call draw_sprite_ext(" + std::to_string(R::spr_varnox) + ", "), 1u);
        EXPECT_EQ(Logged(from, drawn[dir]), 1u) << rig.Log().back();
        EXPECT_EQ(rig.Num(v, "bbox_left"), l);
        EXPECT_EQ(rig.Num(v, "bbox_top"), t);
        EXPECT_EQ(rig.Num(v, "bbox_right"), r);
        EXPECT_EQ(rig.Num(v, "bbox_bottom"), b);
    }
}

}  // namespace

// The sparks around solid terrain: the start way from the nudge at creation; one lap around a
// free-standing block (clockwise, its box 3 px into the block all round once past the first corner)
// and inside a hollow (counter-clockwise); the square on the spot with nothing near; one-way cells
// seen only above and below; the fast spark's overlap after an inner turn; the end off the room;
// the giant spark's unscaled probes and picture.
#include "Castle.h"

#include <cmath>
#include <tuple>

namespace ZK_UNITY_ID {

using castletest::CastleTest;

// A turn: where the spark was when its step turned it, and the new way.
struct Turn {
    double x, y, dir;
    bool operator==(const Turn& o) const { return x == o.x && y == o.y && dir == o.dir; }
};
std::ostream& operator<<(std::ostream& os, const Turn& t) { return os << "(" << t.x << ", " << t.y << ", " << t.dir << ")"; }

// Steps the rig `n` times and lists the spark's turns.
std::vector<Turn> Turns(gamerig::GameRig& rig, CInstance* s, int n, enemykit::Trace* trace) {
    std::vector<Turn> out;
    for (int k = 0; k < n; ++k) {
        const double x = s->x, y = s->y, dir = rig.Num(s, "direction");
        trace->Step(rig);
        if (rig.Num(s, "direction") != dir) out.push_back({x, y, rig.Num(s, "direction")});
    }
    return out;
}

// Sparks spawned against a floor, a ceiling, a wall on the right, a wall on the left, and a floor
// with a wall on the right: nudged 2 px into contact, off right, left, up, down and right.
TEST_F(CastleTest, SparksStartAlongTheTerrainTheyWereNudgedTo) {
    std::vector<std::string> rows = worldtest::Floor({{1, 'P'}});
    rows[3][6] = '#';
    rows[6][11] = '#';
    rows[6][14] = '#';
    rows[11][18] = '#';
    ASSERT_NE(Build(rows), nullptr);
    struct Case {
        const char* what;
        double x, y, dx, dy, dir;
    } const cases[] = {{"floor", 48, 176, 0, 2, 0},
                       {"ceiling", 96, 64, 0, -2, 180},
                       {"wall right", 160, 96, 2, 0, 90},
                       {"wall left", 240, 96, -2, 0, 270},
                       {"floor and wall right", 272, 176, 2, 2, 0}};
    std::vector<CInstance*> sparks;
    for (const Case& c : cases) sparks.push_back(enemykit::Spawn(rig, R::obj_littlespark, c.x, c.y));
    for (size_t k = 0; k < sparks.size(); ++k) {
        EXPECT_EQ(sparks[k]->x, cases[k].x + cases[k].dx) << cases[k].what;
        EXPECT_EQ(sparks[k]->y, cases[k].y + cases[k].dy) << cases[k].what;
        EXPECT_EQ(rig.Num(sparks[k], "speed"), 0) << "still until alarm 10";
        EXPECT_EQ(rig.Num(sparks[k], "hardness"), 1);
        EXPECT_EQ(rig.Num(sparks[k], "stomp"), 2);
    }
    rig.Step(2);
    for (size_t k = 0; k < sparks.size(); ++k) {
        EXPECT_EQ(rig.Num(sparks[k], "speed"), 1) << cases[k].what;
        EXPECT_EQ(rig.Num(sparks[k], "direction"), cases[k].dir) << cases[k].what;
    }
}

// A little spark on a free-standing block of 3 × 2 cells (x 128 to 175, y 80 to 111): right, down
// the far face, left underneath, up the near face, right again. Each outer turn comes once the
// probe 3 px inside its box's end has passed the block, so from the second corner on its box
// overlaps the block by 3 px; the second lap repeats the first from there on.
TEST_F(CastleTest, ALittleSparkCirclesABlockClockwise) {
    std::vector<std::string> rows = worldtest::Floor({{1, 'P'}});
    castletest::Fill(rows, 8, 5, 3, 2, '#');
    rows[4][9] = 'l';
    ASSERT_NE(Build(rows), nullptr);
    CInstance* s = One(R::obj_littlespark);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->x, 144);
    EXPECT_EQ(s->y, 66) << "nudged onto the block";
    enemykit::Trace trace{{s}, {"x", "y", "direction", "ready"}};
    const std::vector<Turn> turns = Turns(rig, s, 400, &trace);
    const std::vector<Turn> lap = {{171, 66, 270}, {171, 107, 180}, {117, 107, 90}, {117, 69, 0},
                                   {171, 69, 270}, {171, 107, 180}, {117, 107, 90}, {117, 69, 0}};
    ASSERT_GE(turns.size(), lap.size()) << trace.Table();
    EXPECT_EQ(std::vector<Turn>(turns.begin(), turns.begin() + 8), lap) << trace.Table();
}

// Inside a hollow (walls around 4 × 4 free cells) on the floor: right, up at the wall, left along
// the ceiling, down, right again: counter-clockwise, and every lap the same.
TEST_F(CastleTest, InsideAHollowItRunsCounterClockwise) {
    std::vector<std::string> rows = worldtest::Floor({{20, 'P'}});
    castletest::Fill(rows, 2, 2, 6, 6, '#');
    castletest::Fill(rows, 3, 3, 4, 4, '.');
    rows[6][4] = 'l';
    ASSERT_NE(Build(rows), nullptr);
    CInstance* s = One(R::obj_littlespark);
    ASSERT_NE(s, nullptr);
    enemykit::Trace trace{{s}, {"x", "y", "direction", "ready"}};
    const std::vector<Turn> turns = Turns(rig, s, 500, &trace);
    ASSERT_GE(turns.size(), 8u) << trace.Table();
    const double ways[] = {90, 180, 270, 0};
    for (size_t k = 0; k < 8; ++k) EXPECT_EQ(turns[k].dir, ways[k % 4]) << k << trace.Table();
    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(turns[k], turns[k + 4]) << "the same lap again";
    for (const Turn& t : turns) {
        EXPECT_GE(t.x, 48 - 2);
        EXPECT_LE(t.x + 15, 112 + 2);
        EXPECT_GE(t.y, 48 - 2);
        EXPECT_LE(t.y + 15, 112 + 2);
    }
}

// With nothing near, a spark keeps direction 0, turns right at every test and runs a square on the
// spot, clockwise, a turn every 4 steps: sides of 4 px, 12 px for the fast spark.
TEST_F(CastleTest, WithNothingNearASparkRunsASquareOnTheSpot) {
    ASSERT_NE(Build(worldtest::Floor({{1, 'P'}})), nullptr);
    for (const auto& [object, side] : {std::pair{R::obj_littlespark, 4.0}, std::pair{R::obj_fastspark, 12.0}}) {
        SCOPED_TRACE(side);
        CInstance* s = enemykit::Spawn(rig, object, 160, 64);
        EXPECT_EQ(s->x, 160);
        EXPECT_EQ(s->y, 64);
        enemykit::Trace trace{{s}, {"x", "y", "direction", "speed"}};
        trace.Step(rig, 9);
        const std::vector<Turn> turns = Turns(rig, s, 32, &trace);
        ASSERT_EQ(turns.size(), 8u) << trace.Table();
        const double ways[] = {270, 180, 90, 0};
        size_t first = 0;
        while (turns[first].dir != 270) ++first;
        double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
        for (size_t k = 0; k < 4; ++k) {
            const Turn& t = turns[first + k];
            EXPECT_EQ(t.dir, ways[k]) << trace.Table();
            minX = std::min(minX, t.x), maxX = std::max(maxX, t.x);
            minY = std::min(minY, t.y), maxY = std::max(maxY, t.y);
        }
        EXPECT_EQ(maxX - minX, side) << trace.Table();
        EXPECT_EQ(maxY - minY, side) << trace.Table();
        Remove(enemykit::Ref(s));
    }
}

// Along a floor: a one-way cell in the way is no wall (the spark runs through it), a solid cell is
// (the spark turns up with its box's last column beside the wall's first). The fast spark, 3 px a
// step, may end up to 2 px into the wall it turned at, and climbs it in that overlap.
TEST_F(CastleTest, OneWayCellsAreNoWallsAndTheFastSparkOverlapsAtMostTwo) {
    std::vector<std::string> rows = worldtest::Floor({{1, 'P'}});
    rows[11][7] = '=';    // one-way, in the little spark's way
    rows[11][11] = '#';   // the little spark's wall
    castletest::Fill(rows, 18, 10, 1, 2, '#');  // the fast spark's wall, x 288
    ASSERT_NE(Build(rows), nullptr);
    enemykit::PlaceView(rig, 0, 0);
    CInstance* little = enemykit::Spawn(rig, R::obj_littlespark, 64, 176);
    CInstance* fast = enemykit::Spawn(rig, R::obj_fastspark, 240, 176);  // 3 px steps that end 2 px into the wall
    enemykit::Trace trace{{little, fast}, {"x", "y", "direction", "bbox_right"}};
    double littleTurnRight = -1, fastMost = -99;
    bool fastClimbed = false, fastOver = false;
    for (int k = 0; k < 140; ++k) {
        const double dir = rig.Num(little, "direction"), right = rig.Num(little, "bbox_right");
        const double fastDir = rig.Num(fast, "direction");
        trace.Step(rig);
        if (littleTurnRight < 0) {
            if (dir == 0 && rig.Num(little, "direction") == 90) {
                littleTurnRight = right;
            } else {
                ASSERT_EQ(rig.Num(little, "direction"), 0) << "through the one-way cell" << trace.Table();
            }
        }
        // Up to the wall and up it, until it passes the wall's top.
        fastOver = fastOver || (fastDir == 90 && rig.Num(fast, "direction") != 90);
        if (fastOver) continue;
        fastClimbed = fastClimbed || rig.Num(fast, "direction") == 90;
        fastMost = std::max(fastMost, rig.Num(fast, "bbox_right") - 287);
    }
    EXPECT_EQ(littleTurnRight, 175) << "beside the wall" << trace.Table();
    EXPECT_TRUE(fastClimbed) << trace.Table();
    EXPECT_EQ(fastMost, 2) << trace.Table();
}

// A spark running right along a ledge that goes on past the room's right edge ends once its box is
// wholly outside the room.
TEST_F(CastleTest, ASparkRunningOffTheRoomEnds) {
    std::vector<std::string> rows = worldtest::Floor({{1, 'P'}});
    castletest::Fill(rows, 20, 10, 4, 1, '#');
    ASSERT_NE(Build(rows), nullptr);
    for (double x : {384, 400, 416, 432}) rig.Create(R::obj_solid, x, 160);
    enemykit::PlaceView(rig, 64, 0);
    CInstance* s = enemykit::Spawn(rig, R::obj_littlespark, 336, 144);
    const enemykit::Ref ref(s);
    double last = 0;
    for (int k = 0; k < 80 && Alive(ref); ++k) {
        last = s->x;
        rig.Step();
    }
    EXPECT_FALSE(Alive(ref));
    EXPECT_EQ(last + 1 + 2, 385) << "its box's left edge just past the room";
}

// The giant spark runs along the floor with its 24-px box just on it, turns up with its box's last
// column beside the wall (the probes are the little one's pixels), and is drawn at its own size.
TEST_F(CastleTest, TheGiantSparkProbesAndDrawsUnscaled) {
    std::vector<std::string> rows = worldtest::Floor({{1, 'P'}});
    castletest::Fill(rows, 12, 9, 1, 3, '#');  // a wall at x 192
    rows[10][4] = 'B';
    ASSERT_NE(Build(rows), nullptr);
    CInstance* g = One(R::obj_giantspark);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(rig.Num(g, "bbox_bottom"), 191) << "nudged 4 px onto the floor";
    EXPECT_EQ(rig.Num(g, "bbox_right") - rig.Num(g, "bbox_left"), 23);
    enemykit::Trace trace{{g}, {"x", "y", "direction", "bbox_right"}};
    double turnedAt = -1;
    for (int k = 0; k < 200 && turnedAt < 0; ++k) {
        const double right = rig.Num(g, "bbox_right");
        trace.Step(rig);
        if (rig.Num(g, "direction") == 90) turnedAt = right;
    }
    EXPECT_EQ(turnedAt, 191) << trace.Table();
    trace.Step(rig, 8);
    EXPECT_EQ(rig.Num(g, "bbox_right"), 191) << "up the wall in contact" << trace.Table();

    rig.LogCalls({"draw_sprite", "draw_sprite_ext"});
    rig.Step();  // the call log is on from this step
    rig.Set(g, "image_index", 1);
    const size_t from = rig.Log().size();
    enemykit::Perform(g, g, 8 /* draw */, 0);
    EXPECT_TRUE(Calls(from, "draw_sprite_ext").empty());
    EXPECT_EQ(Calls(from, "draw_sprite"), (std::vector<std::vector<double>>{{R::spr_giantspark, 1, g->x, g->y}}));
}

}  // namespace

// The wall triangles in a built section: the slope each piece puts in its cell, the launch table of
// the two floor pieces (run up a wall, run down off a ledge) and the conditions on the player, and a
// played run into a corner that launches one runner only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EnemyKit.h"

namespace ZK_UNITY_ID {

const std::map<char, gamerig::Cell> kCells = {{'A', {"RIGHT WALL TRIANGLE", "", "", ""}},
                                               {'a', {"LEFT WALL TRIANGLE", "", "", ""}},
                                               {'C', {"INVERTED RIGHT WALL TRIANGLE", "", "", ""}},
                                               {'c', {"INVERTED LEFT WALL TRIANGLE", "", "", ""}}};

// 24 × 13 cells: corners at the foot of walls (right piece at column 4 before the wall at 5, left
// piece at 8 after the wall at 7), a right piece with no wall (11), a ledge on row 9 from column 16 to
// 20 carrying a right piece at its left end and a left piece at its right end, a right piece in the
// air, and the ceiling pieces.
std::vector<std::string> Corners() {
    std::vector<std::string> rows = enemykit::Flat();
    for (int r = 3; r <= 11; ++r) rows[r][5] = rows[r][7] = '#';
    rows[11][4] = 'A';
    rows[11][8] = 'a';
    rows[11][11] = 'A';
    for (int c = 16; c <= 20; ++c) rows[9][c] = '#';
    rows[8][16] = 'A';
    rows[8][20] = 'a';
    rows[5][12] = 'A';
    rows[1][2] = 'C';
    rows[1][10] = 'c';
    rows[11][13] = 'P';
    return rows;
}

using WallTriangle = enemykit::SectionTest;

constexpr int kRun = 17, kRight = 39;

CInstance* At(gamerig::GameRig& rig, int object, double x, double y) {
    for (CInstance* i : rig.Instances(object))
        if (i->x == x && i->y == y) return i;
    return nullptr;
}

// Every piece has made its slope at its own corner, and the pieces are culled with the view while
// their slopes stay.
TEST_F(WallTriangle, EachPieceMakesItsSlope) {
    std::vector<std::string> rows = Corners();
    rows.resize(13);
    for (std::string& r : rows) r += std::string(40, '.');
    rows[12] = std::string(rows[12].size(), '#');
    ASSERT_NE(Build(rows, kCells), nullptr);
    struct Row {
        int piece, slope;
        double x, y;
    };
    const Row table[] = {{R::obj_walltriangle_r, R::obj_slope_sr, 64, 176},
                         {R::obj_walltriangle_l, R::obj_slope_sl, 128, 176},
                         {R::obj_walltriangle_ir, R::obj_islope_sr, 32, 16},
                         {R::obj_walltriangle_il, R::obj_islope_sl, 160, 16}};
    for (const Row& r : table) {
        SCOPED_TRACE(r.x);
        EXPECT_NE(At(rig, r.piece, r.x, r.y), nullptr);
        EXPECT_NE(At(rig, r.slope, r.x, r.y), nullptr);
    }
    EXPECT_EQ(rig.Instances(R::obj_slope_sr).size(), 4u);
    EXPECT_EQ(rig.Instances(R::obj_slope_sl).size(), 2u);
    enemykit::PlaceView(rig, 600, 0);
    rig.Step();
    for (const Row& r : table) {
        SCOPED_TRACE(r.x);
        EXPECT_EQ(At(rig, r.piece, r.x, r.y), nullptr) << "culled";
        EXPECT_NE(At(rig, r.slope, r.x, r.y), nullptr) << "the slope lives on";
    }
}

// The floor pieces' collision with the player, performed directly on a prepared player: the launch
// table, strict at 2.9, the player's conditions (on the ground and moving, nothing in hand, not
// ducking, swimming or taken over; a non-number ends it), the wall point, and the run down's ground
// below and free diagonal (a top-solid there counts as ground).
TEST_F(WallTriangle, LaunchTable) {
    ASSERT_NE(Build(Corners(), kCells), nullptr);
    ASSERT_NE(player, nullptr);
    struct Row {
        const char* what;
        int piece;
        double x, y;  // the piece
        double hspeed;
        const char* variable;  // set to `value` before the touch (null: none)
        kit::Value value;
        bool launches;
        double rx, ry, direct, direction;
        bool topSolidDiagonal = false;
    };
    const Row table[] = {
        {"right, run up at 2.9", R::obj_walltriangle_r, 64, 176, 2.9, nullptr, 0, false, 0, 0, 0, 0},
        {"right, run up at 3", R::obj_walltriangle_r, 64, 176, 3, nullptr, 0, true, 64, 144, 1, 90},
        {"right, standing state", R::obj_walltriangle_r, 64, 176, 3, "state", 0, false, 0, 0, 0, 0},
        {"right, in the air", R::obj_walltriangle_r, 64, 176, 3, "state", 2, false, 0, 0, 0, 0},
        {"right, holding", R::obj_walltriangle_r, 64, 176, 3, "holding", 1, false, 0, 0, 0, 0},
        {"right, ducking", R::obj_walltriangle_r, 64, 176, 3, "isduck", 1, false, 0, 0, 0, 0},
        {"right, swimming", R::obj_walltriangle_r, 64, 176, 3, "isswim", 1, false, 0, 0, 0, 0},
        {"right, taken over", R::obj_walltriangle_r, 64, 176, 3, "disablecontrols", 1, false, 0, 0, 0, 0},
        {"right, state not a number", R::obj_walltriangle_r, 64, 176, 3, "state", kit::Value("1"), false, 0, 0, 0, 0},
        {"right, running away from the wall", R::obj_walltriangle_r, 64, 176, -3, nullptr, 0, false, 0, 0, 0, 0},
        {"right, no wall", R::obj_walltriangle_r, 176, 176, 3, nullptr, 0, false, 0, 0, 0, 0},
        {"left, run up at -2.9", R::obj_walltriangle_l, 128, 176, -2.9, nullptr, 0, false, 0, 0, 0, 0},
        {"left, run up at -3", R::obj_walltriangle_l, 128, 176, -3, nullptr, 0, true, 144, 144, -1, 90},
        {"right, run down at -2.9", R::obj_walltriangle_r, 256, 128, -2.9, nullptr, 0, false, 0, 0, 0, 0},
        {"right, run down at -3", R::obj_walltriangle_r, 256, 128, -3, nullptr, 0, true, 240, 144, -1, 270},
        {"right, run down onto a top-solid", R::obj_walltriangle_r, 256, 128, -3, nullptr, 0, false, 0, 0, 0, 0, true},
        {"left, run down at 3", R::obj_walltriangle_l, 320, 128, 3, nullptr, 0, true, 352, 144, 1, 270},
        {"left, run down onto a top-solid", R::obj_walltriangle_l, 320, 128, 3, nullptr, 0, false, 0, 0, 0, 0, true},
        {"left, run down onto the floor", R::obj_walltriangle_l, 128, 176, 3, nullptr, 0, false, 0, 0, 0, 0},
        {"right, run down with no ground below", R::obj_walltriangle_r, 192, 80, -3, nullptr, 0, false, 0, 0, 0, 0},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.what);
        CInstance* piece = At(rig, r.piece, r.x, r.y);
        ASSERT_NE(piece, nullptr);
        // On the piece's cell, on the ground, moving, free.
        rig.Set(player, "x", r.x + 8);
        rig.Set(player, "y", r.y - 16);
        rig.Set(player, "visible", 1);
        for (const char* v : {"holding", "isduck", "isswim", "disablecontrols"}) rig.Set(player, v, 0);
        rig.Set(player, "state", 1);
        rig.Set(player, "hspeed", r.hspeed);
        if (r.variable) rig.Set(player, r.variable, r.value);
        CInstance* topSolid = nullptr;
        // Its five-row band over the diagonal point (y + 24).
        if (r.topSolidDiagonal) topSolid = rig.Create(R::obj_solidtop, r.x + (r.piece == R::obj_walltriangle_r ? -16 : 16), r.y + 22);
        const int mark = enemykit::Mark(rig);
        enemykit::PerformCollision(piece, player);
        const std::vector<enemykit::Made> made = enemykit::Inventory(rig, mark);
        if (topSolid) kit::Destroy(topSolid, topSolid);
        if (!r.launches) {
            EXPECT_TRUE(made.empty()) << made.size() << " made, first " << (made.empty() ? "" : made[0].object);
            continue;
        }
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0].object, "obj_wallrunner");
        EXPECT_EQ(made[0].x, r.rx);
        EXPECT_EQ(made[0].y, r.ry);
        EXPECT_EQ(rig.Num(made[0].instance, "direct"), r.direct);
        EXPECT_EQ(rig.Num(made[0].instance, "direction"), r.direction);
        // The runner took over the player.
        EXPECT_EQ(rig.Num(player, "visible"), 0);
        EXPECT_EQ(rig.Num(player, "disablecontrols"), 1);
        kit::Destroy(made[0].instance, made[0].instance);
    }
}

// Played: a player running right (the run key held) at 3 px a step into the corner at the foot of the wall becomes the
// runner at the corner's place; it is launched once, its controls being off from then on.
TEST_F(WallTriangle, RunIntoTheCornerLaunchesOneRunner) {
    stillPlayer = false;
    ASSERT_NE(Build(Corners(), kCells), nullptr);
    ASSERT_NE(player, nullptr);
    rig.Set(player, "x", 40);
    rig.Set(player, "y", 160);
    rig.Set(player, "hspeed", 3);
    rig.Press(kRun);
    rig.Press(kRight);
    enemykit::Trace trace{{player}, {"x", "y", "hspeed", "state", "disablecontrols"}};
    int launched = -1;
    for (int k = 0; k < 30 && launched < 0; ++k) {
        trace.Step(rig);
        if (!rig.Instances(R::obj_wallrunner).empty()) launched = k;
    }
    rig.Release(kRight);
    rig.Release(kRun);
    ASSERT_GE(launched, 0) << trace.Table();
    CInstance* runner = rig.Instances(R::obj_wallrunner).at(0);
    EXPECT_EQ(rig.Num(runner, "xstart"), 64);
    EXPECT_EQ(rig.Num(runner, "ystart"), 144);
    EXPECT_EQ(rig.Num(runner, "direct"), 1);
    EXPECT_EQ(rig.Num(player, "disablecontrols"), 1);
    EXPECT_EQ(rig.Num(player, "visible"), 0);
    trace.Step(rig, 10);
    EXPECT_EQ(rig.Instances(R::obj_wallrunner).size(), 1u) << trace.Table();
}

}  // namespace

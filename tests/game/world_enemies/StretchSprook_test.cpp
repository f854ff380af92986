// The stretch ghost and the murvo in sections the level controller builds: the stretch ghost's box
// below its y, its turn as soon as the floor 6 px ahead of its box ends (on a wide ledge, a ledge of
// its own width, and in a fall), and the murvo's bob against the single-precision replay, its drift
// toward the player's side chosen once, through walls and out of the room, and its facing with and
// without a player.
#include <algorithm>
#include <cmath>
#include <map>

#include "WorldEnemies.h"

namespace ZK_UNITY_ID {

using enemykit::Ref;

// 'x' STRETCH SPROOK, 'u' MURVO.
std::map<char, gamerig::Cell> Cells() {
    std::map<char, gamerig::Cell> cells = worldtest::Cells();
    cells['x'] = {"STRETCH SPROOK", "", "", ""};
    cells['u'] = {"MURVO", "", "", ""};
    return cells;
}

class StretchTest : public worldtest::WorldTest {
protected:
    CInstance* BuildGhosts(const std::vector<std::string>& rows) { return SectionTest::Build(rows, Cells()); }
    CInstance* At(int object, double x, double y) const {
        for (CInstance* i : rig.Instances(object))
            if (i->x == x && i->y == y) return i;
        return nullptr;
    }
};

// Three ghosts side by side, walking to the player on the right: on a 48-px ledge it turns at each
// end as soon as the probe 6 px beyond its box's front edge misses the ledge, so its box stays 5 px
// inside each end; on a 16-px ledge it turns every step and stays on the spot; dropped from 30 px
// above the floor it turns in every step in which the probe (down to 15 px under its feet) cannot
// reach the floor, and walks on once it has landed. The box is (x - 8, y + 5) to (x + 7, y + 15).
TEST_F(StretchTest, StretchGhostTurnsWhereTheFloorAheadEnds) {
    std::vector<std::string> rows = enemykit::Flat(40);
    rows[8][4] = rows[8][5] = rows[8][6] = '#';  // the wide ledge, x 64 to 111, top 128
    rows[7][5] = 'x';
    rows[8][14] = '#';                            // the narrow ledge, x 224 to 239
    rows[7][14] = 'x';
    rows[11][36] = 'P';
    ASSERT_NE(BuildGhosts(rows), nullptr);
    enemykit::PlaceView(rig, 0, 0);
    CInstance* wide = At(R::obj_stretchsprook, 88, 112);
    CInstance* narrow = At(R::obj_stretchsprook, 232, 112);
    ASSERT_NE(wide, nullptr);
    ASSERT_NE(narrow, nullptr);
    for (CInstance* g : {wide, narrow}) {
        EXPECT_EQ(rig.Num(g, "bbox_left"), g->x - 8);
        EXPECT_EQ(rig.Num(g, "bbox_right"), g->x + 7);
        EXPECT_EQ(rig.Num(g, "bbox_top"), g->y + 5);
        EXPECT_EQ(rig.Num(g, "bbox_bottom"), g->y + 15);
        EXPECT_EQ(rig.Num(g, "stomp"), 2);
        EXPECT_EQ(rig.Num(g, "hardness"), 1);
        EXPECT_FLOAT_EQ(rig.Num(g, "image_speed"), 0.15);
    }
    // The drop: 30 px of air under its box, already walking right.
    CInstance* falling = enemykit::Spawn(rig, R::obj_stretchsprook, 328, 192 - 30 - 16, [&](CInstance* i) {
        rig.Set(i, "alarm", -1, 10);
        rig.Set(i, "hspeed", 0.5);
    });
    ASSERT_EQ(rig.Num(falling, "bbox_bottom"), 161);
    enemykit::Trace trace{{wide, narrow, falling}, {"x", "y", "hspeed", "gravity", "bbox_left", "bbox_right", "bbox_bottom"}};

    double wideLeft = wide->x - 8, wideRight = wide->x + 7;
    int wideTurns = 0, fallTurns = 0;
    const double narrowX = narrow->x;
    bool landed = false;
    for (int step = 1; step <= 240; ++step) {
        const double wh = rig.Num(wide, "hspeed"), nh = rig.Num(narrow, "hspeed"), fh = rig.Num(falling, "hspeed");
        const double fallBottom = rig.Num(falling, "bbox_bottom");
        trace.Step(rig);
        ASSERT_EQ(wide->y, 112) << "never off its ledge\n" << trace.Table();
        ASSERT_EQ(narrow->y, 112) << trace.Table();
        wideLeft = std::min(wideLeft, rig.Num(wide, "bbox_left"));
        wideRight = std::max(wideRight, rig.Num(wide, "bbox_right"));
        if (wh != 0 && rig.Num(wide, "hspeed") == -wh) ++wideTurns;
        if (step > 2) {
            ASSERT_EQ(rig.Num(narrow, "hspeed"), -nh) << "turns every step\n" << trace.Table();
            ASSERT_LE(std::fabs(narrow->x - narrowX), 0.5) << trace.Table();
        }
        // Turned exactly when the probe from its bottom could not reach the floor's top at 192.
        const bool turned = rig.Num(falling, "hspeed") == -fh;
        ASSERT_EQ(turned, fallBottom + 15 < 192) << "step " << step << "\n" << trace.Table();
        if (turned) ++fallTurns;
        if (!landed && rig.Num(falling, "gravity") == 0 && rig.Num(falling, "bbox_bottom") == 191) landed = true;
    }
    EXPECT_EQ(wideRight, 111 - 5) << trace.Table();
    EXPECT_EQ(wideLeft, 64 + 5) << trace.Table();
    EXPECT_GE(wideTurns, 4);
    EXPECT_GE(fallTurns, 10);
    EXPECT_TRUE(landed);
}

// Murvos on one row, the player right of the first, left of the second and on the third's x. They
// bob from step 1 exactly as the single-precision replay (5.5 px above to 21.5 px below their start
// row, a swing every 74 steps); the drift starts in step 2 toward the player's side (a player on the
// same x: right), facing it, and never changes, not when the player moves across them nor in a
// wall they pass through.
TEST_F(StretchTest, MurvoBobsAndDriftsTowardThePlayerOnce) {
    std::vector<std::string> rows = enemykit::Flat(40);
    rows[4][3] = rows[4][21] = rows[4][12] = 'u';
    for (int r = 3; r <= 6; ++r) rows[static_cast<size_t>(r)][7] = '#';  // a wall at x 112 to 127
    rows[11][14] = 'P';
    ASSERT_NE(BuildGhosts(rows), nullptr);
    ASSERT_NE(player, nullptr);
    enemykit::PlaceView(rig, 0, 0);
    CInstance* left = At(R::obj_murvo, 56, 64);
    CInstance* right = At(R::obj_murvo, 344, 64);
    CInstance* same = At(R::obj_murvo, 200, 64);
    ASSERT_TRUE(left && right && same);
    rig.Set(same, "x", player->x);
    rig.Set(same, "xstart", player->x);
    const double starts[] = {left->x, right->x, same->x};
    const double drift[] = {0.5, -0.5, 0.5};
    const int go = enemykit::AlarmStep(0, 2, enemykit::Armed::Later);
    ASSERT_EQ(go, 2);

    gamerig::Float32Motion bob;
    bob.y = 64;
    bob.SetV(1);
    std::vector<float> ys;
    const int base = rig.StepNumber();
    enemykit::Trace trace{{left, right, same}, {"x", "y", "hspeed", "vspeed", "direct"}};
    bool inWall = false;
    for (int step = 1; step <= 300; ++step) {
        if (kit::Gt(bob.y, 64 + 16)) bob.AddV(-0.1);
        else if (kit::Lt(bob.y, 64)) bob.AddV(0.1);
        bob.Move();
        if (step == 150) rig.Set(player, "x", 20);  // the player moves across all of them
        trace.Step(rig);
        ASSERT_EQ(rig.StepNumber() - base, step);
        CInstance* m[] = {left, right, same};
        for (size_t k = 0; k < 3; ++k) {
            ASSERT_EQ(static_cast<float>(m[k]->y), bob.y) << "step " << step << "\n" << trace.Table();
            const double h = step < go ? 0 : drift[k];
            ASSERT_EQ(rig.Num(m[k], "hspeed"), h) << "step " << step << "\n" << trace.Table();
            ASSERT_EQ(m[k]->x, starts[k] + h * std::max(0, step - go + 1)) << trace.Table();
            ASSERT_EQ(rig.Num(m[k], "direct"), step < go ? -1 : drift[k] * 2) << trace.Table();
        }
        inWall |= kit::Cond(kit::Call(B::place_meeting, left, left, left->x, left->y, R::obj_solid));
        ys.push_back(bob.y);
    }
    EXPECT_TRUE(inWall) << "drifted through the wall";
    const auto [lo, hi] = std::minmax_element(ys.begin(), ys.end());
    EXPECT_NEAR(*lo, 64 - 5.5, 0.01);
    EXPECT_NEAR(*hi, 64 + 21.5, 0.01);
    // The lowest points come 74 steps apart.
    std::vector<size_t> bottoms;
    for (size_t k = 1; k + 1 < ys.size(); ++k)
        if (ys[k] > ys[k - 1] && ys[k] >= ys[k + 1]) bottoms.push_back(k);
    ASSERT_GE(bottoms.size(), 3u);
    for (size_t k = 1; k < bottoms.size(); ++k) EXPECT_EQ(bottoms[k] - bottoms[k - 1], 74u);
}

// Without a player when its drift starts, a murvo drifts left and faces left; leaving the room it
// is destroyed (the view kept over it, so it is never put to sleep).
TEST_F(StretchTest, MurvoWithoutAPlayerDriftsLeftAndEndsOutsideTheRoom) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[11][20] = 'P';
    ASSERT_NE(BuildGhosts(rows), nullptr);
    enemykit::PlaceView(rig, 0, 0);
    NoPlayer();
    CInstance* murvo = enemykit::Spawn(rig, R::obj_murvo, 20, 64);
    const Ref ref(murvo);
    rig.Step(2);
    EXPECT_EQ(rig.Num(murvo, "hspeed"), -0.5);
    EXPECT_EQ(rig.Num(murvo, "direct"), -1);
    // Gone in the step its box (x - 8 to x + 7) leaves the room's left edge, not before.
    int gone = -1;
    for (int step = 3; step <= 80 && gone < 0; ++step) {
        const double right = rig.Num(murvo, "bbox_right");
        rig.Step();
        if (Alive(ref)) {
            ASSERT_GE(rig.Num(murvo, "bbox_right"), 0);
        } else {
            gone = step;
            EXPECT_LE(right, 0) << "its box at the edge the step before";
        }
    }
    EXPECT_GT(gone, 50);
}

}  // namespace

// The skull rafts on lava: a row starting as one when the player reaches it, sailing and closing up
// behind its front raft at a wall, a separate row staying put; floating up to the surface and falling
// where there is no lava; a row broken by a raft that fell out of the room, and a row longer than
// the runner's event nesting.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "StagePieces.h"

namespace ZK_UNITY_ID {

const std::map<char, gamerig::Cell> kCells = {{'R', {"SKULL RAFT", "", "", ""}}};

class SkullRaft : public enemykit::SectionTest {
protected:
    // The rafts left to right (by their cells), the player on the floor at column 1.
    std::vector<CInstance*> Section(std::vector<std::string> rows) {
        rows[11][1] = 'P';
        if (!Build(rows, kCells) || !player) return {};
        enemykit::PlaceView(rig, 0, 0);
        std::vector<CInstance*> all = rig.Instances(R::obj_skullraft);
        std::sort(all.begin(), all.end(), [](CInstance* a, CInstance* b) { return a->x < b->x; });
        return all;
    }
    // A lava pool on row 11 from column `from` to `to`, the floor under it, and rafts on row 10.
    static std::vector<std::string> Pool(int width, size_t from, size_t to) {
        std::vector<std::string> rows = enemykit::Flat(width);
        for (size_t c = from; c <= to; ++c) rows[11][c] = 'L';
        return rows;
    }
    void StandOn(CInstance* raft) { pieces::PlaceAt(rig, player, rig.Num(raft, "x") + 8, rig.Num(raft, "bbox_top") - 32); }
};

// Three rafts side by side start together in the step the player reaches them (the leftmost one),
// sail at 1 px a step with the rider, and stop closed up a cell apart behind the front raft, which
// stands at the wall's x - 16. Two rafts beyond a gap are a row of their own and stay.
TEST_F(SkullRaft, ARowStartsAsOneSailsAndClosesUpAtAWall) {
    std::vector<std::string> rows = Pool(40, 4, 35);
    rows[10][6] = rows[10][7] = rows[10][8] = 'R';
    rows[10][32] = rows[10][33] = 'R';
    rows[6][30] = '#';
    rows[10][30] = rows[9][30] = rows[8][30] = rows[7][30] = '#';
    const std::vector<CInstance*> rafts = Section(rows);
    ASSERT_EQ(rafts.size(), 5u);
    for (CInstance* r : rafts) EXPECT_EQ(rig.Num(r, "y"), 164);
    EXPECT_EQ(rig.Num(rafts[2], "length"), 32);
    EXPECT_EQ(rig.Num(rafts[4], "length"), 16);
    EXPECT_EQ(rig.Num(rafts[0], "length"), 0);
    rig.Step();
    for (CInstance* r : rafts) ASSERT_EQ(rig.Num(r, "y"), 164) << "afloat with the lava in its lowest four rows";

    StandOn(rafts[0]);
    enemykit::Trace trace{{rafts[0], rafts[1], rafts[2], rafts[3], player}, {"x", "hspeed"}};
    trace.Step(rig);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(rig.Num(rafts[k], "hspeed"), 1) << trace.Table();
        EXPECT_EQ(rig.Num(rafts[k], "ready"), 1) << trace.Table();
    }
    for (int r = 0; r < 3; ++r) ASSERT_EQ(rig.Num(rafts[r], "x"), 97 + 16 * r) << "moved in the start step\n" << trace.Table();
    const double px = rig.Num(player, "x");
    for (int k = 1; k <= 100; ++k) {
        trace.Step(rig);
        for (int r = 0; r < 3; ++r) ASSERT_EQ(rig.Num(rafts[r], "x"), 97 + 16 * r + k) << trace.Table();
        ASSERT_EQ(rig.Num(player, "x"), px + k) << "carried\n" << trace.Table();
    }
    // Off the row before it leaves the view (which holds the player back).
    pieces::PlaceAt(rig, player, 24, 160);
    EXPECT_EQ(rig.Num(rafts[3], "hspeed"), 0);
    EXPECT_EQ(rig.Num(rafts[3], "ready"), 0);
    // Wall at 480; the front's right edge reaches it at x 465.
    trace.Step(rig, 300);
    EXPECT_EQ(rig.Num(rafts[2], "x"), 480 - 16) << trace.Table();
    EXPECT_EQ(rig.Num(rafts[1], "x"), 480 - 32) << trace.Table();
    EXPECT_EQ(rig.Num(rafts[0], "x"), 480 - 48) << trace.Table();
    for (int r = 0; r < 3; ++r) EXPECT_EQ(rig.Num(rafts[r], "hspeed"), 0) << trace.Table();
    // Never again, even stood on.
    enemykit::PlaceView(rig, 300, 0);
    StandOn(rafts[1]);
    trace.Step(rig, 10);
    EXPECT_EQ(rig.Num(rafts[2], "x"), 464) << trace.Table();
}

// Away from lava a raft falls with gravity 0.25, capped in its step at 4 (the motion adds one more
// step of gravity), and is gone once out of the room; a raft sunk in lava rises at once until only its
// lowest four rows touch it.
TEST_F(SkullRaft, FallsWithoutLavaAndFloatsUpInIt) {
    std::vector<std::string> rows = Pool(24, 14, 20);
    rows[0][6] = 'R';
    rows[10][16] = 'R';
    for (size_t c = 4; c <= 8; ++c) rows[12][c] = ' ';
    const std::vector<CInstance*> rafts = Section(rows);
    ASSERT_EQ(rafts.size(), 2u);
    enemykit::Ref falling = rafts[0];
    CInstance* sunk = rafts[1];
    rig.Set(sunk, "y", 175);
    // The lava's top is 176: the raft rests with its box 164 .. 179.
    enemykit::EnemyFall fall;
    fall.m.y = 4;
    for (int k = 1; k <= 80 && Alive(falling); ++k) {
        rig.Step();
        ASSERT_EQ(rig.Num(sunk, "y"), 164) << "step " << k;
        if (!Alive(falling)) break;
        fall.Step();
        ASSERT_EQ(rig.Num(Live(falling), "y"), fall.m.y) << "step " << k;
        ASSERT_LE(rig.Num(Live(falling), "vspeed"), 4.25);
    }
    EXPECT_FALSE(Alive(falling)) << "gone below the room";
    EXPECT_EQ(fall.m.vspeed, 4.25f) << "the capped fall";
}

// A player across two rafts is held by one of them only: the higher, or of two as high the older.
TEST_F(SkullRaft, ARiderAcrossTwoRaftsIsCarriedOnce) {
    std::vector<std::string> rows = Pool(24, 4, 20);
    rows[10][8] = rows[10][9] = 'R';
    const std::vector<CInstance*> rafts = Section(rows);
    ASSERT_EQ(rafts.size(), 2u);
    StandOn(rafts[0]);
    rig.Set(player, "x", 144);
    rig.Step();
    ASSERT_EQ(rig.Num(rafts[0], "hspeed"), 1);
    const double x = rig.Num(player, "x");
    rig.Step(10);
    EXPECT_EQ(rig.Num(player, "x"), x + 10) << "one pixel a step, not two";
}

// The middle raft of three, with no lava under it, falls out of the room; the row is started from
// its left raft and its front meets a wall: the front stops at the wall with no error, the left raft
// never having been reached.
TEST_F(SkullRaft, ARaftGoneFromTheRowEndsTheChainThere) {
    std::vector<std::string> rows = Pool(40, 4, 35);
    rows[11][7] = ' ';
    rows[12][7] = ' ';
    rows[10][6] = rows[10][7] = rows[10][8] = 'R';
    for (size_t r = 7; r <= 10; ++r) rows[r][20] = '#';
    const std::vector<CInstance*> rafts = Section(rows);
    ASSERT_EQ(rafts.size(), 3u);
    enemykit::Ref middle = rafts[1];
    const size_t from = rig.Log().size();
    for (int k = 0; k < 60 && Alive(middle); ++k) rig.Step();
    ASSERT_FALSE(Alive(middle));
    StandOn(rafts[0]);
    rig.Step();
    EXPECT_EQ(rig.Num(rafts[2], "hspeed"), 1);
    pieces::PlaceAt(rig, player, 24, 160);
    rig.Step(200);
    EXPECT_EQ(Logged(from, "dialog"), 0u);
    EXPECT_EQ(rig.Num(rafts[2], "x"), 320 - 16);
    EXPECT_EQ(rig.Num(rafts[2], "hspeed"), 0);
    EXPECT_EQ(rig.Num(rafts[0], "x"), 96) << "the broken row's left part never set off";
}

// A row of 40 rafts, more than the runner's event nesting allows for one nested start each, starts in
// one step and closes up whole at a wall.
TEST_F(SkullRaft, ARowOfFortyStartsAndStopsWhole) {
    std::vector<std::string> rows = Pool(60, 3, 58);
    for (size_t c = 4; c < 44; ++c) rows[10][c] = 'R';
    for (size_t r = 7; r <= 10; ++r) rows[r][50] = '#';
    const std::vector<CInstance*> rafts = Section(rows);
    ASSERT_EQ(rafts.size(), 40u);
    EXPECT_EQ(rig.Num(rafts.back(), "length"), 39 * 16);
    const size_t from = rig.Log().size();
    StandOn(rafts[0]);
    rig.Step();
    for (CInstance* r : rafts) ASSERT_EQ(rig.Num(r, "hspeed"), 1);
    pieces::PlaceAt(rig, player, 8, 160);
    rig.Step(120);
    EXPECT_EQ(Logged(from, "dialog"), 0u);
    for (size_t k = 0; k < rafts.size(); ++k) {
        EXPECT_EQ(rig.Num(rafts[k], "x"), 800 - 16 * (40 - static_cast<double>(k))) << k;
        EXPECT_EQ(rig.Num(rafts[k], "hspeed"), 0) << k;
    }
}

}  // namespace

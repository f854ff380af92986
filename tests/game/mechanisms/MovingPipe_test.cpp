// The moving pipe in built sections: the circle from a turning marker, the rest without markers, the
// drift from direction markers under its top only (one marker object counting once), the player
// carried on its top and held back by a wall, and a pipe placed below the room.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "StagePieces.h"

namespace ZK_UNITY_ID {

const std::map<char, gamerig::Cell> kCells = {
    {'M', {"MOVING PIPE", "", "", ""}},
    {'C', {"MOVING PIPE", "CLOCKWISE", "", ""}},
    {'U', {"MOVING PIPE", "UP", "", ""}},
};

class MovingPipe : public enemykit::SectionTest {
protected:
    // The pipes left to right, the player on the floor at `playerColumn`.
    std::vector<CInstance*> Section(std::vector<std::string> rows, size_t playerColumn) {
        rows[11][playerColumn] = 'P';
        if (!Build(rows, kCells) || !player) return {};
        enemykit::PlaceView(rig, 0, 0);
        std::vector<CInstance*> all = rig.Instances(R::obj_movingpipe);
        std::sort(all.begin(), all.end(), [](CInstance* a, CInstance* b) { return a->x < b->x; });
        return all;
    }
};

// On a clockwise marker it sets off right, curves down and is back within half a pixel of its start
// after 402 steps; with no marker it never moves. On an up marker (a second one under the other half
// of its top counting nothing more, a right marker beside its body nothing at all) it gains 0.0324
// up per step while its top rows meet the marker, then rises at the speed it has.
TEST_F(MovingPipe, CircleRestAndDriftUnderItsTop) {
    std::vector<std::string> rows = enemykit::Flat(40);
    rows[3][4] = 'C';
    rows[3][14] = 'M';
    rows[5][24] = 'U';
    rows[5][25] = '^';
    rows[7][25] = '>';
    const std::vector<CInstance*> pipes = Section(rows, 36);
    ASSERT_EQ(pipes.size(), 3u);
    CInstance* circling = pipes[0];
    CInstance* resting = pipes[1];
    CInstance* rising = pipes[2];
    EXPECT_EQ(rig.Num(circling, "type"), 1);
    EXPECT_EQ(rig.Num(resting, "type"), 0);
    EXPECT_EQ(rig.Num(rising, "type"), 0);
    EXPECT_EQ(rig.Num(rising, "image_yscale"), 208 - 80) << "the box reaches the room's height below it";

    gamerig::Float32Motion m;
    m.y = 80;
    int gains = 0;
    enemykit::Trace trace{{circling, rising}, {"x", "y", "hspeed", "vspeed"}};
    for (int k = 1; k <= 402; ++k) {
        trace.Step(rig);
        if (k == 1) {
            EXPECT_GT(rig.Num(circling, "hspeed"), 0.99) << trace.Table();
            EXPECT_GT(rig.Num(circling, "vspeed"), 0) << "curving down\n" << trace.Table();
        }
        if (k == 100) {
            EXPECT_GT(rig.Num(circling, "y"), 48 + 50) << trace.Table();
        }
        m.Move();
        if (static_cast<double>(m.y) + 15 >= 80) {
            m.AddV(-0.0324);
            ++gains;
        }
        ASSERT_EQ(rig.Num(rising, "y"), m.y) << "step " << k << "\n" << trace.Table();
        ASSERT_EQ(rig.Num(rising, "vspeed"), m.vspeed) << "step " << k << "\n" << trace.Table();
        ASSERT_EQ(rig.Num(rising, "hspeed"), 0) << trace.Table();
    }
    EXPECT_GT(gains, 20);
    EXPECT_LT(gains, 40) << "it leaves the marker and keeps its speed";
    EXPECT_NEAR(rig.Num(circling, "x"), 64, 0.5) << trace.Table();
    EXPECT_NEAR(rig.Num(circling, "y"), 48, 0.5) << trace.Table();
    EXPECT_EQ(rig.Num(resting, "x"), 224);
    EXPECT_EQ(rig.Num(resting, "y"), 48);
    EXPECT_EQ(rig.Num(resting, "speed"), 0);
}

// A player standing on a pipe sailing right goes with it step by step; a wall ahead of the rider holds
// it while the pipe slides on beneath. A player just right of a pipe's body is shoved by its speed.
TEST_F(MovingPipe, CarriesARiderUntilAWallAndShovesOneBesideIt) {
    std::vector<std::string> rows = enemykit::Flat(40);
    rows[8][4] = 'M';
    for (size_t r = 5; r <= 7; ++r) rows[r][14] = '#';
    rows[8][24] = 'M';
    const std::vector<CInstance*> pipes = Section(rows, 36);
    ASSERT_EQ(pipes.size(), 2u);
    CInstance* pipe = pipes[0];
    CInstance* pusher = pipes[1];
    rig.Set(pipe, "hspeed", 1);
    pieces::PlaceAt(rig, player, 80, 128 - 32);
    enemykit::Trace trace{{pipe, player}, {"x", "y"}};
    // The wall's left edge is at 224; the rider's box ends 5 px right of its x.
    int held = 0;
    for (int k = 1; k <= 155; ++k) {
        trace.Step(rig);
        ASSERT_EQ(rig.Num(pipe, "x"), 64 + k) << trace.Table();
        ASSERT_EQ(rig.Num(player, "y"), 96) << trace.Table();
        if (rig.Num(player, "x") < 80 + k) ++held;
        else ASSERT_EQ(rig.Num(player, "x"), 80 + k) << trace.Table();
        ASSERT_LE(rig.Num(player, "bbox_right"), 223) << trace.Table();
    }
    EXPECT_GT(held, 10) << "the wall held the rider\n" << trace.Table();

    // Beside the second pipe's body (384 .. 415), on the floor, in the view (which holds the player).
    rig.Set(pipe, "hspeed", 0);
    rig.Set(pusher, "hspeed", 1);
    enemykit::PlaceView(rig, 200, 0);
    pieces::PlaceAt(rig, player, 416 + 5, 192 - 32);
    const double x0 = rig.Num(player, "x");
    enemykit::Trace shove{{pusher, player}, {"x", "bbox_left"}};
    for (int k = 1; k <= 10; ++k) {
        shove.Step(rig);
        ASSERT_EQ(rig.Num(player, "x"), x0 + k) << shove.Table();
    }
}

// A pipe set 32 px below the room's bottom keeps a one-cell box there: no unseen wall rises through
// the room in its column.
TEST_F(MovingPipe, APipeBelowTheRoomLeavesTheRoomFree) {
    std::vector<std::string> rows = enemykit::Flat(40);
    rows[11][30] = 'M';
    const std::vector<CInstance*> pipes = Section(rows, 2);
    ASSERT_EQ(pipes.size(), 1u);
    CInstance* inside = pipes[0];
    CInstance* below = rig.Create(R::obj_movingpipe, 64, 208 + 32);
    ASSERT_NE(below, nullptr);
    enemykit::Perform(below, below, 7, 4);
    EXPECT_EQ(rig.Num(below, "image_yscale"), 1);
    EXPECT_EQ(rig.Num(below, "bbox_top"), 240);
    for (double y : {8.0, 100.0, 180.0}) {
        const kit::Value hit = kit::Call(B::collision_point, inside, inside, 72, y, R::obj_solid, 0, 0);
        EXPECT_TRUE(kit::Eq(hit, kit::kNoone)) << "a solid at (72, " << y << ")";
    }
    EXPECT_EQ(rig.Num(inside, "image_yscale"), 208 - 176) << "a pipe inside still reaches the room's bottom";
}

}  // namespace

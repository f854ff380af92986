// The winged block: its flight from the markers on its cell, the rider it carries, the player it
// pushes, and the bumped question block it becomes where it is hit from below.
#include <cmath>

#include "blocks/BlocksTest.h"

namespace blockstest {
namespace ZK_UNITY_ID {

const double kRadius = 1 / (0.89625 * M_PI / 180);   // about 63.9 px

class WingedBlockTest : public BlocksTest {
protected:
    // The block and its markers, then its room start as the level controller's second pass gives it.
    CInstance* Winged(double x, double y, const std::vector<int>& markers) {
        CInstance* block = Make(R::obj_block_winged, x, y);
        for (int m : markers) Make(m, x, y);
        kit::EventPerform(block, block, 7, 4);
        return block;
    }
    void Clear() {
        for (int o : {R::obj_block_winged, R::obj_block, R::obj_blockcoin, R::obj_clockwise, R::obj_cclockwise, R::obj_clockwiseb,
                      R::obj_cclockwiseb, R::obj_right, R::obj_score, R::obj_sparkletrail})
            for (CInstance* i : rig.Instances(o)) Kill(i);
        for (CInstance* w : walls) Kill(w);
        walls.clear();
    }
    std::vector<CInstance*> walls;   // solids a case added
};

// Markers on the cell (in creation order) → speed, direction and sense, the circle's centre above or
// below the start; a circling block stays on its circle and is back within 1 px after 401 or 402
// steps. A later marker of the list top-of-circle, top ccw, bottom cw, bottom ccw wins.
TEST_F(WingedBlockTest, TheCircleMarkersOnItsCellSetItsFlight) {
    struct Case {
        const char* name;
        std::vector<int> markers;
        double speed, direction, type, centreDy;
        int steps;   // a whole turn is 402 steps; a third of one tells the circle's side
    };
    const Case cases[] = {
        {"no marker", {}, 0, 0, 0, 0, 134},
        {"clockwise", {R::obj_clockwise}, 1, 0, 1, kRadius, 402},
        {"counter-clockwise", {R::obj_cclockwise}, 1, 180, 2, kRadius, 134},
        {"clockwise bottom", {R::obj_clockwiseb}, 1, 180, 1, -kRadius, 134},
        {"counter-clockwise bottom", {R::obj_cclockwiseb}, 1, 0, 2, -kRadius, 402},
        {"counter-clockwise bottom made before clockwise", {R::obj_cclockwiseb, R::obj_clockwise}, 1, 0, 2, -kRadius, 134},
    };
    Away();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double x0 = 160, y0 = 96;
        CInstance* block = Winged(x0, y0, c.markers);
        EXPECT_FLOAT_EQ(rig.Num(block, "image_speed"), 0.15);
        EXPECT_EQ(rig.Num(block, "speed"), c.speed);
        EXPECT_EQ(rig.Num(block, "direction"), c.direction);
        EXPECT_EQ(rig.Num(block, "type"), c.type);
        double worst = 0, back = 1e9;
        for (int k = 1; k <= c.steps; ++k) {
            rig.Step();
            const double x = rig.Num(block, "x"), y = rig.Num(block, "y");
            if (c.speed == 0) {
                ASSERT_EQ(std::make_pair(x, y), std::make_pair(x0, y0)) << "step " << k;
                continue;
            }
            worst = std::max(worst, std::fabs(std::hypot(x - x0, y - (y0 + c.centreDy)) - kRadius));
            if (k >= 401) back = std::min(back, std::hypot(x - x0, y - y0));
        }
        if (c.speed != 0) { EXPECT_LT(worst, 1) << "off its circle"; }
        if (c.speed != 0 && c.steps == 402) { EXPECT_LT(back, 1) << "back at the start"; }
        Clear();
    }
}

// A free block gains 0.0324 on its speed towards a direction marker for every step it overlaps it,
// then flies on; a circling one ignores the marker.
TEST_F(WingedBlockTest, ADirectionMarkerPushesOnlyAFreeBlock) {
    Away();
    CInstance* circling = Winged(96, 64, {R::obj_clockwise});
    CInstance* marker = Make(R::obj_right, 96, 64);
    Collide(circling, marker, R::obj_right);
    EXPECT_EQ(rig.Num(circling, "hspeed"), 1);
    Clear();

    CInstance* block = Winged(96, 64, {});
    Make(R::obj_right, 96, 64);
    int overlapping = 0;
    for (int k = 0; k < 60; ++k) {
        rig.Step();
        if (rig.Num(block, "bbox_left") <= 96 + 15) ++overlapping;
    }
    EXPECT_GT(overlapping, 10);
    EXPECT_NEAR(rig.Num(block, "hspeed"), 0.0324 * overlapping, 1e-6);
    EXPECT_EQ(rig.Num(block, "vspeed"), 0);
    const double x = rig.Num(block, "x"), hspeed = rig.Num(block, "hspeed");
    rig.Step(5);
    EXPECT_NEAR(rig.Num(block, "x"), x + 5 * hspeed, 1e-4) << "flies on";
    Clear();
}

// A player standing on a flying block keeps its feet on the block's top and moves with it, unless a
// solid stands in its way; a block flying into the player pushes it along, even into a wall.
TEST_F(WingedBlockTest, ItCarriesItsRiderAndPushesThePlayerEvenIntoAWall) {
    const double h = Height(), w = Width();
    for (bool wall : {false, true}) {
        SCOPED_TRACE(wall ? "a wall beside the rider" : "open air");
        CInstance* block = Winged(160, 96, {});
        Set(block, "hspeed", 1);
        SetAll(player, {{"state", 0}, {"hspeed", 0}, {"vspeed", 0}});
        PlaceBox(164, 96 - h);
        if (wall) walls.push_back(Make(R::obj_solid, rig.Num(player, "bbox_right") + 1, 96 - h + 4));
        std::vector<double> dx, feet;
        for (int k = 0; k < 3; ++k) {
            const double px = rig.Num(player, "x");
            rig.Step();
            dx.push_back(rig.Num(player, "x") - px);
            feet.push_back(rig.Num(player, "y") - std::ceil(rig.Num(block, "bbox_top") - 32));
        }
        EXPECT_EQ(dx, std::vector<double>(3, wall ? 0 : 1));
        EXPECT_EQ(feet, std::vector<double>(3, 0));
        Clear();
    }
    for (bool wall : {false, true}) {
        SCOPED_TRACE(wall ? "pushed into a wall" : "pushed in the open");
        CInstance* block = Winged(120, 176, {});
        Set(block, "hspeed", 1);
        SetAll(player, {{"state", 0}, {"hspeed", 0}, {"vspeed", 0}});
        PlaceBox(137, 192 - h);
        if (wall) walls.push_back(Make(R::obj_solid, 137 + w, 176));
        const double px = rig.Num(player, "x");
        rig.Step();
        EXPECT_EQ(rig.Num(player, "x"), px + 1);
        Clear();
    }
}

// Hit from below in the air, at any speed, wherever it has flown: a question block at that place in
// its bump, its coin at once, wearing the winged look until it rests.
TEST_F(WingedBlockTest, HitFromBelowItBecomesABumpedQuestionBlockWhereItWas) {
    for (double vspeed : {-3.0, 1.0}) {
        SCOPED_TRACE("player vspeed " + std::to_string(vspeed));
        CInstance* winged = Winged(160.5, 100.25, {});
        SetGlobal(V::coins, 0);
        SetAll(player, {{"state", 2}, {"vspeed", vspeed}});
        PlaceBox(162, rig.Num(winged, "bbox_bottom") + 1);
        kit::EventPerform(winged, winged, 3, 0);
        Away();
        EXPECT_FALSE(Alive(winged, R::obj_block_winged));
        const std::vector<CInstance*> blocks = rig.Instances(R::obj_block);
        ASSERT_EQ(blocks.size(), 1u);
        CInstance* block = blocks[0];
        EXPECT_EQ(std::make_pair(rig.Num(block, "x"), rig.Num(block, "y")), std::make_pair(160.5, 100.25));
        EXPECT_EQ(rig.Num(block, "ready"), 1);
        EXPECT_EQ(Global(V::coins), 1);
        for (int k = 1; k <= 6; ++k) {
            rig.Step();
            EXPECT_EQ(rig.Num(block, "sprite_index"), R::spr_qblock_winged) << "step s + " << k;
        }
        rig.Step();
        EXPECT_EQ(rig.Num(block, "sprite_index"), R::spr_qblock_empty);
        EXPECT_EQ(rig.Num(block, "y"), 100.25);
        Clear();
    }
}

}  // namespace
}  // namespace blockstest

// The physics parent with the 16 x 16 test mover (origin at its top-left corner): floors, one-way
// and moving platforms, the fall cap, walls, slopes, ceilings, the room's bottom and bumped blocks.
#include "level_runtime/ParentsTest.h"

namespace parentstest {
namespace ZK_UNITY_ID {

constexpr double kFloor = 192;         // top of Flat()'s floor
constexpr double kOnFloor = kFloor - 16;

using PhysicsTest = ParentsTest;

TEST_F(PhysicsTest, ARestingMoverStaysAndOneWalkingOffAnEdgeFallsFromTheNextStep) {
    Level({"", "", "", "", "", "", "", "", "", "", "", "", "####", "####"});   // floor x 0 .. 63
    CInstance* rest = Make(R::obj_test_mover, 16, kOnFloor);
    for (int i = 0; i < 100; ++i) {
        rig.Step();
        ASSERT_EQ(rig.Num(rest, "gravity"), 0) << "step " << i;
        ASSERT_EQ(rig.Num(rest, "vspeed"), 0) << "step " << i;
        ASSERT_EQ(rig.Num(rest, "y"), kOnFloor) << "step " << i;
    }
    // Walking right: the step sees the position of the step before; its left edge leaves the
    // floor's last column (63) when x reaches 64.
    Set(rest, "x", 40);
    Set(rest, "hspeed", 1);
    for (int i = 0; i < 30; ++i) {
        const double before = rig.Num(rest, "x");
        rig.Step();
        ASSERT_EQ(rig.Num(rest, "gravity"), before >= 64 ? 0.25 : 0) << "x before the step " << before;
    }
}

// Drops from 3 pixels up (from less, the rounded bottom edge of the box rests on the floor with y
// between rows). A landing from a y half a pixel or more past a row puts the mover a row high, where
// it does not stand, so it sinks for one step by what is left of its speed and lands again.
TEST_F(PhysicsTest, AFallFromAnyHeightLandsWithTheBottomOnTheRowAboveTheFloor) {
    Flat();
    for (double drop : {3.0, 4.0, 7.0, 12.25, 16.0, 20.0, 24.0, 33.0, 47.5, 64.0, 80.0, 120.0}) {
        CInstance* m = Make(R::obj_test_mover, 64, kOnFloor - drop);
        double fastest = 0;
        int still = 0;
        for (int i = 0; i < 200 && still < 5; ++i) {
            rig.Step();
            fastest = std::max(fastest, rig.Num(m, "vspeed"));
            ASSERT_LE(rig.Num(m, "bbox_bottom"), kFloor + 2) << "drop " << drop << ": fell into the floor";
            still = rig.Num(m, "vspeed") == 0 && rig.Num(m, "gravity") == 0 ? still + 1 : 0;
        }
        EXPECT_EQ(still, 5) << "drop " << drop;
        EXPECT_EQ(rig.Num(m, "y"), kOnFloor) << "drop " << drop;
        EXPECT_LE(fastest, 4.25) << "drop " << drop << ": the fall is cut to 4 each step before gravity adds 0.25";
        Set(m, "x", -1000);   // out of the next drop's way
        Set(m, "y", -1000);
    }
}

TEST_F(PhysicsTest, AFallIsCutTo4AtEachStep) {
    Flat();
    const std::pair<double, double> cases[] = {{4.1, 4}, {4.0, 4}, {9.0, 4}, {3.9, 3.9}, {0.25, 0.25}};
    for (const auto& [given, kept] : cases) {
        CInstance* m = Make(R::obj_test_mover, 64, 20);
        Set(m, "vspeed", given);
        UserEvent(m, 4);
        EXPECT_FLOAT_EQ(rig.Num(m, "vspeed"), kept) << "vspeed " << given;
        EXPECT_EQ(rig.Num(m, "gravity"), 0.25) << "in the air";
    }
}

// A platform that moved down 2 pixels in its own step, before the mover's: the mover lands only when
// its bottom is less than 5 below where the platform's top was.
TEST_F(PhysicsTest, LandingIsJudgedOnThePlatformsPreviousTop) {
    Flat();
    for (double below : {3.0, 4.0, 5.0, 6.0}) {
        CInstance* m = Make(R::obj_test_mover, 160, 80 + below - 15);   // bottom at previous top + below
        CInstance* p = Make(R::obj_test_lift, 160, 80);                 // its object steps before the mover's
        Set(p, "drift", 2);
        Set(m, "vspeed", 1);
        rig.Step();
        const bool landed = below < 5;
        // Landed: the bottom on the row above the platform's top (82). Not landed: it moved by its speed.
        if (landed) EXPECT_EQ(rig.Num(m, "y"), 82 - 16) << below;
        else EXPECT_NE(rig.Num(m, "y"), 82 - 16) << below;
        EXPECT_EQ(rig.Num(m, "y") == 66, landed) << below;
        Set(p, "x", -500);
        Set(m, "x", -800);
        Set(m, "hspeed", 0);
    }
}

TEST_F(PhysicsTest, APlatformMovingDown2PixelsAStepStillCatchesAFallingMover) {
    Flat();
    CInstance* m = Make(R::obj_test_mover, 160, 0);
    CInstance* p = Make(R::obj_test_lift, 160, 40);
    Set(p, "drift", 2);
    // Once caught it rides down in hops: left a row above the sinking platform it falls again and is
    // caught again each time its speed outruns the platform's.
    int landings = 0;
    for (int i = 0; i < 60; ++i) {
        const double g = rig.Num(m, "gravity");
        rig.Step();
        const double top = rig.Num(p, "y");
        ASSERT_LE(rig.Num(m, "bbox_bottom"), top + 4) << "step " << i << ": fell through the platform";
        if (g != 0 && rig.Num(m, "gravity") == 0) {
            ++landings;
            EXPECT_EQ(rig.Num(m, "bbox_bottom"), top - 1) << "put on the row above the platform's top";
        }
    }
    EXPECT_GE(landings, 3);
}

TEST_F(PhysicsTest, AOneWayPlatformLetsARiseThroughAndIsLandedOnFallingBack) {
    std::vector<std::string> rows(8, "");
    rows.push_back("----------");                     // one-way cells, tops at 128
    rows.insert(rows.end(), {"", "", "", "##########", "##########"});
    Level(rows);
    CInstance* m = Make(R::obj_test_mover, 64, 140);
    Set(m, "vspeed", -5);
    double highest = 140;
    bool stoppedUnder = false;
    for (int i = 0; i < 100; ++i) {
        const double v = rig.Num(m, "vspeed");
        rig.Step();
        highest = std::min(highest, rig.Num(m, "y"));
        if (v < 0 && rig.Num(m, "y") > 112 && rig.Num(m, "vspeed") > v + 0.25 + 1e-6) stoppedUnder = true;
    }
    EXPECT_FALSE(stoppedUnder) << "the rise was stopped under the one-way platform";
    EXPECT_LT(highest, 112);
    EXPECT_EQ(rig.Num(m, "y"), 128 - 16) << "on the platform after falling back";
    EXPECT_EQ(rig.Num(m, "gravity"), 0);
}

TEST_F(PhysicsTest, ACeilingStopsARise) {
    std::vector<std::string> rows(6, "");
    rows.push_back("##########");                     // ceiling row 6: y 96 .. 111
    rows.insert(rows.end(), {"", "", "", "", "", "##########", "##########"});
    Level(rows);
    const std::pair<double, double> cases[] = {{114, 114}, {112, 112}, {111, 112}};   // top -> top after
    for (const auto& [top, after] : cases) {
        CInstance* m = Make(R::obj_test_mover, 64, top);
        Set(m, "vspeed", -4);
        UserEvent(m, 4);
        EXPECT_EQ(rig.Num(m, "vspeed"), 0) << top;
        EXPECT_EQ(rig.Num(m, "y"), after) << top;
        Set(m, "x", -500);
    }
    CInstance* clear = Make(R::obj_test_mover, 64, 120);   // 9 pixels below: this step's rise reaches 115
    Set(clear, "vspeed", -4);
    UserEvent(clear, 4);
    EXPECT_EQ(rig.Num(clear, "vspeed"), -4);
}

// Walls, one pass of user event 3: the wall on the right is the solid at x 96.
TEST_F(PhysicsTest, AWallAheadTurnsTheMoverAndPushesItOutAPixelAPass) {
    Level({"", "", "", "", "", "", "", "", "", "", "", "      ##", "##########", "##########"});
    struct Case {
        double x, h, xAfter, hAfter;
    };
    const Case cases[] = {
        {80, 1, 80, -1},      // touching (right edge 95): turns, nothing to push
        {81, 1, 80, -1},      // one pixel in
        {83, 0.5, 80, -0.5},  // three pixels in
        {83, 0, 83, 0},       // standing in the wall: nothing is tested
        {83, -1, 83, -1},     // moving away: no wall ahead on the left
        {79, 1, 79, 1},       // a pixel short of the wall
        {100, -1, 80, 1},     // deep in the wall moving left: turned, and the right edge is cleared first
    };
    for (const Case& c : cases) {
        CInstance* m = Make(R::obj_test_mover, c.x, kOnFloor);
        Set(m, "hspeed", c.h);
        UserEvent(m, 3);
        EXPECT_EQ(rig.Num(m, "x"), c.xAfter) << "x " << c.x << " hspeed " << c.h;
        EXPECT_EQ(rig.Num(m, "hspeed"), c.hAfter) << "x " << c.x << " hspeed " << c.h;
        Set(m, "y", -1000);
    }
}

// Walls, one pass of user event 3, over long distances: wall A from x 160 to 1759, an 8-pixel gap,
// wall B from 1768 to 1927, both over the mover's rows. The push walks out of both walls within the
// pass and ends on the first position of its pixel walk whose edge column is clear. From a half
// pixel the box's left edge rounds to even, so the box does not move by one column on every pass.
TEST_F(PhysicsTest, AMoverDeepInLongWallsIsPushedToTheFirstClearPixelOfItsWalk) {
    Flat(130);
    CInstance* a = Make(R::obj_solid, 160, kOnFloor);
    Set(a, "image_xscale", 100);
    CInstance* b = Make(R::obj_solid, 1768, kOnFloor);
    Set(b, "image_xscale", 10);
    struct Case {
        double x, h, xAfter, hAfter;
    };
    const Case cases[] = {
        {1000, 1, 144, -1},         // deep in A: the right edge (1015) walks out of A's left side to 159
        {1000.5, 1, 144.5, -1},     // 144.5 rounds to a left edge of 144: its right edge 159 is clear
        {1001.5, 1, 144.5, -1},
        {1900, 1, 1760, -1},        // in B: out to the gap (right edge 1767), then the left edge out of A
        {1900.5, 1, 1759.5, -1},    // the gap at 1752.5, then A's right side at 1759.5 (left edge 1760)
        {1750, -1, 1760, 1},        // the left edge in A, the right edge in the gap: pushed right only
    };
    for (const Case& c : cases) {
        CInstance* m = Make(R::obj_test_mover, c.x, kOnFloor);
        Set(m, "hspeed", c.h);
        UserEvent(m, 3);
        EXPECT_EQ(rig.Num(m, "x"), c.xAfter) << "x " << c.x << " hspeed " << c.h;
        EXPECT_EQ(rig.Num(m, "hspeed"), c.hAfter) << "x " << c.x << " hspeed " << c.h;
        Set(m, "y", -1000);
    }
}

TEST_F(PhysicsTest, AMoverWalksUpASlopeOntoAPlateauAndBackDownWithoutLeavingTheGround) {
    // A steep slope rising right (x 80 .. 95, y 176 .. 191) up to a plateau whose top is 176.
    Level({"", "", "", "", "", "", "", "", "", "", "", "     /#####", "############", "############"});
    CInstance* m = Make(R::obj_test_mover, 40, kOnFloor);
    Set(m, "hspeed", 1);
    for (int i = 0; i < 80; ++i) rig.Step();
    EXPECT_EQ(rig.Num(m, "y"), 176 - 16) << "on the plateau";
    EXPECT_EQ(rig.Num(m, "hspeed"), 1) << "the slope is no wall";
    // Down the slope it keeps contact as long as its box is over the slope; at the foot it stands a
    // pixel above the floor and drops that pixel, to rest on its box's rounded bottom edge.
    Set(m, "hspeed", -1);
    for (int i = 0; i < 80; ++i) {
        const double x = rig.Num(m, "x");
        rig.Step();
        if (x >= 65) { ASSERT_EQ(rig.Num(m, "gravity"), 0) << "left the slope walking down from x " << x; }
    }
    EXPECT_EQ(rig.Num(m, "bbox_bottom"), kFloor - 1) << "back on the floor";
    EXPECT_EQ(rig.Num(m, "gravity"), 0);
}

TEST_F(PhysicsTest, OnlyAMoverWhoseTopIsBelowTheRoomIsDestroyed) {
    Flat();
    const double height = rig.Num(ctrl, "room_height");
    const std::pair<double, bool> cases[] = {{height, true}, {height + 1, false}, {height + 0.5, true}, {-400, true}};
    for (const auto& [top, survives] : cases) {
        CInstance* m = Make(R::obj_test_mover, 300, top);
        UserEvent(m, 4);
        EXPECT_EQ(Alive(m, R::obj_test_mover), survives) << "top " << top << " in a room " << height << " high";
        if (survives) Set(m, "x", -2000);
    }
}

TEST_F(PhysicsTest, AMoverOnABlockBumpedFromBelowIsThrownUp) {
    Flat();
    CInstance* block = Make(R::obj_test_block, 64, 128);
    CInstance* m = Make(R::obj_test_mover, 64, 112);
    rig.Step(3);
    ASSERT_EQ(rig.Num(m, "y"), 112) << "resting on the block's solid";
    Make(R::obj_blockbumper, 64, 136);
    double lowest = 0;
    for (int i = 0; i < 4; ++i) {
        rig.Step();
        lowest = std::min(lowest, rig.Num(m, "vspeed"));
    }
    EXPECT_EQ(lowest, -4);
    EXPECT_LT(rig.Num(m, "y"), 112) << "off the block";
    EXPECT_EQ(rig.Num(block, "ready"), 1);
}

}  // namespace
}  // namespace parentstest

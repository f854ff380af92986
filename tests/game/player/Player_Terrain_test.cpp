// The player's step on small fixtures: landing and what blocks it, slopes, walls, ceilings, ducking
// and the action key, water, the room's top and bottom, and one behaviour per frame.
#include "PlayerTest.h"

using namespace playertest;

namespace ZK_UNITY_ID {

class TerrainTest : public PlayerTest {
protected:
    // In the air over StartFlat's floor (its top at 192), falling.
    void Falling(double y, double v = 1) {
        SetAll({{"x", 88}, {"y", y}, {"hspeed", 0}, {"vspeed", v}, {"gravity", 0.3}, {"state", 2}, {"statedelay", 5},
                {"jumpnow", 2}, {"isduck", 0}, {"isswim", 0}, {"noisy", 0}, {"doublejump", 0}});
    }
    CInstance* Block(int object, double x, double y, double w = 1, double h = 1) {
        CInstance* b = rig.Create(object, x, y);
        Set(b, "image_xscale", w);
        Set(b, "image_yscale", h);
        return b;
    }
    void Remove(CInstance* i) { builtin::Number("instance_destroy", {builtin::N(Id(i))}); }
};

// The feet may be up to 4 pixels into the floor's previous top; a solid between the upper body and
// the floor stops the snap, so no wall is crossed to reach a floor behind it.
TEST_F(TerrainTest, LandingTakesFourPixelsAndNothingInBetween) {
    StartFlat();
    ASSERT_NE(player, nullptr);
    struct Case {
        const char* what;
        double y, jumpnow;
        bool blocker, lands;
        double jumpnowAfter;
    };
    const Case cases[] = {{"feet 4 px in", 165, 2, false, true, 0},
                          {"feet 5 px in", 166, 2, false, false, 2},
                          {"a solid across the body", 165, 2, true, false, 2},
                          {"key still held", 165, 1, false, true, 1}};
    for (const Case& c : cases) {
        Falling(c.y);
        Set("jumpnow", c.jumpnow);
        for (const char* n : {"hitpoint", "powerupfly", "walljump", "squirrelpropel", "doublejump"}) Set(n, 3);
        CInstance* wall = c.blocker ? Block(R::obj_solid, 80, 176) : nullptr;
        rig.Step();
        EXPECT_EQ(Num("y") == 160, c.lands) << c.what << ": y " << Num("y");
        EXPECT_EQ(Num("jumpnow"), c.jumpnowAfter) << c.what;
        if (c.lands) {
            EXPECT_EQ(Num("vspeed"), 0) << c.what;
            EXPECT_EQ(Num("gravity"), 0) << c.what;
            EXPECT_EQ(Num("state"), 0) << "the controller sees the landing in the same frame";
            for (const char* n : {"hitpoint", "powerupfly", "walljump", "squirrelpropel", "doublejump"})
                EXPECT_EQ(Num(n), 0) << c.what << ": " << n;
        } else {
            EXPECT_GT(Num("y"), c.y) << c.what;
        }
        if (wall) Remove(wall);
    }
}

// A steep slope rising right at (96, 192): under a box from x 95 to 104 its highest pixel is on
// row 199.
TEST_F(TerrainTest, SlopesKeepAWalkerInContactAndLetARiseGo) {
    // The rows give no width: one cell, the smallest room a section builds.
    Start({"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""}, {{"WIDTH", "1"}});
    ASSERT_NE(player, nullptr);
    Block(R::obj_slope_sr, 96, 192);
    constexpr double kTop = 199;
    // Feet 3 rows above the slope: a walker snaps down and rests on it, a stander does not.
    for (double state : {1.0, 0.0}) {
        SetAll({{"x", 100}, {"y", kTop - 4 - 31}, {"hspeed", 0}, {"vspeed", 0}, {"gravity", 0}, {"state", state},
                {"statedelay", 0}, {"jumpnow", 0}});
        rig.Step();
        if (state == 1) {
            EXPECT_EQ(Num("y"), kTop - 32) << "the feet on the row above the slope";
            EXPECT_EQ(Num("state"), 0);
        } else {
            EXPECT_LT(Num("y"), kTop - 34) << "a standing player is not snapped";
        }
    }
    // Sunk 2 rows into the slope and rising: at -1 it is left to rise, at -0.85 it is lifted out.
    for (double v : {-1.0, -0.86, -0.85}) {
        const double y0 = kTop + 2 - 31;
        SetAll({{"x", 100}, {"y", y0}, {"hspeed", 0}, {"vspeed", v}, {"gravity", 0.3}, {"state", 2}, {"statedelay", 5},
                {"jumpnow", 0}});
        rig.Step();
        Motion m;
        m.y = y0;
        m.v = v;
        m.g = 0.3;
        m.Apply();
        if (v < -0.85) EXPECT_EQ(Num("y"), m.y) << v << ": only its own rise";
        else EXPECT_LT(Num("y"), m.y - 1) << "pulled up onto the slope first";
    }
}

// A wall from x 128 to 143 beside the player: running into it stops the player and moves it out
// pixel by pixel until its right edge column is clear; standing against it does nothing.
TEST_F(TerrainTest, WallsStopAndPushOut) {
    Start({"", "", "", "", "", "", "", "", "", "", "        #", "        #", std::string(20, '#'), std::string(20, '#')});
    ASSERT_NE(player, nullptr);
    struct Case {
        const char* what;
        double x, h, xAfter, hAfter;
    };
    const Case cases[] = {{"right edge 2 px in, moving right", 125, 1.5, 123, 0},
                          {"right edge 2 px in, not moving", 125, 0, 125, 0},
                          {"left of the wall, moving left", 125, -1.5, F(125 - 1.45), F(-1.45)}};
    for (const Case& c : cases) {
        SetAll({{"x", c.x}, {"y", 160}, {"hspeed", c.h}, {"vspeed", 0}, {"gravity", 0}, {"state", 1}, {"statedelay", 0}});
        rig.Step();
        EXPECT_EQ(Num("x"), c.xAfter) << c.what;
        EXPECT_EQ(Num("hspeed"), c.hAfter) << c.what;
    }
}

// A block from y 96 to 111 over the player's head; a one-way platform there lets the rise through.
TEST_F(TerrainTest, CeilingsBumpUnlessSilentAndOneWayPlatformsNever) {
    struct Case {
        const char* what;
        char block;
        double powerup, noisy;
        bool bump;
        double powerupfly;
    };
    const Case cases[] = {{"plain bump", '#', 1, 0, true, 0},
                          {"bee's flight spent", '#', 12, 0, true, 128},
                          {"silent while the swim sound runs", '#', 1, 1, false, 0},
                          {"one-way platform", '-', 1, 0, false, 0}};
    for (const Case& c : cases) {
        std::vector<std::string> rows(6, "");
        rows.push_back(std::string("     ") + c.block);
        for (int k = 0; k < 5; ++k) rows.push_back("");
        rows.push_back(std::string(20, '#'));
        rows.push_back(std::string(20, '#'));
        Start(rows);
        ASSERT_NE(player, nullptr) << c.what;
        SetGlobal(V::powerup, c.powerup);
        SetAll({{"x", 88}, {"y", 106}, {"hspeed", 0}, {"vspeed", -3}, {"gravity", 0.3}, {"state", 2}, {"statedelay", 5},
                {"jumpnow", 1}, {"noisy", c.noisy}});
        const int from = rig.StepNumber();
        rig.Step();
        EXPECT_EQ(Played(from), c.bump ? std::vector<std::string>{"play snd_bump"} : std::vector<std::string>{})
            << c.what;
        if (c.block == '#') {
            Motion m;
            m.g = 0.1;   // the key still held
            m.Apply();
            EXPECT_EQ(Num("vspeed"), m.v) << c.what << ": stopped, then one frame of gravity";
        } else {
            EXPECT_LT(Num("vspeed"), -2) << c.what;
        }
        EXPECT_EQ(Num("jumpnow"), c.bump ? 2 : 1) << c.what;
        EXPECT_EQ(Num("powerupfly"), c.powerupfly) << c.what;
    }
}

TEST_F(TerrainTest, DuckingByFormAndUnderALowCeilingAndTheActionKey) {
    // A block at (80, 160): over a small-masked player at (88, 160) it leaves a 16-pixel gap.
    Start({"", "", "", "", "", "", "", "", "", "", "  V  #", "", std::string(20, '#'), std::string(20, '#')});
    ASSERT_NE(player, nullptr);
    struct Case {
        double powerup;
        bool ducks;
    };
    for (const Case& c : {Case{1, true}, Case{0, false}, Case{6, false}, Case{13, true}}) {
        SetGlobal(V::powerup, c.powerup);
        SetAll({{"x", 200}, {"y", 160}, {"hspeed", 0}, {"state", 0}, {"isduck", 0}});
        rig.Press(kDown);
        rig.Step();
        EXPECT_EQ(Num("isduck"), c.ducks ? 1 : 0) << "power-up " << c.powerup;
        rig.Release(kDown);
        rig.Step();
        EXPECT_EQ(Num("isduck"), 0) << "stands up in the open";
    }
    SetGlobal(V::powerup, 1);
    SetAll({{"x", 88}, {"y", 160}, {"isduck", 1}, {"mask_index", static_cast<double>(R::spr_smallmask)}});
    rig.Step(2);
    EXPECT_EQ(Num("isduck"), 1) << "released under the gap: still ducked";
    Set("x", 200);
    rig.Step();
    EXPECT_EQ(Num("isduck"), 0);
    Set("mask_index", -1);

    // The action key arms alarm 10 for the next frame in states 0 to 2, unless the barrier is up.
    struct Action {
        double state, barrier, alarm;
    };
    for (const Action& a : {Action{0, 0, 1}, Action{1, 0, 1}, Action{2, 0, 1}, Action{0, 1, -1}}) {
        SetAll({{"x", 200}, {"y", 160}, {"state", a.state}, {"statedelay", a.state == 2 ? 5 : 0}});
        Set(player, "alarm", -1, 10);
        rig.Set(ctrl, "barrier", kit::Value(a.barrier));
        rig.Press(kRunKey);
        rig.Step();
        rig.Release(kRunKey);
        EXPECT_EQ(Num("alarm", 10), a.alarm) << "state " << a.state << " barrier " << a.barrier;
        rig.Step();
    }
}

// Water from y 112 to the floor: dropping in from above stops the fall with one splash; walking in
// with the origin already in the water makes none.
TEST_F(TerrainTest, EnteringWater) {
    StartFlat();
    ASSERT_NE(player, nullptr);
    CInstance* water = Block(R::obj_swim, 0, 112, 40, 5);
    Falling(81, 2);
    SetAll({{"powerupfly", 5}, {"walljump", 1}, {"squirrelpropel", 1}, {"doublejump", 1}});
    rig.Step();
    EXPECT_EQ(Num("isswim"), 1);
    for (const char* n : {"powerupfly", "walljump", "squirrelpropel", "doublejump"}) EXPECT_EQ(Num(n), 0) << n;
    Motion m;
    m.g = 0.3;
    m.Apply();
    EXPECT_EQ(Num("vspeed"), m.v) << "stopped at the surface";
    const std::vector<CInstance*> splashes = rig.Instances(R::obj_smoke);
    ASSERT_EQ(splashes.size(), 1u);
    EXPECT_EQ(rig.Num(splashes[0], "x"), 80);
    EXPECT_EQ(rig.Num(splashes[0], "y"), 98);
    EXPECT_EQ(rig.Num(splashes[0], "sprite_index"), R::spr_splash);
    EXPECT_EQ(rig.Num(splashes[0], "depth"), -6);
    Remove(splashes[0]);

    // A climber on a vine that reaches into the water: the climb goes on in the frame, then water ends it.
    CInstance* vine = Block(R::obj_climb, 80, 128, 1, 3);
    Falling(130, 0);
    SetAll({{"hspeed", 1}, {"state", 3}});
    rig.Step();
    Remove(vine);
    EXPECT_EQ(Num("isswim"), 1);
    EXPECT_EQ(Count(R::obj_smoke), 0u) << "walked in from the side";
    EXPECT_EQ(Num("state"), 2) << "climbing ends in the water";
    Remove(water);
}

// The top holds the player at -96; below the room it dies, unless the regal crown bounces it back
// once per flight.
TEST_F(TerrainTest, TheRoomsTopAndBottom) {
    StartFlat();
    ASSERT_NE(player, nullptr);
    Falling(-100, 0);
    rig.Step();
    Motion m;
    m.y = -96;
    m.g = 0.3;
    m.Apply();
    EXPECT_EQ(Num("y"), m.y);

    SetGlobal(V::powerup, 24);
    Falling(225, 3);
    const int from = rig.StepNumber();
    rig.Step();
    ASSERT_EQ(Count(R::obj_vorlo), 1u);
    EXPECT_EQ(Num("doublejump"), -1);
    EXPECT_EQ(Num("jumpnow"), 1);
    EXPECT_EQ(Played(from), (std::vector<std::string>{"play snd_jump", "play snd_stomp"}));
    EXPECT_LT(Num("vspeed"), -4) << "bounced up at -4.5 (and a held jump's gravity)";
    EXPECT_LT(Num("y"), 225 - 8);
    SetAll({{"y", 225}, {"vspeed", 3}});
    rig.Step();
    EXPECT_EQ(Count(R::obj_vorlo), 0u) << "a second fall in the same flight kills";

    SetGlobal(V::powerup, 1);
    player = rig.Create(R::obj_vorlo, 88, 160);
    rig.Step();
    Falling(225, 3);
    rig.Step();
    EXPECT_EQ(Count(R::obj_vorlo), 0u);
    const std::vector<CInstance*> dead = rig.Instances(R::obj_deadvorlo);
    ASSERT_EQ(dead.size(), 2u);
    EXPECT_EQ(rig.Num(dead[1], "x"), 88);
    EXPECT_EQ(rig.Num(dead[1], "y"), 224 - 32);
}

// Swimming runs its own behaviour instead of the controller: a swimmer on the bottom walks at
// 0.5 at most, where the controller would go on to 1.5.
TEST_F(TerrainTest, OneBehaviourPerFrame) {
    StartFlat();
    ASSERT_NE(player, nullptr);
    CInstance* water = Block(R::obj_swim, 0, 112, 40, 5);
    Set("isswim", 1);
    rig.Press(kRight);
    rig.Step(12);
    EXPECT_EQ(Num("isswim"), 1);
    EXPECT_EQ(Num("hspeed"), 0.5);
    Remove(water);
    SetAll({{"isswim", 0}, {"hspeed", 0}});
    rig.Step();
    rig.Release(kRight);
    EXPECT_EQ(Num("hspeed"), F(0.06)) << "the controller takes the key again";
}

}  // namespace

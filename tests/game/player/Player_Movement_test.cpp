// The movement controller on a flat floor: walking, running, braking and turning against the
// single-precision replay, the ledge's grace frames, the jump table and spins, the held jump's
// gravity, the propeller, climbing on and the slides.
#include "PlayerTest.h"

using namespace playertest;

namespace ZK_UNITY_ID {

class MovementTest : public PlayerTest {
protected:
    // Back on the floor of StartFlat, standing, nothing held.
    void Reset(double x = 88) {
        SetAll({{"x", x}, {"y", 160}, {"hspeed", 0}, {"vspeed", 0}, {"gravity", 0}, {"state", 0}, {"statedelay", 0},
                {"jumpnow", 0}, {"stompstyle", 0}, {"isduck", 0}, {"holding", 0}, {"disablecontrols", 0},
                {"walljump", 0}, {"direct", 1}});
    }
    void Hold(std::initializer_list<int> keys) {
        for (int k : keys) rig.Press(k);
    }
    void Let(std::initializer_list<int> keys) {
        for (int k : keys) rig.Release(k);
    }
    // One frame with the key pressed in it. The release is seen in the next frame, so a case that
    // follows steps once (Flush) before it presses again.
    void Tap(int key) {
        rig.Press(key);
        rig.Step();
        rig.Release(key);
    }
    void Flush() { rig.Step(); }
};

// Each case: what is set, the keys held, the start speed, then the engine's hspeed frame by frame
// against the replay of the walking rules.
TEST_F(MovementTest, GroundSpeedsFollowTheSinglePrecisionReplay) {
    struct Case {
        const char* what;
        double start;
        std::vector<int> keys;
        int dir;   // the direction the replay holds: 1, -1 or 0 (none or both)
        double top;
        int frames;
        double powerup = 1;
        const char* flag = nullptr;
        bool ice = false;
    };
    const Case cases[] = {
        {"walk from rest", 0, {kRight}, 1, 1.5, 40},
        {"run from rest", 0, {kRunKey, kRight}, 1, 3, 70},
        {"run let go, no key", 3, {}, 0, 1.5, 50},
        {"run let go, right held", 3, {kRight}, 1, 1.5, 70},
        {"turn around from walking", 1.5, {kLeft}, -1, 1.5, 30},
        {"turn around from running left", -3, {kRunKey, kRight}, 1, 3, 40},
        {"both keys brake", 1.5, {kLeft, kRight}, 0, 1.5, 40},
        {"frog tops at walking with Z", 0, {kRunKey, kRight}, 1, 1.5, 60, 6},
        {"walljump accelerates without turning", 1, {kLeft}, -1, 1.5, 40, 1, "walljump"},
        {"controls off brake on the ground", 2, {kRight}, 0, 1.5, 50, 1, "disablecontrols"},
        {"ice accelerates by 0.04", 0, {kRight}, 1, 1.5, 50, 1, nullptr, true},
        {"ice brakes by 0.025", 1.5, {}, 0, 1.5, 70, 1, nullptr, true},
        {"ice turns by 0.04", 1, {kLeft}, -1, 1.5, 60, 1, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> rows(10, "");
        rows.push_back("     V");
        rows.push_back("");
        rows.push_back(std::string(60, c.ice ? '~' : '#'));
        rows.push_back(std::string(60, '#'));
        Start(rows);
        ASSERT_NE(player, nullptr);
        SetGlobal(V::powerup, c.powerup);
        Set("hspeed", c.start);
        if (c.flag) Set(c.flag, 1);
        for (int k : c.keys) rig.Press(k);
        double h = F(c.start);
        for (int f = 1; f <= c.frames; ++f) {
            rig.Step();
            // The state is decided by the speed the frame starts with.
            ASSERT_EQ(Num("state"), std::fabs(h) <= kEpsilon ? 0 : 1) << "frame " << f;
            h = WalkFrame(h, c.dir, c.top, c.ice);
            ASSERT_EQ(Num("hspeed"), h) << "frame " << f;
        }
        if (c.flag && std::string(c.flag) == "walljump") { EXPECT_EQ(Num("direct"), 1) << "never turned"; }
        if (c.flag && std::string(c.flag) == "disablecontrols") { EXPECT_EQ(Num("direct"), 1); }
        for (int k : c.keys) rig.Release(k);
    }
    // The replay's own landmarks: walking settles at 1.4999995 in frame 25, running at 2.999998 in 50.
    double walk = 0, run = 0;
    for (int f = 1; f <= 50; ++f) {
        walk = WalkFrame(walk, 1, 1.5, false);
        run = WalkFrame(run, 1, 3, false);
        if (f == 25) { EXPECT_NEAR(walk, 1.4999995, 1e-7); }
    }
    EXPECT_NEAR(walk, 1.4999995, 1e-7);
    EXPECT_NEAR(run, 2.999998, 1e-6);
}

TEST_F(MovementTest, BrakingStepsHaveTheirSizes) {
    StartFlat();
    ASSERT_NE(player, nullptr);
    struct Case {
        const char* what;
        std::vector<int> keys;
        double start, delta;
    };
    const Case cases[] = {{"full run let go", {}, 3, -0.075},
                          {"full run, Z let go, right held", {kRight}, 3, -0.025},
                          {"turning around", {kLeft}, 1.5, -0.135}};
    for (const Case& c : cases) {
        Reset();
        Set("hspeed", c.start);
        for (int k : c.keys) rig.Press(k);
        rig.Step();
        EXPECT_NEAR(Num("hspeed") - c.start, c.delta, 1e-6) << c.what;
        for (int k : c.keys) rig.Release(k);
    }
}

TEST_F(MovementTest, DuckingBrakesAndIgnoresTheKeysAndControlsOffKeepSpeedInTheAir) {
    StartFlat();
    ASSERT_NE(player, nullptr);
    Set("hspeed", 3);
    Set("isduck", 1);
    Hold({kDown, kRight, kRunKey});
    std::vector<double> seen;
    for (int f = 0; f < 3; ++f) {
        rig.Step();
        seen.push_back(Num("hspeed"));
    }
    Let({kDown, kRight, kRunKey});
    EXPECT_EQ(seen, (std::vector<double>{F(2.95), F(F(2.95) - 0.05), F(F(F(2.95) - 0.05) - 0.05)}));
    EXPECT_EQ(Num("isduck"), 1);

    // In the air with controls off nothing brakes or pushes.
    Reset();
    SetAll({{"y", 20}, {"state", 2}, {"statedelay", 5}, {"hspeed", 2}, {"disablecontrols", 1}, {"direct", 1}});
    Hold({kLeft});
    rig.Step(5);
    Let({kLeft});
    EXPECT_EQ(Num("hspeed"), 2);
    EXPECT_EQ(Num("direct"), 1);
}

// Off the edge the state holds for five frames (statedelay 1 to 5) and turns to the air on the sixth;
// a jump in the fifth is a ground jump, in the sixth nothing.
TEST_F(MovementTest, ALedgeGivesFiveGraceFrames) {
    Start({"", "", "", "", "", "", "", "", "", "", "     V", "", "##########" + std::string(30, ' '), "##########", "", "", "", "", "", ""});
    ASSERT_NE(player, nullptr);
    const auto offTheEdge = [&] {
        Reset(200);   // past the floor's right end (159), feet at the floor's top row
        Set("state", 1);
        Set("hspeed", 0.5);
        Set("disablecontrols", 1);   // no braking to stand still: it keeps moving
    };
    offTheEdge();
    std::vector<std::pair<double, double>> seen;
    for (int f = 1; f <= 6; ++f) {
        rig.Step();
        seen.push_back({Num("state"), Num("statedelay")});
    }
    const std::vector<std::pair<double, double>> want = {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 5}};
    EXPECT_EQ(seen, want);

    for (int jumpAt : {5, 6}) {
        offTheEdge();
        Set("disablecontrols", 0);
        Set("hspeed", 0);
        rig.Step(jumpAt - 1);
        const int from = rig.StepNumber();
        Tap(kJump);
        if (jumpAt == 5) {
            EXPECT_EQ(Num("jumpnow"), 1);
            EXPECT_LT(Num("vspeed"), -3) << "a ground jump";
            EXPECT_EQ(Played(from), std::vector<std::string>{"play snd_jump"});
        } else {
            EXPECT_EQ(Num("jumpnow"), 0);
            EXPECT_GT(Num("vspeed"), 0);
            EXPECT_TRUE(Played(from).empty());
        }
        Flush();
    }

    // Touching the floor with gravity on is no ground.
    Reset();
    SetAll({{"state", 1}, {"gravity", 0.3}});
    rig.Step();
    EXPECT_EQ(Num("statedelay"), 1);
}

// The jump's speed by the first row that holds; after the frame the motion has added the held
// jump's gravity of 0.1.
TEST_F(MovementTest, TheJumpTable) {
    StartFlat();
    ASSERT_NE(player, nullptr);
    rig.Set(ctrl, "alarm", kit::Value(-1), 7);   // the P-meter stays as set
    struct Case {
        double h, powerup, pmeter, v;
    };
    const Case cases[] = {{0, 1, 0, -3.85},   {1, 1, 0, -3.85},   {1.1, 1, 0, -4.05}, {2.8, 1, 0, -4.05},
                          {2.81, 1, 0, -4.5}, {-2.81, 1, 0, -4.5}, {0, 6, 0, -4.5},   {0, 22, 6, -6.7},
                          {0, 22, 5, -3.85},  {2, 22, 5, -4.05}};
    for (const Case& c : cases) {
        Reset();
        SetGlobal(V::powerup, c.powerup);
        rig.Set(ctrl, "pmeter", kit::Value(c.pmeter));
        Set("hspeed", c.h);
        const int from = rig.StepNumber();
        Tap(kJump);
        Motion m;
        m.v = F(c.v);
        m.g = 0.1;
        m.Apply();
        EXPECT_EQ(Num("vspeed"), m.v) << "hspeed " << c.h << " power-up " << c.powerup << " meter " << c.pmeter;
        EXPECT_EQ(Num("state"), 2);
        EXPECT_EQ(Num("jumpnow"), 1);
        EXPECT_EQ(Played(from), std::vector<std::string>{"play snd_jump"});
        Flush();
    }
}

// A spin plays its sound and arms the throw alarm; the spin flag then lasts only with empty hands.
TEST_F(MovementTest, SpinJumpsByUpInTheAirAndOffAMount) {
    StartFlat();
    ASSERT_NE(player, nullptr);
    struct Case {
        const char* what;
        double holding, pallik;
        bool up, spin;
        double stompstyle;
    };
    const Case cases[] = {{"up and jump spins", 0, 0, true, true, 1},
                          {"holding on foot: plain", 1, 0, true, false, 0},
                          // Getting off frees the hands (the mount's end), so the spin flag stays.
                          {"holding on a mount: spin and off", 1, 1, true, true, 1},
                          {"on a mount without up: plain, mount kept", 0, 1, false, false, 0}};
    for (const Case& c : cases) {
        Reset();
        Set("holding", c.holding);
        SetGlobal(V::pallik, c.pallik);
        if (c.pallik > 0) rig.Create(R::obj_pallik, 88, 176);
        if (c.up) rig.Press(kUp);
        const int from = rig.StepNumber();
        Tap(kJump);
        if (c.up) rig.Release(kUp);
        EXPECT_EQ(Num("stompstyle"), c.stompstyle) << c.what;
        EXPECT_EQ(Num("alarm", 7), c.spin ? 10 : -1) << c.what;
        EXPECT_EQ(Played(from), std::vector<std::string>{c.spin ? "play snd_spin" : "play snd_jump"}) << c.what;
        EXPECT_EQ(Num("state"), 2);
        Flush();
        EXPECT_EQ(rig.Instances(R::obj_pallik_abandon).size(), c.spin && c.pallik > 0 ? 1u : 0u) << c.what;
        // The mount, or the free one it left, goes before the next case lands on it.
        for (const int mount : {R::obj_pallik, R::obj_pallik_abandon})
            for (CInstance* m : rig.Instances(mount)) builtin::Number("instance_destroy", {builtin::N(Id(m))});
        SetGlobal(V::pallik, 0);
        Set(player, "alarm", -1, 7);
    }
}

TEST_F(MovementTest, AHeldJumpFallsAtATenthUntilTheKeyIsLetGo) {
    StartFlat();
    ASSERT_NE(player, nullptr);
    for (bool letGo : {true, false}) {
        Reset();
        rig.Press(kJump);
        rig.Step();
        const double first = Num("gravity");
        if (letGo) rig.Release(kJump);
        rig.Step();
        EXPECT_EQ(first, F(0.1));
        EXPECT_EQ(Num("gravity"), F(letGo ? 0.3 : 0.1)) << (letGo ? "let go" : "held");
        EXPECT_EQ(Num("jumpnow"), letGo ? 2 : 1);
        rig.Release(kJump);
        rig.Step();
    }
}

TEST_F(MovementTest, ThePropellerJumpsOnceMoreAndSpinsDownSlowly) {
    StartFlat();
    ASSERT_NE(player, nullptr);
    SetGlobal(V::powerup, 15);
    Reset();
    Tap(kJump);
    EXPECT_EQ(Num("stompstyle"), 0) << "the first jump is plain";
    rig.Step(8);
    const int from = rig.StepNumber();
    Tap(kJump);
    EXPECT_EQ(Num("stompstyle"), 1) << "the second press spins";
    EXPECT_EQ(Played(from), std::vector<std::string>{"play snd_spin"});
    EXPECT_EQ(Num("jumpnow"), 1);
    EXPECT_EQ(Num("gravity"), F(0.05)) << "a held spin rising: half of 0.1";
    Motion jump;
    jump.v = F(-3.85);
    jump.g = 0.05;
    jump.Apply();
    EXPECT_EQ(Num("vspeed"), jump.v) << "the second jump sets the speed again";
    rig.Step(2);
    const double v = Num("vspeed");
    const int again = rig.StepNumber();
    Tap(kJump);
    EXPECT_TRUE(Played(again).empty()) << "a third press does nothing";
    EXPECT_GT(Num("vspeed"), v);
    // Falling in the spin: capped at 1, drilling at 4 with down held.
    for (int f = 0; f < 40 && Num("vspeed") < 1.2; ++f) rig.Step();
    Motion m;
    m.v = 1;
    m.g = 0.15;
    m.Apply();
    EXPECT_EQ(Num("vspeed"), m.v);
    rig.Press(kDown);
    rig.Step();
    rig.Release(kDown);
    m.v = 4;
    m.Apply();
    EXPECT_EQ(Num("vspeed"), m.v);
}

// Climbing on: up in a climbable area, or down while in the air; down on the ground does not.
TEST_F(MovementTest, ClimbingStartsByUpOrByDownInTheAir) {
    Start({"", "", "", "", "", "", "", "", "", "", "     V", "", "#################", "#################"});
    ASSERT_NE(player, nullptr);
    CInstance* area = rig.Create(R::obj_climb, 64, 96);
    Set(area, "image_xscale", 4);
    Set(area, "image_yscale", 6);   // 64 x 96 from (64, 96): the player's spot inside it
    struct Case {
        const char* what;
        int key;
        bool air, grabs;
    };
    const Case cases[] = {{"up on the ground", kUp, false, true},
                          {"down on the ground", kDown, false, false},
                          {"down while falling", kDown, true, true}};
    for (const Case& c : cases) {
        Reset();
        if (c.air) SetAll({{"y", 130}, {"state", 2}, {"statedelay", 5}, {"vspeed", 2}, {"gravity", 0.3}, {"hspeed", 1}});
        rig.Press(c.key);
        rig.Step();
        rig.Release(c.key);
        EXPECT_EQ(Num("state") == 3, c.grabs) << c.what;
        if (c.grabs) {
            EXPECT_EQ(Num("gravity"), 0) << c.what;
            EXPECT_EQ(Num("speed"), 0) << c.what;
            EXPECT_EQ(Num("hspeed"), 0) << c.what;
        }
    }
}

TEST_F(MovementTest, SlidesStartForMovingSuitsAndAtTheEdgeOfASlope) {
    Start({"", "", "", "", "", "", "", "", "", "", "     V", "", "##########                   ", "##########"});
    ASSERT_NE(player, nullptr);
    // A steep slope rising right whose top-right corner is at (255, 192): a player standing at its
    // top has one bottom corner over it.
    rig.Create(R::obj_slope_sr, 240, 192);
    struct Case {
        const char* what;
        double powerup, x, h;
        bool slider, event;
    };
    const Case cases[] = {{"shell suit moving", 13, 88, 1, true, true},
                          {"penguin suit moving", 14, 88, 1, true, true},
                          {"shell suit standing on flat ground", 13, 88, 0, false, false},
                          {"flat ground, plain form", 1, 88, 1, false, false},
                          {"one corner over the slope", 1, 251, 0, true, false}};
    for (const Case& c : cases) {
        for (CInstance* s : rig.Instances(R::obj_slider)) builtin::Number("instance_destroy", {builtin::N(Id(s))});
        SetGlobal(V::powerup, c.powerup);
        Reset(c.x);
        Set("hspeed", c.h);
        Set("state", c.h == 0 ? 0 : 1);
        if (c.x > 200) {
            // Standing at the slope's top edge: the feet on the row above its highest pixel.
            Set("y", 192 - 31 - 1);
        }
        rig.Press(kDown);
        rig.Step();
        rig.Release(kDown);
        EXPECT_EQ(Count(R::obj_slider), c.slider ? 1u : 0u) << c.what;
    }
}

}  // namespace

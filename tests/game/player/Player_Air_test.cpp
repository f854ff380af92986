// The power-up forms' moves in the air, over StartFlat's floor, with the jump key scripted. After
// each step a speed the move set has also had the frame's gravity added by the engine's motion.
#include "PlayerTest.h"

using namespace playertest;

namespace ZK_UNITY_ID {

class AirTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        ASSERT_NE(StartFlat(), nullptr);
        rig.LogCalls({"audio_play_sound", "audio_stop_sound"});
        rig.Set(ctrl, "alarm", kit::Value(-1), 7);   // the P-meter stays where a test puts it
    }
    // High in the air, past the jump's held phase, everything of the last flight cleared.
    // A step first, so a key let go by the last case is not seen as released by the next.
    void Air(double powerup, double vspeed, double y = 60) {
        rig.Step();
        SetGlobal(V::powerup, powerup);
        SetGlobal(V::pallik, 0);
        rig.Set(ctrl, "pmeter", kit::Value(0));
        SetAll({{"x", 88}, {"y", y}, {"hspeed", 0}, {"vspeed", vspeed}, {"gravity", 0.3}, {"state", 2}, {"statedelay", 5},
                {"jumpnow", 2}, {"isduck", 0}, {"stompstyle", 0}, {"disablecontrols", 0}, {"holding", 0}, {"isfloating", 0},
                {"floatnow", 0}, {"powerupfly", 0}, {"wiggle", 0}, {"squirrelpropel", 0}, {"doublejump", 0}, {"walljump", 0},
                {"direct", 1}, {"isswim", 0}});
    }
    // One step with the jump key pressed in it (and held after, when `keep`).
    void PressJump(bool keep = false) {
        rig.Press(kJump);
        rig.Step();
        if (!keep) rig.Release(kJump);
    }
    // The vertical speed the engine's motion leaves after a move set `v` with gravity `g` on.
    static double After(double v, double g = 0.3) {
        Motion m;
        m.v = F(v);
        m.g = g;
        m.Apply();
        return m.v;
    }
    int Calls(const std::string& part, size_t from) const {
        int n = 0;
        for (size_t i = from; i < rig.Log().size(); ++i) n += rig.Log()[i].find(part) != std::string::npos;
        return n;
    }
    std::string SpinLoop() const { return "call audio_play_sound(" + std::to_string(R::snd_spin) + ", 0, 1)"; }
    std::string SpinStop() const { return "call audio_stop_sound(" + std::to_string(R::snd_spin) + ")"; }
    CInstance* Block(int object, double x, double y, double w, double h) {
        CInstance* b = rig.Create(object, x, y);
        Set(b, "image_xscale", w);
        Set(b, "image_yscale", h);
        return b;
    }
};

// The tail wags only once its last wag has settled (wiggle below 12), never in a held jump's rise,
// and lifts the player only with a full P-meter.
TEST_F(AirTest, TailWag) {
    struct Case {
        const char* what;
        double powerup, wiggle, jumpnow, vspeed, pmeter, stompstyle;
        bool wags;
        double after;
    };
    const Case cases[] = {
        {"leaf, tail at rest", 4, 11, 2, 1, 0, 0, true, After(-0.5)},
        {"brakka", 5, 0, 2, 1, 0, 0, true, After(-0.5)},
        {"full meter flies", 4, 0, 2, 1, 6, 0, true, After(-4)},
        {"meter at 5 only breaks the fall", 4, 0, 2, 1, 5, 0, true, After(-0.5)},
        {"tail still wagging", 4, 12, 2, 1, 0, 0, false, After(1)},
        {"held jump rising", 4, 0, 1, -2, 0, 0, false, After(-2, 0.1)},
        {"after a spin", 4, 0, 2, 1, 0, 1, false, After(1)},
        {"plain form has no tail", 1, 0, 2, 1, 0, 0, false, After(1)},
    };
    for (const Case& c : cases) {
        Air(c.powerup, c.vspeed);
        SetAll({{"wiggle", c.wiggle}, {"jumpnow", c.jumpnow}, {"stompstyle", c.stompstyle}});
        rig.Set(ctrl, "pmeter", kit::Value(c.pmeter));
        const size_t from = rig.Log().size();
        PressJump();
        EXPECT_EQ(Calls("play snd_spin", from), c.wags ? 1 : 0) << c.what;
        EXPECT_EQ(Num("vspeed"), c.after) << c.what;
        if (c.wags) { EXPECT_EQ(Num("wiggle"), 15) << c.what << ": 16, then one counted down"; }
    }
}

// A wall on the right of the player's box (its right edge at 92), from y 96 to 176.
TEST_F(AirTest, WallCling) {
    Block(R::obj_solid, 93, 96, 1, 5);
    struct Case {
        const char* what;
        double powerup, vspeed, holding;
        bool key;
        double state, direct;
    };
    const Case cases[] = {
        {"ninja keeps facing the wall", 11, 1, 0, true, 4, 1},
        {"shroom turns away", 17, 1, 0, true, 4, -1},
        {"acorn turns away", 18, 1, 0, true, 4, -1},
        {"without the key", 11, 1, 0, false, 2, 1},
        {"rising", 11, -0.5, 0, true, 2, 1},
        {"hands full", 17, 1, 1, true, 2, 1},
        {"plain form", 1, 1, 0, true, 2, 1},
    };
    for (const Case& c : cases) {
        Air(c.powerup, c.vspeed, 110);
        Set("holding", c.holding);
        if (c.key) rig.Press(kRight);
        rig.Step();
        if (c.key) rig.Release(kRight);
        EXPECT_EQ(Num("state"), c.state) << c.what;
        EXPECT_EQ(Num("direct"), c.direct) << c.what;
        if (c.state == 4) {
            EXPECT_EQ(Num("vspeed"), 0) << c.what;
            EXPECT_EQ(Num("gravity"), 0) << c.what;
            EXPECT_EQ(Num("walljump"), 1) << c.what;
            EXPECT_EQ(Num("y"), 110) << c.what;
        }
    }
}

// The carrot sinks at 0.5 while the key is held; the float's loop starts once and stops in the
// frame the key is let go.
TEST_F(AirTest, CarrotFloat) {
    Air(10, 2);
    const size_t from = rig.Log().size();
    PressJump(true);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(Num("vspeed"), After(0.5)) << k;
        EXPECT_EQ(Num("isfloating"), 1) << k;
        rig.Step();
    }
    EXPECT_EQ(Calls(SpinLoop(), from), 1);
    EXPECT_EQ(Calls(SpinStop(), from), 0);
    rig.Release(kJump);
    rig.Step();
    EXPECT_EQ(Num("isfloating"), 0);
    EXPECT_EQ(Num("floatnow"), 0);
    EXPECT_EQ(Calls(SpinStop(), from), 1);
    EXPECT_EQ(Num("vspeed"), After(After(0.5)));
}

// The bee rises at 1.5 on 128 units of fuel: 8 to start from a fall, 1 per rising frame. Spent, it
// falls with the loop stopped; under a ceiling it only sinks, for free.
TEST_F(AirTest, BeeFlight) {
    Air(12, 1);
    const size_t from = rig.Log().size();
    PressJump(true);
    EXPECT_EQ(Num("vspeed"), After(-1.5));
    EXPECT_EQ(Num("powerupfly"), 8);
    Set("hspeed", 2);
    rig.Step();
    EXPECT_EQ(Num("vspeed"), After(-1.5));
    EXPECT_EQ(Num("powerupfly"), 9);
    EXPECT_EQ(Num("hspeed"), F(2 - 0.1)) << "beyond 1 the flight drags";
    Set("powerupfly", 127);
    rig.Step();
    EXPECT_EQ(Num("powerupfly"), 128);
    EXPECT_EQ(Num("isfloating"), 1);
    rig.Step();
    EXPECT_EQ(Num("isfloating"), 0);
    EXPECT_EQ(Num("vspeed"), After(After(-1.5))) << "falls";
    EXPECT_EQ(Calls(SpinLoop(), from), 1);
    EXPECT_EQ(Calls(SpinStop(), from), 1);
    rig.Release(kJump);

    Block(R::obj_solid, 80, 50, 1, 1);   // its bottom row at 65, the box's top
    Air(12, 1);
    PressJump(true);
    rig.Release(kJump);
    EXPECT_EQ(Num("vspeed"), After(0.5));
    EXPECT_EQ(Num("powerupfly"), 0);
    EXPECT_EQ(Num("isfloating"), 1);
}

// The acorn glides at 0.5 until it boosts, once per flight; after the boost it falls at 2 at most.
TEST_F(AirTest, AcornBoostAndGlide) {
    Air(18, -0.5);
    PressJump(true);   // rising: neither boost nor glide
    EXPECT_EQ(Num("squirrelpropel"), 0);
    Set("vspeed", 3);
    rig.Step();
    EXPECT_EQ(Num("vspeed"), After(0.5)) << "glide with the key held";
    rig.Release(kJump);

    Air(18, 3);
    size_t from = rig.Log().size();
    PressJump();
    EXPECT_EQ(Num("squirrelpropel"), 1);
    EXPECT_EQ(Num("jumpnow"), 1);
    EXPECT_EQ(Num("vspeed"), After(-3.85));
    EXPECT_EQ(Calls("play snd_spin", from), 1);
    Set("vspeed", 3);
    from = rig.Log().size();
    PressJump(true);
    rig.Release(kJump);
    EXPECT_EQ(Num("vspeed"), After(2)) << "no second boost, no glide, the fall capped";
    EXPECT_EQ(Calls("play snd_spin", from), 0);
}

// Clouds are numbered 1 to 3 after the highest in the room; with number 3 about nothing is made.
TEST_F(AirTest, CloudFlower) {
    for (double n : {1.0, 2.0}) Set(rig.Create(R::obj_cloud, 0, 0), "num", n);
    Air(19, 1);
    Set("x", 88.4);
    PressJump();
    const std::vector<CInstance*> clouds = rig.Instances(R::obj_cloud);
    ASSERT_EQ(clouds.size(), 3u);
    EXPECT_EQ(rig.Num(clouds[2], "num"), 3);
    EXPECT_EQ(rig.Num(clouds[2], "x"), 64);
    EXPECT_EQ(rig.Num(clouds[2], "y"), 92);
    EXPECT_EQ(Num("stompstyle"), 1);
    EXPECT_NEAR(Num("hspeed"), 0, 1e-6) << "stopped; the gravity's sideways part is a rounding";
    EXPECT_EQ(Num("vspeed"), After(-3));

    Air(19, 1);
    PressJump();
    EXPECT_EQ(Count(R::obj_cloud), 3u);
    EXPECT_EQ(Num("stompstyle"), 0);
}

// The flintak flaps each time its fall reaches the cap of 4 with the key held.
TEST_F(AirTest, FlintakFlap) {
    struct Case {
        double vspeed, holding;
        bool flaps;
    };
    for (const Case& c : {Case{4, 0, true}, Case{6, 0, true}, Case{3.9, 0, false}, Case{4, 1, false}}) {
        Air(22, c.vspeed);
        Set("holding", c.holding);
        const size_t from = rig.Log().size();
        PressJump();
        EXPECT_EQ(Calls("play snd_flintak", from), c.flaps ? 1 : 0) << c.vspeed;
        EXPECT_EQ(Num("vspeed"), c.flaps ? After(-2.8) : After(std::min(c.vspeed, 4.0))) << c.vspeed;
        EXPECT_EQ(Num("powerupfly"), c.flaps ? 1 : 0) << c.vspeed;
    }
}

// The crown double-jumps once per flight with a thump, and hovers up to 128 frames; a rise refills.
TEST_F(AirTest, CrownDoubleJumpAndHover) {
    Air(24, 1);
    const int step = rig.StepNumber();
    PressJump();
    EXPECT_EQ(Num("vspeed"), After(-3.85));
    EXPECT_EQ(Num("doublejump"), 1);
    EXPECT_EQ(Played(step), (std::vector<std::string>{"play snd_jump", "play snd_stomp"}));
    const std::vector<CInstance*> thumps = rig.Instances(R::obj_spinthump);
    ASSERT_EQ(thumps.size(), 1u);
    EXPECT_EQ(rig.Num(thumps[0], "x"), 88);
    EXPECT_EQ(rig.Num(thumps[0], "y"), 92);

    SetAll({{"vspeed", 1}, {"jumpnow", 2}, {"powerupfly", 5}});
    const double y = Num("y");
    PressJump(true);
    EXPECT_EQ(Count(R::obj_spinthump), 1u) << "one double jump per flight";
    EXPECT_EQ(Num("vspeed"), 0) << "hovering";
    EXPECT_EQ(Num("gravity"), 0);
    EXPECT_EQ(Num("y"), y);
    EXPECT_EQ(Num("powerupfly"), 6);
    Set("powerupfly", 127);
    rig.Step();
    EXPECT_EQ(Num("powerupfly"), 128);
    EXPECT_EQ(Num("vspeed"), 0);
    rig.Step();
    rig.Release(kJump);
    EXPECT_EQ(Num("vspeed"), After(0)) << "the hover is spent";
    Set("vspeed", -2);
    rig.Step();
    EXPECT_EQ(Num("powerupfly"), 0) << "a rise refills the hover";
}

// After a spin jump, and with controls off, no form has a move in the air.
TEST_F(AirTest, NothingAfterASpinOrWithoutControls) {
    for (const char* flag : {"stompstyle", "disablecontrols"}) {
        for (double form : {4.0, 10.0, 12.0, 18.0, 19.0, 22.0, 24.0}) {
            Air(form, 4);
            Set(flag, 1);
            const size_t clouds = Count(R::obj_cloud), thumps = Count(R::obj_spinthump);
            const size_t from = rig.Log().size();
            PressJump(true);
            rig.Release(kJump);
            EXPECT_EQ(Num("vspeed"), After(4)) << flag << " " << form;
            EXPECT_EQ(Num("isfloating"), 0) << flag << " " << form;
            EXPECT_EQ(Calls("play snd_", from) - Calls("play snd_music", from), 0) << flag << " " << form;
            EXPECT_EQ(Count(R::obj_cloud), clouds) << flag << " " << form;
            EXPECT_EQ(Count(R::obj_spinthump), thumps) << flag << " " << form;
        }
    }
}

}  // namespace

// Swimming on a small fixture: water from y 112 down to the floor at 192, the player inside it.
#include "PlayerTest.h"

using namespace playertest;

namespace ZK_UNITY_ID {

class SwimTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        ASSERT_NE(StartFlat(), nullptr);
        water = rig.Create(R::obj_swim, 0, 112);
        Set(water, "image_xscale", 40);
        Set(water, "image_yscale", 5);
        rig.LogCalls({"audio_play_sound", "audio_stop_sound"});
    }
    // Mid-water, sinking, hands and keys free.
    void Swimming(double powerup = 1, double vspeed = 1) {
        SetGlobal(V::powerup, powerup);
        SetGlobal(V::pallik, 0);
        SetAll({{"x", 88}, {"y", 130}, {"hspeed", 0}, {"vspeed", vspeed}, {"gravity", 0.125}, {"state", 2}, {"statedelay", 5},
                {"jumpnow", 0}, {"isduck", 0}, {"isswim", 1}, {"noisy", 0}, {"holding", 0}, {"stompstyle", 0},
                {"disablecontrols", 0}, {"swimtype", 0}});
    }
    void Keys(const std::vector<int>& keys, bool press) {
        for (int k : keys) press ? rig.Press(k) : rig.Release(k);
    }
    int Calls(const std::string& part, size_t from) const {
        int n = 0;
        for (size_t i = from; i < rig.Log().size(); ++i) n += rig.Log()[i].find(part) != std::string::npos;
        return n;
    }
    std::string Loop() const { return "call audio_play_sound(" + std::to_string(R::snd_swim) + ", 0, 1)"; }
    std::string StopSwim() const { return "call audio_stop_sound(" + std::to_string(R::snd_swim) + ")"; }
    CInstance* water = nullptr;
};

// The sink is cut to 1.5 before the engine adds the water's gravity, so a swimmer left alone moves
// 1.625 per frame; each stroke replaces the speed and plays one swim sound.
TEST_F(SwimTest, SinkingAndStrokes) {
    Swimming(1, 3);
    for (int k = 0; k < 3; ++k) {
        const double y = Num("y");
        rig.Step();
        EXPECT_EQ(Num("vspeed"), 1.625);
        EXPECT_EQ(Num("y"), y + 1.625);
    }
    struct Case {
        const char* what;
        std::vector<int> keys;
        double stroke;
    };
    const Case cases[] = {{"up", {kUp}, -3.5}, {"down", {kDown}, -1}, {"no direction", {}, -2.5}, {"up and down", {kUp, kDown}, -3.5}};
    for (const Case& c : cases) {
        Swimming();
        Keys(c.keys, true);
        rig.Step();
        const size_t from = rig.Log().size();
        rig.Press(kJump);
        rig.Step();
        rig.Release(kJump);
        Keys(c.keys, false);
        EXPECT_EQ(Num("vspeed"), F(c.stroke + 0.125)) << c.what;
        EXPECT_EQ(Num("state"), 2) << c.what;
        EXPECT_EQ(Calls("play snd_swim", from), 1) << c.what;
        rig.Step();
    }
    Swimming();
    Set("disablecontrols", 1);
    rig.Press(kJump);
    rig.Step();
    rig.Release(kJump);
    EXPECT_EQ(Num("vspeed"), 1.125) << "no stroke with controls off";
}

// The frog and the penguin swim in eight directions at 1.5 with no gravity, the sound looping while
// they move; with an item in their hands they swim by strokes like everyone else.
TEST_F(SwimTest, FrogAndPenguinSwimFreely) {
    struct Case {
        const char* what;
        double powerup;
        std::vector<int> keys;
        double h, v, swimtype;
        bool loop;
    };
    const Case cases[] = {
        {"frog up and right", 6, {kUp, kRight}, 1.5, -1.5, 0, true},
        {"penguin down", 14, {kDown}, 0, 1.5, 2, true},
        {"frog up", 6, {kUp}, 0, -1.5, 1, true},
        {"up and down cancel, left", 6, {kUp, kDown, kLeft}, -1.5, 0, 0, true},
        {"all four cancel", 14, {kUp, kDown, kLeft, kRight}, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        Swimming(c.powerup);
        Set("swimtype", 7);
        Keys(c.keys, true);
        const size_t from = rig.Log().size();
        rig.Step();
        EXPECT_EQ(Num("hspeed"), c.h) << c.what;
        EXPECT_EQ(Num("vspeed"), c.v) << c.what;
        EXPECT_EQ(Num("gravity"), 0) << c.what;
        if (c.h != 0 || c.v != 0) { EXPECT_EQ(Num("swimtype"), c.swimtype) << c.what; }
        EXPECT_EQ(Num("noisy"), c.loop ? 1 : 0) << c.what;
        EXPECT_EQ(Calls(Loop(), from), c.loop ? 1 : 0) << c.what;
        Keys(c.keys, false);
        rig.Step();
        EXPECT_EQ(Num("noisy"), 0) << c.what << ": stopped";
        EXPECT_EQ(Calls(StopSwim(), from), c.loop ? 1 : 0) << c.what;
    }
    Swimming(6);
    Set("holding", 1);
    rig.Press(kUp);
    rig.Step();
    rig.Release(kUp);
    EXPECT_EQ(Num("vspeed"), 1.125) << "a frog with an item sinks";
}

// On the bottom a swimmer walks at 0.5 at most; after a stroke it can swim at up to 1.5.
TEST_F(SwimTest, TheBottomIsSlow) {
    Swimming();
    SetAll({{"y", 160}, {"vspeed", 0}, {"gravity", 0}, {"state", 0}, {"statedelay", 0}});
    rig.Press(kRight);
    rig.Step(15);
    EXPECT_EQ(Num("hspeed"), 0.5);
    EXPECT_EQ(Num("state"), 1);
    rig.Press(kJump);
    rig.Step();
    rig.Release(kJump);
    rig.Step(30);
    EXPECT_GT(Num("hspeed"), 1.4);
    EXPECT_LE(Num("hspeed"), 1.5);
    rig.Release(kRight);
}

// Crossing the surface upward splashes once; with the jump key held the player jumps out.
TEST_F(SwimTest, Surfacing) {
    for (const bool jump : {false, true}) {
        Swimming(1, -2);
        if (jump) {
            rig.Press(kJump);
            rig.Step();
            Swimming(1, -2);
        }
        // Feet 2 px above the surface at 112: out, and in again 2 px lower.
        Set("y", 79);
        rig.Step();
        if (jump) rig.Release(kJump);
        EXPECT_EQ(Num("isswim"), 0) << jump;
        const std::vector<CInstance*> splashes = rig.Instances(R::obj_smoke);
        ASSERT_EQ(splashes.size(), 1u) << jump;
        EXPECT_EQ(rig.Num(splashes[0], "x"), 80);
        EXPECT_EQ(rig.Num(splashes[0], "y"), 96);
        EXPECT_EQ(rig.Num(splashes[0], "sprite_index"), R::spr_splash);
        EXPECT_EQ(Num("jumpnow"), jump ? 1 : 0);
        EXPECT_EQ(Num("vspeed"), jump ? F(F(-3.85) + 0.125) : F(-2 + 0.125)) << jump;
        builtin::Number("instance_destroy", {builtin::N(Id(splashes[0]))});
    }
    Swimming();
    Set("y", 20);
    rig.Step();
    EXPECT_EQ(Num("isswim"), 0);
    EXPECT_EQ(Count(R::obj_smoke), 0u) << "far above the water: no splash";
}

// Swimming is never a spin, except in the shoe.
TEST_F(SwimTest, OnlyTheShoeKeepsItsSpin) {
    for (const double pallik : {0.0, 1.0, 2.0}) {
        Swimming();
        SetGlobal(V::pallik, pallik);
        Set("stompstyle", 1);
        rig.Step();
        EXPECT_EQ(Num("stompstyle"), pallik == 2 ? 1 : 0) << pallik;
    }
    SetGlobal(V::pallik, 0);
}

}  // namespace

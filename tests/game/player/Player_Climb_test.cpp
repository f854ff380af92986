// Climbing a vine or a net and clinging to a wall, on StartFlat's floor (its top at 192).
#include "PlayerTest.h"

using namespace playertest;

namespace ZK_UNITY_ID {

class ClimbTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        ASSERT_NE(StartFlat(), nullptr);
        rig.LogCalls({"audio_play_sound", "audio_stop_sound"});
    }
    CInstance* Block(int object, double x, double y, double w, double h) {
        CInstance* b = rig.Create(object, x, y);
        Set(b, "image_xscale", w);
        Set(b, "image_yscale", h);
        return b;
    }
    void Remove(CInstance* i) { builtin::Number("instance_destroy", {builtin::N(Id(i))}); }
    void Put(double x, double y, double state, double powerup = 1) {
        SetGlobal(V::powerup, powerup);
        SetAll({{"x", x}, {"y", y}, {"hspeed", 0}, {"vspeed", 0}, {"gravity", 0}, {"state", state}, {"statedelay", 0},
                {"jumpnow", 0}, {"isduck", 0}, {"isswim", 0}, {"holding", 0}, {"disablecontrols", 0}, {"netsmack", 0}});
    }
    void Keys(const std::vector<int>& keys, bool press) {
        for (int k : keys) press ? rig.Press(k) : rig.Release(k);
    }
    // The sounds since step `from` that are one of the player's jumps.
    std::vector<std::string> Jumps(int from) const {
        std::vector<std::string> out;
        for (const std::string& l : Played(from))
            if (l == "play snd_jump" || l == "play snd_stomp" || l == "play snd_bump") out.push_back(l);
        return out;
    }
};

// A vine from y 96 to the floor: the keys move 1 px per axis, opposite keys cancel.
TEST_F(ClimbTest, ClimbingMovesByTheKeys) {
    Block(R::obj_climb, 80, 96, 1, 6);
    struct Case {
        const char* what;
        std::vector<int> keys;
        double dx, dy;
    };
    const Case cases[] = {{"up and right", {kUp, kRight}, 1, -1},
                          {"up and down", {kUp, kDown}, 0, 0},
                          {"left", {kLeft}, -1, 0},
                          {"down and both sides", {kDown, kLeft, kRight}, 0, 1},
                          {"nothing", {}, 0, 0}};
    for (const Case& c : cases) {
        Put(88, 120, 3);
        Keys(c.keys, true);
        rig.Step(3);
        Keys(c.keys, false);
        EXPECT_EQ(Num("x"), 88 + 3 * c.dx) << c.what;
        EXPECT_EQ(Num("y"), 120 + 3 * c.dy) << c.what;
        EXPECT_EQ(Num("state"), 3) << c.what;
    }
    Put(88, 120, 3);
    Set("disablecontrols", 1);
    Keys({kUp, kRight}, true);
    rig.Press(kJump);
    const int from = rig.StepNumber();
    rig.Step(2);
    Keys({kUp, kRight, kJump}, false);
    EXPECT_EQ(Num("x"), 88);
    EXPECT_EQ(Num("y"), 120);
    EXPECT_EQ(Num("state"), 3) << "controls off: hanging still";
    EXPECT_TRUE(Jumps(from).empty());
}

// Climbing ends on the ground in the same frame, above the vine's top, or by a jump off.
TEST_F(ClimbTest, ClimbingEnds) {
    Block(R::obj_climb, 80, 96, 1, 6);
    Put(88, 159, 3);
    rig.Press(kDown);
    rig.Step();
    EXPECT_EQ(Num("y"), 160);
    EXPECT_EQ(Num("state"), 3);
    rig.Step();
    rig.Release(kDown);
    EXPECT_EQ(Num("state"), 0) << "the feet reached the floor";
    rig.Step();
    EXPECT_EQ(Num("y"), 160) << "standing on it";

    // The box's bottom at y + 31: at y 65 it still reaches the vine at 96, one pixel higher it does not.
    Put(88, 65, 3);
    rig.Press(kUp);
    rig.Step();
    EXPECT_EQ(Num("state"), 3);
    rig.Step();
    rig.Release(kUp);
    EXPECT_EQ(Num("state"), 0);
    EXPECT_EQ(Num("jumpnow"), 0);
    const double top = Num("y");
    rig.Step(8);
    EXPECT_EQ(Num("state"), 2);
    EXPECT_GT(Num("y"), top) << "falls";

    Put(88, 120, 3);
    const int from = rig.StepNumber();
    rig.Press(kRight);
    rig.Press(kJump);
    rig.Step();
    rig.Release(kJump);
    rig.Release(kRight);
    EXPECT_EQ(Num("vspeed"), -3.75);
    EXPECT_EQ(Num("hspeed"), 1);
    EXPECT_EQ(Num("state"), 2);
    EXPECT_EQ(Num("jumpnow"), 1);
    EXPECT_EQ(Jumps(from), std::vector<std::string>{"play snd_jump"});
}

// The action key on a net punches for two frames; on a vine it does nothing; neither arms the
// action key's alarm.
TEST_F(ClimbTest, TheNetPunch) {
    for (const bool net : {true, false}) {
        CInstance* area = Block(net ? R::obj_climb_net : R::obj_climb, 80, 96, 1, 6);
        Put(88, 120, 3);
        const int from = rig.StepNumber();
        rig.Press(kRunKey);
        rig.Step();
        rig.Release(kRunKey);
        EXPECT_EQ(Num("netsmack"), net ? 1 : 0) << net;
        EXPECT_EQ(Num("alarm", 10), -1) << net;
        EXPECT_EQ(Jumps(from), net ? std::vector<std::string>{"play snd_bump"} : std::vector<std::string>{}) << net;
        rig.Step();
        EXPECT_EQ(Num("netsmack"), net ? 1 : 0) << net;
        rig.Step();
        EXPECT_EQ(Num("netsmack"), 0) << net;
        Remove(area);
    }
}

class WallTest : public ClimbTest {
protected:
    // A wall from y 96 to 176 just right of the player's box at x 88 (its right edge at 92).
    void SetUp() override {
        ClimbTest::SetUp();
        Block(R::obj_solid, 93, 96, 1, 5);
    }
    void Cling(double powerup, double direct, double y = 120) {
        Put(88, y, 4, powerup);
        Set("direct", direct);
    }
};

// The ninja climbs the wall it faces and falls past its top; the shroom slides down at exactly 1
// and lets go at the ground; the acorn holds still.
TEST_F(WallTest, EachFormHoldsOnItsOwnWay) {
    Cling(11, 1, 67);
    rig.Press(kUp);
    std::vector<double> ys;
    for (int k = 0; k < 3; ++k) {
        rig.Step();
        ys.push_back(Num("y"));
    }
    rig.Release(kUp);
    // The strip from y + 9 to y + 30 loses the wall's top row (96) above y 66; the rise goes on
    // without gravity in that frame.
    EXPECT_EQ(ys, (std::vector<double>{66, 65, 64}));
    EXPECT_EQ(Num("state"), 2) << "past the wall's top";
    EXPECT_EQ(Num("jumpnow"), 0);

    Cling(17, -1, 157);
    ys.clear();
    std::vector<double> states;
    for (int k = 0; k < 4; ++k) {
        rig.Step();
        ys.push_back(Num("y"));
        states.push_back(Num("state"));
    }
    EXPECT_EQ(ys, (std::vector<double>{158, 159, 160, 160}));
    EXPECT_EQ(states, (std::vector<double>{4, 4, 4, 2})) << "lets go on the ground";

    Cling(18, -1);
    rig.Step(10);
    EXPECT_EQ(Num("y"), 120);
    EXPECT_EQ(Num("state"), 4);
}

// The key away from the wall lets the shroom and the acorn go, not the ninja; another form lets go
// in the next frame.
TEST_F(WallTest, LettingGo) {
    struct Case {
        const char* what;
        double powerup, direct;
        int key;
        double state;
    };
    const Case cases[] = {{"shroom, away", 17, -1, kLeft, 2}, {"acorn, away", 18, -1, kLeft, 2},
                          {"ninja, away", 11, 1, kLeft, 4},   {"acorn, toward", 18, -1, kRight, 4},
                          {"plain form", 1, -1, 0, 2},        {"shroom facing the wall", 17, 1, 0, 2}};
    for (const Case& c : cases) {
        Cling(c.powerup, c.direct);
        if (c.key) rig.Press(c.key);
        rig.Step();
        if (c.key) rig.Release(c.key);
        EXPECT_EQ(Num("state"), c.state) << c.what;
        if (c.state == 2) { EXPECT_EQ(Num("jumpnow"), 0) << c.what; }
    }
}

// A wall jump kicks away from the wall at 3; the shroom and the acorn stomp off it with a thump.
// With controls off no one jumps, the ninja stops and the shroom still slides.
TEST_F(WallTest, WallJumps) {
    struct Case {
        double powerup, direct;
        bool thump;
    };
    for (const Case& c : {Case{11, 1, false}, Case{17, -1, true}, Case{18, -1, true}}) {
        Cling(c.powerup, c.direct);
        const size_t thumps = Count(R::obj_spinthump);
        const int from = rig.StepNumber();
        rig.Press(kJump);
        rig.Step();
        rig.Release(kJump);
        EXPECT_EQ(Num("vspeed"), -3.75) << c.powerup;
        EXPECT_EQ(Num("hspeed"), -3) << c.powerup;
        EXPECT_EQ(Num("direct"), -1) << c.powerup;
        EXPECT_EQ(Num("state"), 2) << c.powerup;
        EXPECT_EQ(Num("jumpnow"), 1) << c.powerup;
        EXPECT_EQ(Jumps(from), c.thump ? (std::vector<std::string>{"play snd_jump", "play snd_stomp"})
                                       : std::vector<std::string>{"play snd_jump"})
            << c.powerup;
        EXPECT_EQ(Count(R::obj_spinthump), thumps + (c.thump ? 1 : 0)) << c.powerup;
        if (c.thump && Count(R::obj_spinthump) > thumps) {
            CInstance* t = rig.Instances(R::obj_spinthump).back();
            EXPECT_EQ(rig.Num(t, "x"), 88);
            EXPECT_EQ(rig.Num(t, "y"), 152);
        }
    }
    for (const double form : {11.0, 17.0}) {
        Cling(form, form == 11 ? 1 : -1);
        Set("disablecontrols", 1);
        rig.Press(kUp);
        rig.Press(kJump);
        rig.Step();
        rig.Release(kJump);
        rig.Release(kUp);
        EXPECT_EQ(Num("state"), 4) << form;
        EXPECT_EQ(Num("vspeed"), form == 11 ? 0 : 1) << form;
        EXPECT_EQ(Num("y"), form == 11 ? 120 : 121) << form;
    }
}

}  // namespace

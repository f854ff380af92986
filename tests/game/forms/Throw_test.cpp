// The fire flower's throw end to end: real keys to a live player in a section, the balls flying
// and bursting as they do in play, and the limits counting only live balls.
#include <algorithm>

#include "forms/ShotsTest.h"

namespace shotstest {
namespace ZK_UNITY_ID {

constexpr int kControl = 17, kLeft = 37, kUp = 38, kRight = 39, kJump = 'X';

class ThrowTest : public ShotsTest {
protected:
    void SetUp() override {
        ParentsTest::SetUp();
        if (HasFailure()) return;
        std::vector<std::string> rows(10, "");
        rows.push_back("     V");   // the player's 32-px body stands on the floor
        rows.push_back("");
        rows.push_back(std::string(64, '#'));
        rows.push_back(std::string(64, '#'));
        Level(rows);
        // The start-up barrier lifted, so the keys work from the first step.
        Set(ctrl, "barrier", 0);
        Set(ctrl, "alarm", -1, 6);
        player = Player();
        ASSERT_NE(player, nullptr);
        SetGlobal(V::powerup, 2);
        rig.Step(5);
    }
    // Control pressed for one step and let go: the throw comes in the step after the press. The
    // balls made by it.
    std::vector<CInstance*> PressControl() {
        const int mark = Mark();
        rig.Press(kControl);
        rig.Step();
        rig.Release(kControl);
        rig.Step();
        return Since(R::obj_fireball, mark);
    }

    // The shots of `object` made by one press of Control (the throw comes in the step after the
    // press); the player's speed and facing as the throw finds them.
    std::vector<CInstance*> Press(int object, double* hspeed = nullptr, double* direct = nullptr) {
        const int mark = Mark();
        rig.Press(kControl);
        rig.Step();
        rig.Release(kControl);
        if (hspeed) *hspeed = rig.Num(player, "hspeed");
        if (direct) *direct = rig.Num(player, "direct");
        rig.Step();
        return Since(object, mark);
    }

    CInstance* player = nullptr;
};

// The other shots' power-ups: each first press makes its shot where the throw puts it, at its
// speed for a player standing facing right.
struct Thrower {
    const char* name;
    int powerup, object;
    double dx, dy, hspeed;
    bool spins;   // a spin jump throws it too
};
constexpr Thrower kThrowers[] = {
    {"hammer suit", 3, R::obj_hammer, 0, 16, 1.5, true},
    {"bomb shroom", 7, R::obj_minibomb, -4, 16, 1.5, false},
    {"super flower", 9, R::obj_superball, 0, 16, 2, true},
    {"ninja suit", 11, R::obj_shuriken, 0, 20, 5, true},
    {"boomerang flower", 16, R::obj_boomerang_b, -8, 16, 1.5, false},
};

// Two balls at a time; a press beyond that makes nothing and leaves the pose; once one has burst
// the next press throws again. A ball thrown while running keeps 3 px a step.
TEST_F(ThrowTest, TheFireFlowerThrowsTwoLiveBallsAtATime) {
    rig.Press(kRight);
    rig.Step(20);
    ASSERT_GT(rig.Num(player, "hspeed"), 1) << "running";
    std::vector<CInstance*> first = PressControl();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(CountLog("play snd_fireball", rig.StepNumber() - 1), 1);
    EXPECT_EQ(rig.Num(player, "firing"), 8) << "set to 9 by the throw, counted down at the step's end";
    for (int k = 0; k < 10; ++k) {
        const double x = rig.Num(first[0], "x");
        rig.Step();
        ASSERT_EQ(rig.Num(first[0], "x"), x + 3);
    }
    rig.Release(kRight);
    ASSERT_EQ(PressControl().size(), 1u);
    rig.Step(20);
    const double firing = rig.Num(player, "firing");
    EXPECT_TRUE(PressControl().empty()) << "two alive";
    EXPECT_EQ(rig.Num(player, "firing"), firing);
    EXPECT_EQ(Count(R::obj_fireball), 2u);
    UserEvent(first[0], 0);
    EXPECT_EQ(Count(R::obj_fireball), 1u) << "a burst ball is no longer counted";
    EXPECT_EQ(PressControl().size(), 1u);
}

// A spin jump throws forward 10 steps after the jump and backward 19 steps after it; with two
// balls alive the first throw makes nothing, and the second still comes once one has gone.
TEST_F(ThrowTest, SpinThrowsComeAfterTenAndNineteenStepsEvenAfterARefusal) {
    struct Case {
        int alive;               // balls bouncing at the player's feet at the jump
        std::vector<int> made;   // steps after the jump at which a ball is made
    };
    for (const Case& c : {Case{0, {10, 19}}, Case{2, {19}}}) {
        SCOPED_TRACE(std::to_string(c.alive) + " alive");
        Clean();
        std::vector<CInstance*> waiting;
        for (int n = 0; n < c.alive; ++n) waiting.push_back(Make(R::obj_fireball, rig.Num(player, "x"), rig.Num(player, "y") + 16));
        rig.Step(10);
        ASSERT_EQ(rig.Num(player, "state"), 0);
        rig.Press(kUp);
        rig.Press(kJump);
        rig.Step();
        rig.Release(kUp);
        ASSERT_EQ(rig.Num(player, "stompstyle"), 1);
        std::vector<int> made;
        size_t count = Count(R::obj_fireball);
        for (int k = 1; k <= 25; ++k) {
            if (k == 15 && !waiting.empty()) UserEvent(waiting[0], 0);   // one bursts between the throws
            count = Count(R::obj_fireball);
            rig.Step();
            if (Count(R::obj_fireball) > count) made.push_back(k);
        }
        rig.Release(kJump);
        EXPECT_EQ(made, c.made);
        rig.Step(60);
    }
}

TEST_F(ThrowTest, EachPowerUpsFirstPressMakesItsShot) {
    for (const Thrower& t : kThrowers) {
        SCOPED_TRACE(t.name);
        Clean();
        SetGlobal(V::powerup, t.powerup);
        rig.Step(12);   // the last pose over
        const double x = rig.Num(player, "x"), y = rig.Num(player, "y");
        const size_t log = rig.Log().size();
        const std::vector<CInstance*> made = Press(t.object);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(rig.Num(made[0], "xstart"), x + t.dx);
        EXPECT_EQ(rig.Num(made[0], "ystart"), y + t.dy);
        EXPECT_EQ(rig.Num(made[0], "hspeed"), t.hspeed);
        EXPECT_EQ(Sounds(log, "snd_fireball").size(), 1u);
    }
}

// The hammer and the bomb add the player's speed: faster running the same way, slower or even
// backwards thrown just after turning while the player still slides the other way.
TEST_F(ThrowTest, TheHammerAndTheBombTakeThePlayersSpeed) {
    struct Case {
        const char* name;
        int powerup, object;
        bool turn;
    };
    for (const Case& c : {Case{"hammer running", 3, R::obj_hammer, false}, Case{"hammer after turning", 3, R::obj_hammer, true},
                          Case{"bomb running", 7, R::obj_minibomb, false}}) {
        SCOPED_TRACE(c.name);
        Clean();
        SetGlobal(V::powerup, c.powerup);
        rig.Press(kRight);
        rig.Step(25);
        if (c.turn) {
            rig.Release(kRight);
            rig.Press(kLeft);
            rig.Step(2);
        }
        double hspeed = 0, direct = 0;
        const std::vector<CInstance*> made = Press(c.object, &hspeed, &direct);
        rig.Release(kRight);
        rig.Release(kLeft);
        ASSERT_EQ(made.size(), 1u);
        ASSERT_GT(hspeed, 1) << "still moving right";
        EXPECT_EQ(direct, c.turn ? -1 : 1);
        EXPECT_EQ(rig.Num(made[0], "hspeed"), static_cast<float>(1.5 * direct + hspeed));
        if (c.turn) {
            EXPECT_LT(rig.Num(made[0], "hspeed"), 1.5);
        } else {
            EXPECT_GT(rig.Num(made[0], "hspeed"), 1.5);
        }
        rig.Step(40);
    }
}

// A spin jump throws the hammer, the super ball and the shuriken forward 10 steps after the jump
// and backward 9 steps later, without the player's speed; the bomb and the boomerang not at all.
TEST_F(ThrowTest, SpinThrowsOfTheOtherShots) {
    for (const Thrower& t : kThrowers) {
        SCOPED_TRACE(t.name);
        Clean();
        SetGlobal(V::powerup, t.powerup);
        rig.Step(10);
        ASSERT_EQ(rig.Num(player, "state"), 0);
        const double direct = rig.Num(player, "direct");
        rig.Press(kUp);
        rig.Press(kJump);
        rig.Step();
        rig.Release(kUp);
        ASSERT_EQ(rig.Num(player, "stompstyle"), 1);
        std::vector<std::pair<int, double>> made;   // step after the jump, hspeed
        std::vector<int> seen;
        const int mark = Mark();
        for (int k = 1; k <= 25; ++k) {
            rig.Step();
            for (CInstance* i : Since(t.object, mark))
                if (std::find(seen.begin(), seen.end(), i->id) == seen.end()) {
                    seen.push_back(i->id);
                    made.push_back({k, rig.Num(i, "hspeed")});
                }
        }
        rig.Release(kJump);
        const std::vector<std::pair<int, double>> want =
            t.spins ? std::vector<std::pair<int, double>>{{10, t.hspeed * direct}, {19, -t.hspeed * direct}}
                    : std::vector<std::pair<int, double>>{};
        EXPECT_EQ(made, want);
        rig.Step(60);
    }
}

// A bomb carried out of the view by the view's move is gone without exploding, and the next press
// throws a new one at once.
TEST_F(ThrowTest, ABombLostOutOfViewLetsTheNextOneGoAtOnce) {
    SetGlobal(V::powerup, 7);
    ASSERT_EQ(Press(R::obj_minibomb).size(), 1u);
    EXPECT_TRUE(Press(R::obj_minibomb).empty()) << "one at a time";
    const int mark = Mark();
    PinView(400, 0);
    rig.Step();
    EXPECT_TRUE(rig.Instances(R::obj_minibomb).empty());
    PinView(0, 0);
    rig.Step(12);
    EXPECT_EQ(Press(R::obj_minibomb).size(), 1u);
    EXPECT_TRUE(Since(R::obj_explosion, mark).empty());
}

// In play: a ball thrown at a walking pudro defeats it for 100 points and bursts.
TEST_F(ThrowTest, AThrownBallDefeatsAPudro) {
    CInstance* pudro = Make(R::obj_pudro, 240, 176);
    const int pudroId = pudro->id, mark = Mark();
    rig.ClearUserEvents();
    const double score = Score();
    ASSERT_EQ(PressControl().size(), 1u);
    for (int k = 0; k < 60 && Alive(pudro, R::obj_pudro); ++k) rig.Step();
    EXPECT_TRUE(Defeated(pudroId));
    EXPECT_FALSE(Alive(pudro, R::obj_pudro));
    EXPECT_EQ(Since(R::obj_enemy_dead, mark).size(), 1u);
    EXPECT_EQ(Score(), score + 100);
    EXPECT_TRUE(rig.Instances(R::obj_fireball).empty());
}

}  // namespace
}  // namespace shotstest

// The fire flower's throw end to end: real keys to a live player in a section, the balls flying
// and bursting as they do in play, and the limits counting only live balls.
#include "forms/ShotsTest.h"

namespace shotstest {
namespace {

constexpr int kControl = 17, kUp = 38, kRight = 39, kJump = 'X';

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

    CInstance* player = nullptr;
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

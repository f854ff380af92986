// The boomerang: its loop on four alarms as the runner counts them (an alarm armed by a
// lower-numbered one goes off a step early), caught by the player only on its way back, lost
// beyond the view when the player has left its line, killing soft enemies on its way out and back.
#include <algorithm>

#include "CellMap.h"
#include "forms/ShotsTest.h"

namespace shotstest {
namespace ZK_UNITY_ID {

// The loop in single precision: climbing from its Create, level from step 32, sinking from step 71,
// turned at step 86, level again at its starting height from step 101 (step 0 is the one it is
// made in; each alarm's change comes before that step's move).
struct Loop {
    gamerig::Float32Motion m;
    float ystart = 0;
    int step = 0;
    Loop(double x, double y, double hspeed) {
        m.x = static_cast<float>(x);
        m.y = ystart = static_cast<float>(y);
        m.SetH(hspeed);
        m.SetV(-1);
    }
    void Step() {
        if (step == 32) m.SetV(0);
        if (step == 71) m.SetV(1);
        if (step == 86) m.SetH(-static_cast<double>(m.hspeed));
        if (step == 101) m.SetV(0), m.y = ystart;
        m.Step();
        ++step;
    }
};

class BoomerangTest : public ShotsTest {
protected:
    void SetUp() override {
        ParentsTest::SetUp();
        if (HasFailure()) return;
        Flat(24, true);
        player = Player();
        ASSERT_NE(player, nullptr);
        rig.Step(5);
    }
    CInstance* player = nullptr;
};

// Thrown standing, it follows the loop step by step, passes through the player on the way out,
// snaps 2 px up to its starting height at step 101 and from then on can be caught: at the player it
// ends in a puff at its place, without a sound.
TEST_F(BoomerangTest, ComesBackAlongItsStartingHeightAndIsCaught) {
    const double x0 = rig.Num(player, "x") - 8, y0 = rig.Num(player, "y") + 16;
    const int mark = Mark();
    CInstance* b = Throw(R::obj_boomerang_b, x0, y0, 1.5);
    Loop loop(x0, y0, 1.5);
    loop.Step();
    double x = 0, y = 0, turnedAt = 0;
    size_t log = 0;
    while (Alive(b, R::obj_boomerang_b) && loop.step < 300) {
        SCOPED_TRACE("after step " + std::to_string(loop.step - 1));
        x = rig.Num(b, "x"), y = rig.Num(b, "y");
        ASSERT_EQ(x, loop.m.x);
        ASSERT_EQ(y, loop.m.y);
        ASSERT_EQ(rig.Num(b, "ready"), loop.step > 101 ? 1 : 0);
        if (loop.step == 86) turnedAt = x;
        if (loop.step == 101) {
            EXPECT_EQ(y, y0 - 2) << "before the snap";
        }
        log = rig.Log().size();
        rig.Step();
        loop.Step();
    }
    EXPECT_FALSE(Alive(b, R::obj_boomerang_b));
    EXPECT_EQ(turnedAt - x0, 129) << "out as far as it went when it turned";
    EXPECT_EQ(y, y0);
    // Caught in the first step its box reaches the player's.
    EXPECT_GT(x, rig.Num(player, "bbox_right"));
    EXPECT_LE(loop.m.x, rig.Num(player, "bbox_right"));
    const std::vector<CInstance*> puffs = Since(R::obj_smoke, mark);
    ASSERT_EQ(puffs.size(), 1u);
    EXPECT_EQ(rig.Num(puffs[0], "x"), loop.m.x);
    EXPECT_EQ(rig.Num(puffs[0], "y"), y0);
    EXPECT_TRUE(rig.PlayedSince(log).empty());
}

// The player has left its line when it comes back: it flies on past and is gone once its box is
// more than 16 px beyond the view's left edge, without a puff.
TEST_F(BoomerangTest, FliesOnAndIsLostWhenThePlayerHasLeftItsLine) {
    const double x0 = rig.Num(player, "x") - 8, y0 = rig.Num(player, "y") + 16;
    const int mark = Mark();
    CInstance* b = Throw(R::obj_boomerang_b, x0, y0, 1.5);
    rig.Step(99);
    Set(player, "x", 340);   // behind where it turned
    double right = 0, before = 0;
    for (int k = 0; k < 300 && Alive(b, R::obj_boomerang_b); ++k) {
        before = right;
        right = rig.Num(b, "bbox_right");
        rig.Step();
    }
    EXPECT_FALSE(Alive(b, R::obj_boomerang_b));
    // Gone in the first step that starts with its box past the margin.
    const double edge = rig.Num(nullptr, "view_xview", 0) - 16;
    EXPECT_LT(right, edge);
    EXPECT_GE(before, edge);
    EXPECT_TRUE(Since(R::obj_smoke, mark).empty());
}

// Out and back through soft doubles it kills each on its own combo (100 then 200, rising notes);
// a double of hardness 1 in its way is untouched; a boomerang block breaks with the bump. None of
// them changes its loop.
TEST_F(BoomerangTest, KillsSoftEnemiesOutAndBackAndBreaksABoomerangBlock) {
    Set(player, "x", 340);   // out of its way
    rig.ClearUserEvents();
    const int out = Enemy(130, 150, 0)->id, hard = Enemy(160, 140, 1)->id, back = Enemy(180, 176, 0)->id;
    CInstance* block = Make(R::obj_boomerangblock, 220, 130);
    const double score = Score();
    const size_t log = rig.Log().size();
    CInstance* b = Throw(R::obj_boomerang_b, 100, 176, 1.5);
    Loop loop(100, 176, 1.5);
    loop.Step();
    while (loop.step < 130) {
        ASSERT_TRUE(Alive(b, R::obj_boomerang_b));
        ASSERT_EQ(rig.Num(b, "x"), loop.m.x);
        ASSERT_EQ(rig.Num(b, "y"), loop.m.y);
        rig.Step();
        loop.Step();
    }
    EXPECT_TRUE(Defeated(out));
    EXPECT_TRUE(Defeated(back));
    EXPECT_FALSE(Defeated(hard));
    EXPECT_EQ(Count(R::obj_test_enemy), 1u);
    EXPECT_EQ(Sounds(log, "snd_kick"), (std::vector<std::string>{"snd_kick", "snd_kick2"}));
    EXPECT_EQ(Score(), score + 300);
    EXPECT_FALSE(Alive(block, R::obj_boomerangblock));
    EXPECT_EQ(Sounds(log, "snd_b"), (std::vector<std::string>{"snd_bump", "snd_break"}));
}

}  // namespace
}  // namespace shotstest

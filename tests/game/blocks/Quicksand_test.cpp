// Quicksand: a pit three cells wide and two deep in a floor whose top is 176, its bottom on solid
// ground at 208; the player falls in from high up, sinks, and jumps out once per press (X is the
// jump key).
#include "blocks/BlocksTest.h"

namespace blockstest {
namespace ZK_UNITY_ID {

constexpr int kJumpKey = 'X';

class QuicksandTest : public parentstest::ParentsTest {
protected:
    void SetUp() override {
        ParentsTest::SetUp();
        gamerig::LevelSection s;
        s.rows = std::vector<std::string>(4, "");
        s.rows.push_back("     V");
        s.rows.resize(11, "");
        s.rows.push_back("####sss#########");
        s.rows.push_back("####sss#########");
        s.rows.push_back("################");
        s.legend = {{'#', parentstest::kSolid}, {'V', "OBJECTS=VORLO"}, {'s', "OBJECTS=QUICKSAND"}};
        ctrl = rig.StartLevel(gamerig::LevelText({s}));
        ASSERT_NE(ctrl, nullptr);
        rig.LiftStartBarrier(ctrl);
        player = Player();
        ASSERT_NE(player, nullptr);
    }
    bool InSand() const {
        return kit::Ne(kit::Call(B::collision_rectangle, player, player, rig.Num(player, "bbox_left"), rig.Num(player, "bbox_top"), rig.Num(player, "bbox_right"),
                                 rig.Num(player, "bbox_bottom"), R::obj_quicksand, 0, 0),
                       kit::kNoone);
    }
    int Sand(int from) const { return CountLog("play snd_jump", from); }
    // Steps until the player's box is in the sand at the end of a step; false after `limit`.
    bool FallIn(int limit) {
        for (int k = 0; k < limit; ++k) {
            rig.Step();
            if (InSand()) return true;
        }
        return false;
    }
    CInstance* player = nullptr;
};

// Only the top cell of each column keeps the surface look, set once the whole section exists.
TEST_F(QuicksandTest, OnlyTheTopCellOfAColumnShowsTheSurface) {
    int tops = 0, buried = 0;
    for (CInstance* q : rig.Instances(R::obj_quicksand)) {
        const int expected = rig.Num(q, "y") == 176 ? R::spr_quicksand : R::spr_quicksand2;
        EXPECT_EQ(rig.Num(q, "sprite_index"), expected) << rig.Num(q, "x") << "," << rig.Num(q, "y");
        (expected == R::spr_quicksand ? tops : buried) += 1;
        EXPECT_EQ(rig.Num(q, "image_speed"), 0.15f);
    }
    EXPECT_EQ(tops, 3);
    EXPECT_EQ(buried, 3);
}

// Falling in fast, the sand slows the player to 0.5 at once and leaves it there at the end of every
// step (the step's gravity comes on top before it moves) until it stands on the ground under the
// pit; a spin ends in it.
TEST_F(QuicksandTest, APlayerSinksAtHalfAPixelAStepToTheBottom) {
    SetAll(player, {{"x", 88}, {"stompstyle", 1}});
    ASSERT_TRUE(FallIn(100));
    EXPECT_EQ(rig.Num(player, "vspeed"), 0.5);
    EXPECT_EQ(rig.Num(player, "stompstyle"), 0);
    double y = rig.Num(player, "y");
    int steps = 0;
    while (steps++ < 200) {
        rig.Step();
        if (rig.Num(player, "vspeed") == 0) break;   // landed
        EXPECT_EQ(rig.Num(player, "vspeed"), 0.5) << "step " << steps;
        EXPECT_NEAR(rig.Num(player, "y") - y, 0.5 + rig.Num(player, "gravity"), 1e-4) << "step " << steps;
        y = rig.Num(player, "y");
    }
    EXPECT_EQ(rig.Num(player, "bbox_bottom") + 1, 208) << "on the ground under the pit";
    EXPECT_GE(steps, 35) << "about 32 px at 0.8 a step, not a fall";
}

// One press gives one jump out however many cells the player touches; a second press during that
// jump does nothing.
TEST_F(QuicksandTest, OnePressJumpsOutOnce) {
    SetAll(player, {{"x", 96}, {"xprevious", 96}});   // astride two columns
    ASSERT_TRUE(FallIn(100));
    rig.Step(30);
    ASSERT_TRUE(InSand());
    int cells = 0;
    for (CInstance* q : rig.Instances(R::obj_quicksand))
        cells += kit::Cond(kit::Call(B::place_meeting, player, player, rig.Num(player, "x"), rig.Num(player, "y"), kit::Get(q, V::id))) ? 1 : 0;
    EXPECT_GE(cells, 3) << "touching several cells at once";

    int k = rig.StepNumber();
    rig.Press(kJumpKey);
    rig.Step();
    rig.Release(kJumpKey);
    EXPECT_EQ(Sand(k), 1);
    EXPECT_FLOAT_EQ(rig.Num(player, "vspeed"), -3.85f);
    EXPECT_EQ(rig.Num(player, "jumpnow"), 1);

    // Still rising out of the sand with the jump under way: a new press starts nothing.
    rig.Step();
    ASSERT_TRUE(InSand());
    Set(player, "jumpnow", 1);
    k = rig.StepNumber();
    const double v = rig.Num(player, "vspeed");
    rig.Press(kJumpKey);
    rig.Step();
    rig.Release(kJumpKey);
    EXPECT_EQ(Sand(k), 0);
    EXPECT_GT(rig.Num(player, "vspeed"), v) << "the jump slows under gravity, not started again";
}

}  // namespace
}  // namespace blockstest

// The block parent's bump and hop, the gray block's break, and the two hit areas: the block bumper
// and the stomp wave.
#include "level_runtime/ParentsTest.h"

namespace parentstest {
namespace ZK_UNITY_ID {

// Each case starts from a flat floor with the player standing on it at (88, 160); `head` lets a
// case place the player's box rather than its origin.
class BlockTest : public ParentsTest {
protected:
    void SetUp() override {
        ParentsTest::SetUp();
        Flat(24, true);
        player = Player();
        ASSERT_NE(player, nullptr);
        // The distance from the player's origin to the top of its box, so that setting y to a
        // wanted top minus `head` puts the box's top edge exactly there.
        head = rig.Num(player, "bbox_top") - rig.Num(player, "y");
    }
    // The player under the block at (200, 128): its box's top edge on the row under the block.
    void UnderTheBlock(double state, double vspeed) {
        // The block's cell at y 128 is one 16 px row, so its underside ends at 143 and 144 is the
        // first row under it; x 208 is 8 px into the block.
        SetAll(player, {{"x", 208}, {"y", 144 - head}, {"state", state}, {"vspeed", vspeed}});
    }
    bool SolidAt(double x, double y) {
        // A one-pixel rectangle: the answer differs from noone only when some obj_solid covers the
        // point (x, y).
        return kit::Ne(kit::Call(B::collision_rectangle, ctrl, ctrl, x, y, x, y, R::obj_solid, 0, 0), kit::kNoone);
    }

    CInstance* player = nullptr;
    double head = 0;
};

// The block's step looks one row under it for the player's head.
TEST_F(BlockTest, OnlyAPlayerInTheAirRisingOrAtTheTopBumpsABlock) {
    struct Case {
        double state, vspeed;
        bool bumps;
    };
    // Only state 2 with vspeed 0 or less bumps; a falling player (vspeed 0.5) and states 0, 1 and
    // 3 do not.
    const Case cases[] = {{0, 0, false}, {1, 0, false}, {1, -1, false}, {2, 0.5, false},
                          {2, 0, true},  {2, -3, true}, {3, -3, false}};
    for (const Case& c : cases) {
        CInstance* block = Make(R::obj_test_block, 200, 128);
        UnderTheBlock(c.state, c.vspeed);
        const int before = CountLog("block bumped");
        // Event 3, subtype 0 is the normal step, run once on the block alone without advancing the
        // rig.
        kit::EventPerform(block, block, 3, 0);
        EXPECT_EQ(CountLog("block bumped") - before, c.bumps ? 1 : 0) << "state " << c.state << " vspeed " << c.vspeed;
        EXPECT_EQ(rig.Num(block, "ready"), c.bumps ? 1 : 0);
        EXPECT_EQ(rig.Num(block, "vspeed"), c.bumps ? -2 : 0);
        // Alarm 0 stays unset (-1) when nothing bumps; a bump sets it to 4.
        EXPECT_EQ(rig.Num(block, "alarm", 0), c.bumps ? 4 : -1);
        if (c.bumps) {   // a second contact during the hop does nothing
            kit::EventPerform(block, block, 3, 0);
            EXPECT_EQ(CountLog("block bumped") - before, 1);
        }
        // Each case gets a fresh block, so the last one, and its solid, must go before the next is
        // made.
        Kill(block);
    }
    // A head a row lower does not touch the strip.
    CInstance* block = Make(R::obj_test_block, 200, 128);
    // The box's top at 145 is one pixel below the strip the block's step looks at.
    SetAll(player, {{"x", 208}, {"y", 145 - head}, {"state", 2}, {"vspeed", -1}});
    kit::EventPerform(block, block, 3, 0);
    EXPECT_EQ(rig.Num(block, "ready"), 0);
}

// A bump in step s: up 2 a step for 4 steps, Alarm 0 in s + 4, down 2 a step, and Alarm 1 in s + 7
// snaps it back and arms it again. Its solid never moves.
TEST_F(BlockTest, ABumpHopsTheBlockAndArmsItAgainSevenStepsLater) {
    CInstance* block = Make(R::obj_test_block, 200, 128);
    // The block's Create makes its solid, so it is the newest obj_solid instance.
    CInstance* solid = rig.Instances(R::obj_solid).back();
    ASSERT_EQ(rig.Num(block, "mysolid"), Id(solid));
    ASSERT_EQ(rig.Num(solid, "x"), 200);
    ASSERT_EQ(rig.Num(solid, "y"), 128);
    // A first step with the player still on the floor, so the bump comes in the next step.
    rig.Step();
    UnderTheBlock(2, 0);
    rig.Step();   // step s
    ASSERT_EQ(CountLog("block bumped"), 1);
    // The hop has already moved 2 px by the end of step s.
    std::vector<double> ys = {rig.Num(block, "y") - 128}, ready = {rig.Num(block, "ready")};
    for (int i = 0; i < 8; ++i) {
        // Keeping the player away means any later change comes from the block's own alarms.
        SetAll(player, {{"x", 500}, {"y", 0}});   // out of the way from here on
        rig.Step();
        ys.push_back(rig.Num(block, "y") - 128);
        ready.push_back(rig.Num(block, "ready"));
        ASSERT_EQ(rig.Num(solid, "y"), 128) << "the solid moved";
    }
    // Up 2 for s..s+3 reaches -8; Alarm 0 in s+4 turns it to fall 2 a step (-6, -4, -2); Alarm 1
    // in s+7 snaps it to 0 and clears `ready`.
    EXPECT_EQ(ys, (std::vector<double>{-2, -4, -6, -8, -6, -4, -2, 0, 0}));
    EXPECT_EQ(ready, (std::vector<double>{1, 1, 1, 1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(rig.Num(block, "vspeed"), 0);
    EXPECT_EQ(CountLog("block bumped"), 1);
}

TEST_F(BlockTest, ABlockDestroyedInItsHopTakesItsSolidAtOnce) {
    CInstance* block = Make(R::obj_test_block, 200, 128);
    // (208, 136) is inside the block's cell, where its solid lies.
    ASSERT_TRUE(SolidAt(208, 136));
    UnderTheBlock(2, -1);
    rig.Step();
    rig.Step();
    // `ready` 1 shows the block is still in its hop when it is destroyed.
    ASSERT_EQ(rig.Num(block, "ready"), 1);
    Kill(block);
    // Checked at once, without a step: the Destroy event itself must remove the solid.
    EXPECT_FALSE(SolidAt(208, 136));
}

TEST_F(BlockTest, ARisingBlockCarriesThePlayerTouchingItUp) {
    // Only a rising block (-2) passes its speed to the player; a still or sinking one leaves the
    // player's 1.5.
    const std::pair<double, double> cases[] = {{-2, -2}, {0, 1.5}, {2, 1.5}};   // block vspeed -> player vspeed
    for (const auto& [blockSpeed, after] : cases) {
        CInstance* block = Make(R::obj_test_block, 200, 128);
        Set(block, "vspeed", blockSpeed);
        Set(player, "vspeed", 1.5);
        Collide(block, player, R::obj_vorlo);
        EXPECT_EQ(rig.Num(player, "vspeed"), after) << "block vspeed " << blockSpeed;
        Kill(block);
    }
}

// User event 0 is the break: a sound, the block and its solid gone, and four shards.
TEST_F(BlockTest, AGrayBlockBreaksIntoFourShardsAndOpensItsCellAtOnce) {
    CInstance* gray = Make(R::obj_test_grayblock, 240, 128);
    ASSERT_TRUE(SolidAt(248, 136)) << "a gray block is terrain";
    Silence();
    const size_t mark = rig.Log().size();
    UserEvent(gray, 0);
    EXPECT_EQ(rig.PlayedSince(mark), std::vector<std::string>{"snd_break"});
    EXPECT_FALSE(Alive(gray, R::obj_test_grayblock));
    EXPECT_FALSE(SolidAt(248, 136));
    std::vector<std::vector<double>> shards;
    for (CInstance* s : rig.Instances(R::obj_shard))
        shards.push_back({rig.Num(s, "x"), rig.Num(s, "y"), rig.Num(s, "direction"), rig.Num(s, "sprite_index")});
    // Sorting by direction gives a fixed order to compare, whatever order the shards were made in.
    std::sort(shards.begin(), shards.end(), [](const auto& a, const auto& b) { return a[2] < b[2]; });
    const double g = R::spr_shard_g;
    // The two right-going shards (45 and 60) start 8 px right of the left-going ones (120 and
    // 135).
    EXPECT_EQ(shards, (std::vector<std::vector<double>>{{248, 128, 45, g}, {248, 128, 60, g}, {240, 128, 120, g}, {240, 128, 135, g}}));
}

TEST_F(BlockTest, AGrayBlockHitFromBelowDoesNotHop) {
    CInstance* gray = Make(R::obj_test_grayblock, 200, 128);
    UnderTheBlock(2, -2);
    // A bumper on the row under the block, as a hit from below makes it.
    Make(R::obj_blockbumper, 200, 136);
    for (int i = 0; i < 4; ++i) {
        rig.Step();
        ASSERT_EQ(rig.Num(gray, "y"), 128);
        ASSERT_EQ(rig.Num(gray, "vspeed"), 0);
    }
    EXPECT_TRUE(Alive(gray, R::obj_test_grayblock));
}

// ---- The block bumper ----

TEST_F(BlockTest, ABumperScoresItsOwnComboOnTheEnemiesItTouchesAndLastsTwoSteps) {
    // A player combo of 5 would give larger scores, so the expected sum shows the bumper counts
    // from its own.
    Set(player, "hitpoint", 5);   // the player's combo does not count
    std::vector<CInstance*> enemies;
    for (double x : {96.0, 100.0, 104.0, 98.0}) enemies.push_back(Make(R::obj_test_enemy, x, 176));
    // This enemy is too hard to kill and must not add to the combo.
    Set(enemies[3], "hardness", 99);
    rig.Step();
    Silence();
    const double score = rig.Num(player, "score");
    const size_t mark = rig.Log().size();
    CInstance* bumper = Make(R::obj_blockbumper, 100, 170);
    rig.Step();
    std::vector<std::string> notes;
    for (const std::string& s : rig.PlayedSince(mark))
        if (s.rfind("snd_kick", 0) == 0) notes.push_back(s);
    EXPECT_EQ(notes, (std::vector<std::string>{"snd_kick", "snd_kick2", "snd_kick3"}));
    // The bumper's combo doubles the score per kill, 100, 200 then 400, and ends at 3 after three
    // kills.
    EXPECT_EQ(rig.Num(player, "score"), score + 100 + 200 + 400);
    EXPECT_EQ(rig.Num(player, "hitpoint"), 5);
    EXPECT_EQ(rig.Num(bumper, "hitpoint"), 3);
    for (int k = 0; k < 3; ++k) EXPECT_FALSE(Alive(enemies[k], R::obj_test_enemy)) << k;
    EXPECT_TRUE(Alive(enemies[3], R::obj_test_enemy)) << "hardness 99";
    EXPECT_EQ(Count(R::obj_enemy_dead), 3u);
    EXPECT_TRUE(Alive(bumper, R::obj_blockbumper)) << "after the first step";
    rig.Step();
    EXPECT_FALSE(Alive(bumper, R::obj_blockbumper)) << "gone in the second step";
}

TEST_F(BlockTest, ABumperTouchingABlockInBothItsStepsBumpsItOnce) {
    CInstance* block = Make(R::obj_test_block, 200, 128);
    CInstance* bumper = Make(R::obj_blockbumper, 200, 136);
    Silence();
    const size_t mark = rig.Log().size();
    // The block's collision is run against obj_blockparent, the object whose collision event the
    // bumper has.
    Collide(bumper, block, R::obj_blockparent);
    EXPECT_EQ(rig.Num(block, "ready"), 1);
    EXPECT_EQ(rig.Num(block, "vspeed"), -2);
    EXPECT_EQ(rig.Num(block, "alarm", 0), 4);
    // The second contact, as in the bumper's second step, adds no second bump sound.
    Collide(bumper, block, R::obj_blockparent);
    EXPECT_EQ(rig.PlayedSince(mark), std::vector<std::string>{"snd_bump"});
    EXPECT_EQ(CountLog("block bumped"), 1);
}

// ---- The stomp wave ----

TEST_F(BlockTest, AStompWaveSendsSmokeApartKillsWhatIsNotHardAndEndsAtItsSecondAnimationUpdate) {
    std::vector<CInstance*> enemies;
    for (double x : {170.0, 220.0, 200.0}) enemies.push_back(Make(R::obj_test_enemy, x, 176));
    Set(enemies[2], "hardness", 99);
    Set(player, "hitpoint", 4);
    rig.Step();
    Silence();
    const double score = rig.Num(player, "score");
    const size_t mark = rig.Log().size();
    CInstance* wave = Make(R::obj_stomp, 200, 160);
    // The wave's Create plays its sound and makes its smoke before any step.
    EXPECT_EQ(rig.PlayedSince(mark), std::vector<std::string>{"snd_stomp2"});
    EXPECT_FLOAT_EQ(rig.Num(wave, "image_speed"), 0.5);
    std::vector<std::vector<double>> smoke;
    for (CInstance* s : rig.Instances(R::obj_smoke)) smoke.push_back({rig.Num(s, "x"), rig.Num(s, "y"), rig.Num(s, "hspeed"), rig.Num(s, "depth")});
    std::sort(smoke.begin(), smoke.end());
    // The two puffs start 16 px apart at the wave's height and move apart at 1 px a step.
    EXPECT_EQ(smoke, (std::vector<std::vector<double>>{{184, 160, -1, -6}, {200, 160, 1, -6}}));
    rig.Step();
    EXPECT_FALSE(Alive(enemies[0], R::obj_test_enemy));
    EXPECT_FALSE(Alive(enemies[1], R::obj_test_enemy));
    EXPECT_TRUE(Alive(enemies[2], R::obj_test_enemy)) << "hardness 99";
    // Two kills score 100 then 200, from a combo of 0 rather than the player's 4.
    EXPECT_EQ(rig.Num(player, "score"), score + 100 + 200) << "its own combo from 0";
    EXPECT_EQ(rig.Num(player, "hitpoint"), 4);
    EXPECT_TRUE(Alive(wave, R::obj_stomp)) << "one animation update";
    rig.Step();
    // At image_speed 0.5 the second update brings image_index to 1, the end of its single image.
    EXPECT_FALSE(Alive(wave, R::obj_stomp)) << "the second ends its one image";
}

}  // namespace
}  // namespace parentstest

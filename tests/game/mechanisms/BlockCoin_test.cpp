// The coins that hop out of a bump, made in a creator's phase as the block makes them: the step of
// their finish from the single-precision replay, and what they leave.
#include "StageTest.h"

namespace ZK_UNITY_ID {

class BlockCoinTest : public stagetest::StageTest {};

// Each made at (160, 128) under a solid two cells up, which it passes through.
TEST_F(BlockCoinTest, FinishesInTheStepAfterItsLastMotion) {
    std::vector<std::string> map(14, "");
    map[12] = " P";
    map[13] = std::string(20, '#');
    Level(map);
    rig.Step();
    CInstance* ceiling = rig.Create(R::obj_solid, 160, 96);
    ASSERT_NE(ceiling, nullptr);
    struct Case {
        int object;
        int motions;          // motions before the step event that finishes it
        double lastDy;        // its y after them, from its start
        double lastVspeed;
        double popupDy, sparkleDy;
        int sprite;           // what its maker gives it (-1 nothing)
    };
    const Case cases[] = {
        {R::obj_blockcoin, 59, -14.75, 3.375, -16, -24, -1},
        {R::obj_veggiecoin, 64, 4, 4, 0, -8, -1},
        {R::obj_veggiecoin, 64, 4, 4, 0, -8, R::spr_pcoin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object == R::obj_blockcoin ? "block coin" : c.sprite < 0 ? "veggie coin" : "P-coin's veggie coin");
        kit::SetGlobal(V::coins, 0);
        const size_t mark = rig.Log().size();
        CInstance* coin = CreateInStep(c.object, 160, 128, [&](CInstance* i) {
            if (c.sprite >= 0) Set(i, "sprite_index", c.sprite);
        });
        ASSERT_NE(coin, nullptr);
        EXPECT_EQ(kit::GetGlobal(V::coins).Real(), 1) << "counted in its making step";
        const std::vector<std::string> log = LogSince(mark);
        EXPECT_EQ(std::count(log.begin(), log.end(), "play snd_coin"), 1);
        // The making step's motion was its first.
        rig.Step(c.motions - 1);
        ASSERT_EQ(Count(c.object), 1u);
        EXPECT_EQ(rig.Num(coin, "y"), 128 + c.lastDy);
        EXPECT_EQ(rig.Num(coin, "vspeed"), c.lastVspeed);
        EXPECT_EQ(rig.Num(coin, "sprite_index"), c.sprite >= 0 ? c.sprite : R::spr_coin);
        EXPECT_EQ(Count(R::obj_score), 0u);
        rig.Step();
        EXPECT_EQ(Count(c.object), 0u);
        const std::vector<CInstance*> popups = rig.Instances(R::obj_score), sparkles = rig.Instances(R::obj_sparkletrail);
        ASSERT_EQ(popups.size(), 1u);
        ASSERT_EQ(sparkles.size(), 1u);
        EXPECT_EQ(rig.Num(popups[0], "xstart"), 160);
        EXPECT_EQ(rig.Num(popups[0], "ystart"), 128 + c.popupDy);
        EXPECT_EQ(rig.Num(sparkles[0], "xstart"), 168);
        EXPECT_EQ(rig.Num(sparkles[0], "ystart"), 128 + c.sparkleDy);
        EXPECT_EQ(kit::GetGlobal(V::coins).Real(), 1);
        KillAll(R::obj_score);
        KillAll(R::obj_sparkletrail);
        rig.Step();
    }
}

}  // namespace

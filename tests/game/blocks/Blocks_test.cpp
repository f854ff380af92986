// The question block and the bump block: when a bump happens, the hop, the coin at the bump, the item
// at rest, the used block, and what a rising block does to what lies on it.
#include "blocks/BlocksTest.h"

namespace blockstest {
namespace ZK_UNITY_ID {

class BlockKindsTest : public BlocksTest {};

// One row per kind and contents; the bump comes in step s, and the block is followed to s + 7.
TEST_F(BlockKindsTest, ABumpHopsSevenStepsThenReleasesOrRearmsByKind) {
    struct Case {
        const char* name;
        int object;
        double sprout;          // -1: a coin (question block only)
        int coinsAtBump;        // block coins made in step s
        int restSprite;         // sprite at s + 7
        double restReady;
        bool sprouts;
    };
    const Case cases[] = {
        {"empty question block", R::obj_block, -1, 1, R::spr_qblock_empty, 1, false},
        {"question block with a mushroom", R::obj_block, 1, 0, R::spr_qblock_empty, 1, true},
        {"bump block", R::obj_block_bump, -1, 0, R::spr_block_bump, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInstance* block = Make(c.object, kX, kY);
        if (c.object == R::obj_block) Set(block, "sprout", c.sprout);
        rig.Step();
        Silence();
        SetGlobal(V::coins, 0);
        const size_t mark = rig.Log().size();
        JumpInto();
        ASSERT_EQ(rig.Num(block, "ready"), 1);
        EXPECT_EQ(Count(R::obj_blockcoin), static_cast<size_t>(c.coinsAtBump));
        EXPECT_EQ(Global(V::coins), c.coinsAtBump);
        const std::vector<std::string> played = rig.PlayedSince(mark);
        EXPECT_EQ(std::count(played.begin(), played.end(), "snd_coin"), c.coinsAtBump);
        std::vector<double> ys = {rig.Num(block, "y") - kY};
        for (int k = 1; k <= 7; ++k) {
            EXPECT_EQ(Count(R::obj_powerupsprout), 0u) << "nothing comes out before rest, step s + " << k - 1;
            rig.Step();
            ys.push_back(rig.Num(block, "y") - kY);
        }
        EXPECT_EQ(ys, (std::vector<double>{-2, -4, -6, -8, -6, -4, -2, 0}));
        EXPECT_EQ(rig.Num(block, "sprite_index"), c.restSprite);
        EXPECT_EQ(rig.Num(block, "ready"), c.restReady);
        EXPECT_EQ(rig.Num(block, "vspeed"), 0);
        EXPECT_LE(Count(R::obj_blockcoin), 1u);
        const std::vector<CInstance*> sprouts = rig.Instances(R::obj_powerupsprout);
        ASSERT_EQ(sprouts.size(), c.sprouts ? 1u : 0u);
        if (c.sprouts) {
            EXPECT_EQ(rig.Num(sprouts[0], "sprite_index"), R::spr_mushroom);
            EXPECT_EQ(rig.Num(sprouts[0], "x"), kX);
            EXPECT_EQ(Global(V::coins), 0) << "a full block gives no coin";
        }
        // Bumped again from below at rest: only the bump block hops again.
        JumpInto();
        EXPECT_EQ(rig.Num(block, "y") - kY, c.restReady == 0 ? -2 : 0);
        EXPECT_EQ(Count(R::obj_powerupsprout), c.sprouts ? 1u : 0u) << "a used block releases nothing";
        for (CInstance* s : sprouts) Kill(s);
        for (CInstance* coin : rig.Instances(R::obj_blockcoin)) Kill(coin);
        Kill(block);
    }
}

// The sprout creeps out of the block's top and becomes the item 32 steps later.
TEST_F(BlockKindsTest, TheItemCreepsOutOfTheBlockAndBecomesItsObject) {
    CInstance* block = Make(R::obj_block, kX, kY);
    Set(block, "sprout", 1);
    rig.Step();
    JumpInto();
    rig.Step(7);
    ASSERT_EQ(Count(R::obj_powerupsprout), 1u);
    CInstance* sprout = rig.Instances(R::obj_powerupsprout)[0];
    EXPECT_EQ(rig.Num(sprout, "vspeed"), -0.5);
    Silence();
    const size_t mark = rig.Log().size();
    rig.Step();
    EXPECT_EQ(rig.PlayedSince(mark), std::vector<std::string>{"snd_sprout"});
    rig.Step(31);
    EXPECT_EQ(Count(R::obj_powerupsprout), 0u);
    const std::vector<CInstance*> items = rig.Instances(R::obj_mushroom);
    ASSERT_EQ(items.size(), 1u);
    // Made in the cell above the block; the mushroom sets off at once, so only its start stays.
    EXPECT_EQ(rig.Num(items[0], "xstart"), kX);
    EXPECT_EQ(rig.Num(items[0], "ystart"), kY - 16);
    EXPECT_EQ(rig.Num(items[0], "y"), kY - 16);
}

// Not airborne, or falling: no bump. A bumper on the block in its bump step adds nothing.
TEST_F(BlockKindsTest, NoBumpWithoutARisingPlayerAndOnlyOneBumpAStep) {
    const std::pair<double, double> still[] = {{0, 0}, {2, 0.5}};
    for (const auto& [state, vspeed] : still) {
        CInstance* block = Make(R::obj_block, kX, kY);
        rig.Step();
        UnderTheBlock(state, vspeed);
        rig.Step();
        EXPECT_EQ(rig.Num(block, "ready"), 0) << "state " << state << " vspeed " << vspeed;
        EXPECT_EQ(Count(R::obj_blockcoin), 0u);
        Away();
        Kill(block);
    }
    CInstance* block = Make(R::obj_block, kX, kY);
    rig.Step();
    UnderTheBlock(2, 0);   // the top of a jump bumps
    Make(R::obj_blockbumper, kX, kY + 8);
    SetGlobal(V::coins, 0);
    rig.Step();
    Away();
    EXPECT_EQ(rig.Num(block, "y") - kY, -2);
    EXPECT_EQ(Count(R::obj_blockcoin), 1u);
    EXPECT_EQ(Global(V::coins), 1);
    rig.Step(7);
    EXPECT_EQ(rig.Num(block, "y"), kY);
    EXPECT_EQ(rig.Num(block, "ready"), 1);
    rig.Step(60);
    EXPECT_EQ(Count(R::obj_blockcoin), 0u) << "the coin finished";
    EXPECT_EQ(Global(V::coins), 1);
}

// What lies on a block when it is bumped, and the same on a block that rests.
TEST_F(BlockKindsTest, ARisingBlockThrowsUpHitsOrKnocksOutWhatIsOnItAndARestingOneNothing) {
    for (bool bumped : {true, false}) {
        SCOPED_TRACE(bumped ? "bumped" : "resting");
        CInstance* block = Make(R::obj_block_bump, kX, kY);
        CInstance* soft = Make(R::obj_test_enemy, kX, kY - 16);
        CInstance* hard = Make(R::obj_test_enemy, kX + 2, kY - 16);
        Set(soft, "hardness", 50);
        Set(hard, "hardness", 99);
        CInstance* item = Make(R::obj_test_mover, kX - 4, kY - 16);
        CInstance* coin = Make(R::obj_coin, kX, kY - 16);
        CInstance* hidden = Make(R::obj_pcoin, kX + 4, kY - 16);
        CInstance* shown = Make(R::obj_pcoin, kX - 2, kY - 16);
        Set(shown, "visible", 1);
        rig.Step();
        Silence();
        SetGlobal(V::coins, 0);
        const double score = rig.Num(player, "score");
        const size_t mark = rig.Log().size();
        if (bumped) {
            JumpInto();
        } else {
            Away();
            rig.Step();
        }
        const std::vector<std::string> played = rig.PlayedSince(mark);
        EXPECT_EQ(std::count(played.begin(), played.end(), "snd_kick"), bumped ? 1 : 0);
        EXPECT_EQ(rig.Num(player, "score") - score, bumped ? 100 : 0);
        EXPECT_EQ(Alive(soft, R::obj_test_enemy), !bumped) << "user event 5 kills the soft enemy";
        EXPECT_TRUE(Alive(hard, R::obj_test_enemy)) << "hardness 99";
        EXPECT_EQ(rig.Num(item, "vspeed") < -3, bumped) << "item vspeed " << rig.Num(item, "vspeed");
        EXPECT_EQ(Alive(coin, R::obj_coin), !bumped);
        EXPECT_TRUE(Alive(hidden, R::obj_pcoin)) << "an invisible P-coin is not there";
        EXPECT_EQ(Alive(shown, R::obj_pcoin), !bumped);
        std::vector<std::vector<double>> veggies;
        for (CInstance* v : rig.Instances(R::obj_veggiecoin)) veggies.push_back({rig.Num(v, "xstart"), rig.Num(v, "sprite_index")});
        std::sort(veggies.begin(), veggies.end());
        if (bumped)
            EXPECT_EQ(veggies, (std::vector<std::vector<double>>{{kX - 2, double(R::spr_pcoin)}, {kX, double(R::spr_coin)}}));
        else
            EXPECT_TRUE(veggies.empty());
        EXPECT_EQ(Global(V::coins), bumped ? 2 : 0) << "each knocked-out coin counts once";
        for (int o : {R::obj_test_enemy, R::obj_test_mover, R::obj_coin, R::obj_pcoin, R::obj_veggiecoin, R::obj_score,
                      R::obj_enemy_dead})
            for (CInstance* i : rig.Instances(o)) Kill(i);
        Kill(block);
        rig.Step(8);
    }
}

}  // namespace
}  // namespace blockstest

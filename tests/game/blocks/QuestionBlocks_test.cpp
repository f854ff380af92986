// The question blocks that give more than one thing: the multi-coin kinds and their timer, the coin
// chain at rest, the triple block's cells and the large block's releases.
#include <set>

#include "blocks/BlocksTest.h"

namespace blockstest {
namespace ZK_UNITY_ID {

class QuestionBlocksTest : public BlocksTest {
protected:
    // Steps s = 0 .. last, jumping into the block at the offsets in `bumps` (the bump step itself).
    void RunBumps(const std::vector<int>& bumps, int last) {
        for (int k = 0; k <= last; ++k) {
            if (std::find(bumps.begin(), bumps.end(), k) != bumps.end()) JumpInto();
            else rig.Step();
        }
    }
    void Clear() {
        for (int o : {R::obj_blockcoin, R::obj_powerupsprout, R::obj_coinchain, R::obj_score, R::obj_sparkletrail})
            for (CInstance* i : rig.Instances(o)) Kill(i);
    }
};

// Bump offsets from the first bump s → coins, sprouts and the coin chain, and the block's look and
// state in the last step. A bounce ends 7 steps after its bump; the 200-step timer's alarm runs after
// the rest alarm of the same step.
TEST_F(QuestionBlocksTest, MultiCoinAndCoinChainBlocksGiveByTheirTimerAndAtRest) {
    struct Case {
        const char* name;
        int object;
        std::vector<int> bumps;
        int last;
        double coins;
        size_t mushrooms, chains;
        int sprite;
        double ready;
    };
    const int q = R::spr_qblock, used = R::spr_qblock_empty;
    const Case cases[] = {
        {"four quick bumps", R::obj_block_multicoin, {0, 8, 16, 24}, 31, 4, 0, 0, q, 0},
        {"rest in the timer's step", R::obj_block_multicoin, {0, 193}, 200, 2, 0, 0, q, 0},
        {"rest a step after the timer", R::obj_block_multicoin, {0, 194}, 201, 2, 0, 0, used, 1},
        {"a used block gives no more", R::obj_block_multicoin, {0, 194, 210}, 220, 2, 0, 0, used, 1},
        {"mushroom kind, coins while the timer runs", R::obj_block_multicoin_shroom, {0, 8, 150}, 157, 3, 0, 0, q, 0},
        {"mushroom kind, first bump after the timer", R::obj_block_multicoin_shroom, {0, 201}, 208, 1, 1, 0, used, 1},
        {"mushroom kind, timer ends in a bounce", R::obj_block_multicoin_shroom, {0, 194}, 201, 2, 0, 0, q, 0},
        {"mushroom kind, the bump after that bounce", R::obj_block_multicoin_shroom, {0, 194, 203}, 210, 2, 1, 0, used, 1},
        {"coin chain, bouncing", R::obj_block_coinchain, {0}, 6, 0, 0, 0, q, 1},
        {"coin chain, at rest", R::obj_block_coinchain, {0}, 7, 0, 0, 1, used, 1},
        {"coin chain, used", R::obj_block_coinchain, {0, 9}, 20, 0, 0, 1, used, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInstance* block = Make(c.object, kX, kY);
        rig.Step();
        Silence();
        SetGlobal(V::coins, 0);
        RunBumps(c.bumps, c.last);
        EXPECT_EQ(Global(V::coins), c.coins);
        const std::vector<CInstance*> sprouts = rig.Instances(R::obj_powerupsprout);
        ASSERT_EQ(sprouts.size(), c.mushrooms);
        for (CInstance* s : sprouts) {
            EXPECT_EQ(rig.Num(s, "sprite_index"), R::spr_mushroom);
            EXPECT_EQ(rig.Num(s, "xstart"), kX);
            EXPECT_EQ(rig.Num(s, "ystart"), kY);
        }
        const std::vector<CInstance*> chains = rig.Instances(R::obj_coinchain);
        ASSERT_EQ(chains.size(), c.chains);
        for (CInstance* chain : chains) EXPECT_EQ(std::make_pair(rig.Num(chain, "xstart"), rig.Num(chain, "ystart")), std::make_pair(kX, kY));
        EXPECT_EQ(rig.Num(block, "sprite_index"), c.sprite);
        EXPECT_EQ(rig.Num(block, "ready"), c.ready);
        Clear();
        Kill(block);
    }
}

// Contents per cell → the coins of the bump step (in cell order) and the sprouts at rest. The block
// is bumped from under each of its cells and stands on one 48 × 16 solid.
TEST_F(QuestionBlocksTest, TheTripleBlockGivesEachCellsContentsFromUnderAnyCell) {
    struct Case {
        std::vector<double> sprout;
        std::vector<double> coinXs;                   // offsets from x
        std::vector<std::pair<double, double>> items;   // (offset, sprite)
    };
    const Case cases[] = {
        {{-1, 1, -1}, {0, 32}, {{16, R::spr_mushroom}}},
        {{-1, -1, -1}, {0, 16, 32}, {}},
        {{2, -1, 1}, {16}, {{0, R::spr_fireflower}, {32, R::spr_mushroom}}},
    };
    for (const Case& c : cases) {
        for (int cell = 0; cell < 3; ++cell) {
            SCOPED_TRACE("contents " + ::testing::PrintToString(c.sprout) + ", under cell " + std::to_string(cell));
            CInstance* block = Make(R::obj_block_triple, kX, kY);
            const std::vector<CInstance*> solids = rig.Instances(R::obj_solid);
            CInstance* solid = solids.back();
            EXPECT_EQ(rig.Num(solid, "bbox_right") - rig.Num(solid, "bbox_left") + 1, 48);
            EXPECT_EQ(rig.Num(solid, "bbox_bottom") - rig.Num(solid, "bbox_top") + 1, 16);
            for (int i = 0; i < 3; ++i) Set(block, "sprout", c.sprout[i], i);
            rig.Step();
            UnderTheBlock(2, -3);
            Set(player, "x", kX + 8 + 16 * cell);
            rig.Step();
            Away();
            std::vector<double> xs;
            for (CInstance* coin : rig.Instances(R::obj_blockcoin)) xs.push_back(rig.Num(coin, "x") - kX);
            EXPECT_EQ(xs, c.coinXs);
            rig.Step(6);
            EXPECT_EQ(Count(R::obj_powerupsprout), 0u);
            EXPECT_EQ(rig.Num(block, "image_index"), 0);
            rig.Step();
            std::vector<std::pair<double, double>> items;
            for (CInstance* s : rig.Instances(R::obj_powerupsprout))
                items.emplace_back(rig.Num(s, "xstart") - kX, rig.Num(s, "sprite_index"));
            EXPECT_EQ(items, c.items);
            EXPECT_EQ(rig.Num(block, "image_index"), 1);
            EXPECT_EQ(rig.Num(block, "ready"), 1);
            Clear();
            Kill(block);
            EXPECT_FALSE(Alive(solid, R::obj_solid));
        }
    }
}

// Contents → the sound and coin at the bump, and the releases (step after s, place, hop) until done.
TEST_F(QuestionBlocksTest, TheLargeBlockReleasesAListedItemThreeTimesAndAnyOtherOnce) {
    struct Case {
        const char* name;
        double sprout;
        double coins;
        std::vector<int> releases;
    };
    const Case cases[] = {
        {"star", -21, 0, {7, 55, 103}},
        {"mushroom", 1, 0, {7, 55, 103}},
        {"fire flower", 2, 0, {7}},
        {"empty", -1, 1, {}},
    };
    const double y = kY - 16;   // its bottom on the row over the player's head
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInstance* block = Make(R::obj_block_large, kX, y);
        CInstance* solid = rig.Instances(R::obj_solid).back();
        EXPECT_EQ(rig.Num(solid, "bbox_right") - rig.Num(solid, "bbox_left") + 1, 32);
        EXPECT_EQ(rig.Num(solid, "bbox_bottom") - rig.Num(solid, "bbox_top") + 1, 32);
        Set(block, "sprout", c.sprout);
        rig.Step();
        Silence();
        SetGlobal(V::coins, 0);
        const size_t mark = rig.Log().size();
        UnderTheBlock(2, -3);
        Set(player, "x", kX + 24);   // under its right half
        rig.Step();
        Away();
        const std::vector<std::string> played = rig.PlayedSince(mark);
        EXPECT_EQ(std::count(played.begin(), played.end(), "snd_krumpf"), 1);
        EXPECT_EQ(Global(V::coins), c.coins);
        for (CInstance* coin : rig.Instances(R::obj_blockcoin)) EXPECT_EQ(rig.Num(coin, "xstart"), kX + 8);
        // By id: a sprout gone before the next release leaves its memory to the next one, so an
        // address may come back as a new sprout.
        std::set<int> seen;
        std::vector<int> releases;
        for (int k = 1; k <= 160; ++k) {
            rig.Step();
            for (CInstance* s : rig.Instances(R::obj_powerupsprout)) {
                if (!seen.insert(static_cast<int>(rig.Num(s, "id"))).second) continue;
                releases.push_back(k);
                EXPECT_EQ(std::make_pair(rig.Num(s, "xstart"), rig.Num(s, "ystart")), std::make_pair(kX + 8, y));
                EXPECT_EQ(rig.Num(s, "bounce"), 1);
            }
        }
        EXPECT_EQ(releases, c.releases);
        EXPECT_EQ(rig.Num(block, "image_index"), 1);
        EXPECT_EQ(rig.Num(block, "ready"), c.releases.empty() ? 1 : 4);
        JumpInto();
        EXPECT_EQ(rig.Num(block, "y"), y) << "a used block does not hop";
        for (int o : {R::obj_mushroom, R::obj_fireflower}) for (CInstance* i : rig.Instances(o)) Kill(i);
        Clear();
        Kill(block);
    }
}

}  // namespace
}  // namespace blockstest

// The blue POW block, bumped again and again, and the roulette block, whose prize is the picture it
// shows at the bump.
#include "blocks/BlocksTest.h"

namespace blockstest {
namespace ZK_UNITY_ID {

class PowRouletteTest : public BlocksTest {
protected:
    std::vector<std::vector<double>> Killers() const {
        std::vector<std::vector<double>> out;
        for (CInstance* k : rig.Instances(R::obj_powkiller)) out.push_back({rig.Num(k, "x"), rig.Num(k, "y")});
        return out;
    }
    std::vector<double> View() const { return {rig.Num(ctrl, "view_xview", 0), rig.Num(ctrl, "view_yview", 0)}; }
};

// Each bump shakes once with one killer over the view, gone two steps later; the block is back for
// the next bump at s + 7.
TEST_F(PowRouletteTest, EveryBumpOfThePowBlockMakesOneKillerAtTheViewsCorner) {
    CInstance* block = Make(R::obj_block_pow, kX, kY);
    EXPECT_FLOAT_EQ(rig.Num(block, "image_speed"), 0.15);
    rig.Step();
    Silence();
    const size_t mark = rig.Log().size();
    JumpInto();
    const std::vector<std::string> played = rig.PlayedSince(mark);
    EXPECT_EQ(std::count(played.begin(), played.end(), "snd_krumpf"), 1);
    EXPECT_EQ(Killers(), std::vector<std::vector<double>>{View()});
    rig.Step(5);
    JumpInto();   // s + 6: still on its way down
    EXPECT_TRUE(Killers().empty()) << "the first killer lasts two steps";
    JumpInto();   // s + 7: at rest again
    EXPECT_EQ(Killers(), std::vector<std::vector<double>>{View()});
    EXPECT_EQ(rig.Num(block, "ready"), 1);
    EXPECT_EQ(rig.Num(block, "sprite_index"), R::spr_block_pow) << "never used up";
}

// A block the view does not show, bumped by a bumper: the killer still covers the view.
TEST_F(PowRouletteTest, APowBlockOutsideTheViewStillStrikesTheView) {
    Flat(80, true);
    rig.Step();
    const double x = rig.Num(ctrl, "view_xview", 0) + rig.Num(ctrl, "view_wview", 0) + 64;
    ASSERT_GT(rig.Num(ctrl, "room_width"), x + 16) << "the section is wider than the view";
    CInstance* block = Make(R::obj_block_pow, x, kY);
    rig.Step();
    Make(R::obj_blockbumper, x, kY);
    rig.Step();
    EXPECT_EQ(rig.Num(block, "ready"), 1) << "bumped";
    EXPECT_EQ(Killers(), std::vector<std::vector<double>>{View()});
}

// Bumped in step 16j + r after its creation, the block gives the prize of picture j at bump + 7 and
// is spent for good.
TEST_F(PowRouletteTest, TheRouletteGivesThePictureShownAtTheBumpOnceBackAtRest) {
    struct Case {
        int j, r;
        int sprite;     // the sprout's, or -1 for the leaf
    };
    const Case cases[] = {
        {0, 1, R::spr_mushroom}, {3, 15, -1}, {23, 8, R::spr_regalcrown}, {24, 1, R::spr_hatch},
        {31, 2, R::spr_cirrikshoe}, {33, 5, R::spr_star}, {34, 5, R::spr_poison}, {36, 5, R::spr_mushroom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("j " + std::to_string(c.j) + " r " + std::to_string(c.r));
        CInstance* block = Make(R::obj_block_view, kX, kY);
        rig.Step(16 * c.j + c.r - 1);
        EXPECT_EQ(rig.Num(block, "ready"), 0);
        Make(R::obj_blockbumper, kX, kY);
        rig.Step();   // the bump
        ASSERT_EQ(rig.Num(block, "ready"), 1);
        rig.Step(6);
        EXPECT_EQ(Count(R::obj_powerupsprout) + Count(R::obj_leaf), 0u) << "nothing before rest";
        rig.Step();
        const std::vector<CInstance*> sprouts = rig.Instances(R::obj_powerupsprout);
        const std::vector<CInstance*> leaves = rig.Instances(R::obj_leaf);
        ASSERT_EQ(sprouts.size(), c.sprite < 0 ? 0u : 1u);
        ASSERT_EQ(leaves.size(), c.sprite < 0 ? 1u : 0u);
        if (c.sprite >= 0) {
            EXPECT_EQ(rig.Num(sprouts[0], "sprite_index"), c.sprite);
            EXPECT_EQ(rig.Num(sprouts[0], "xstart"), kX);
            EXPECT_EQ(rig.Num(sprouts[0], "ystart"), kY);
        }
        EXPECT_EQ(rig.Num(block, "sprite_index"), R::spr_viewblock_em);
        EXPECT_EQ(rig.Num(block, "y"), kY);
        EXPECT_EQ(rig.Num(block, "ready"), 1);
        for (CInstance* i : sprouts) Kill(i);
        for (CInstance* i : leaves) Kill(i);
        Kill(block);
    }
}

// A spent block stays solid and ignores any bump.
TEST_F(PowRouletteTest, ASpentRouletteIgnoresBumpsAndStaysSolid) {
    CInstance* block = Make(R::obj_block_view, kX, kY);
    rig.Step();
    JumpInto();
    rig.Step(7);
    ASSERT_EQ(Count(R::obj_powerupsprout), 1u);
    Make(R::obj_blockbumper, kX, kY);
    rig.Step();
    JumpInto();
    rig.Step(10);
    EXPECT_EQ(rig.Num(block, "y"), kY);
    EXPECT_EQ(Count(R::obj_powerupsprout) + Count(R::obj_mushroom), 1u) << "one prize only";
    EXPECT_TRUE(kit::Cond(kit::Call(B::place_meeting, player, player, kX + 8, kY, R::obj_solid)));
}

}  // namespace
}  // namespace blockstest

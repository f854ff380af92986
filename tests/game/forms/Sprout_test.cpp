// The items that come out of blocks and grass: the sprout's way out of its block, its timing and
// what it becomes, the hop out of the grass, a sprite that stands for no item, and a question block
// of a built level releasing its fire flower.
#include <cmath>

#include "forms/FormsTest.h"

namespace formstest {
namespace ZK_UNITY_ID {

class SproutTest : public FormsTest {
protected:
    // A sprout made as a block makes one: in its alarm 1, the sprite (and what else) set after Create.
    CInstance* Sprout(double x, double y, std::function<void(CInstance*)> then) {
        return MadeByCreator(R::obj_powerupsprout, x, y, std::move(then), 1);
    }
};

constexpr double kBx = 200, kBy = 96;   // the block

// Solids (and their children) at the middle of the cells above, left and right of the block choose
// the way out; with only a ceiling, the player's side of the sprout's x.
TEST_F(SproutTest, TheSproutLeavesItsBlockByTheFreeSide) {
    struct Case {
        const char* name;
        bool ceiling, left, right;
        double playerX;   // NAN: no player
        double hspeed, vspeed;
    };
    const Case cases[] = {
        {"free above", false, true, true, 88, 0, -0.5},
        {"ceiling, walls both sides", true, true, true, 88, 0, 0.5},
        {"ceiling and a wall left", true, true, false, 88, 0.5, 0},
        {"ceiling and a wall right", true, false, true, 300, -0.5, 0},
        {"ceiling only, player right", true, false, false, kBx + 20, 0.5, 0},
        {"ceiling only, player at the same x", true, false, false, kBx, 0.5, 0},
        {"ceiling only, player left", true, false, false, kBx - 20, -0.5, 0},
        {"ceiling only, no player", true, false, false, NAN, -0.5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CInstance*> solids;
        if (c.ceiling) solids.push_back(Make(R::obj_solid, kBx, kBy - 16));
        if (c.left) solids.push_back(Make(R::obj_solid, kBx - 16, kBy));
        if (c.right) solids.push_back(Make(R::obj_solid, kBx + 16, kBy));
        if (std::isnan(c.playerX)) Kill(player);
        else Set(player, "x", c.playerX);
        CInstance* sprout = Make(R::obj_powerupsprout, kBx, kBy);
        EXPECT_EQ(rig.Num(sprout, "hspeed"), c.hspeed);
        EXPECT_EQ(rig.Num(sprout, "vspeed"), c.vspeed);
        Kill(sprout);
        for (CInstance* s : solids) Kill(s);
    }
}

// Made in a block's alarm, the sprout moves in that step, sounds in the next and becomes its item
// after 32 moves, 16 px out, showing the item's first frame all along. A leaf flies off at once
// from the block, silently; a beanstalk starts from the block after the sound. The large block's
// item pops up out of it; a note block's downward sprout comes out below.
TEST_F(SproutTest, TheSproutBecomesItsItemSixteenPixelsOutAfterThirtyTwoSteps) {
    Make(R::obj_solid, kBx, kBy);   // the block's own solid
    Silence();
    size_t mark = rig.Log().size();
    CInstance* sprout = Sprout(kBx, kBy, [&](CInstance* s) { Sprite(s, R::spr_fireflower); });
    ASSERT_NE(sprout, nullptr);
    EXPECT_EQ(rig.Num(sprout, "y"), kBy - 0.5);
    EXPECT_TRUE(rig.PlayedSince(mark).empty());
    for (int k = 2; k <= 32; ++k) {   // steps after the one that made it
        mark = rig.Log().size();
        rig.Step();
        EXPECT_EQ(rig.PlayedSince(mark), k == 2 ? std::vector<std::string>{"snd_sprout"} : std::vector<std::string>{})
            << "step " << k;
        ASSERT_TRUE(Alive(sprout, R::obj_powerupsprout)) << "step " << k;
        EXPECT_EQ(rig.Num(sprout, "image_index"), 0) << "step " << k;
        EXPECT_EQ(rig.Num(sprout, "y"), kBy - 0.5 * k) << "step " << k;
    }
    EXPECT_EQ(Count(R::obj_fireflower), 0u);
    rig.Step();
    EXPECT_FALSE(Alive(sprout, R::obj_powerupsprout));
    std::vector<CInstance*> items = rig.Instances(R::obj_fireflower);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(rig.Num(items[0], "x"), kBx);
    EXPECT_EQ(rig.Num(items[0], "y"), kBy - 16) << "standing on the block";
    Kill(items[0]);

    mark = rig.Log().size();
    Sprout(kBx, kBy, [&](CInstance* s) { Sprite(s, R::spr_leaf); });
    rig.Step();
    EXPECT_EQ(Count(R::obj_powerupsprout), 0u);
    std::vector<CInstance*> leaves = rig.Instances(R::obj_leaf);
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_EQ(rig.Num(leaves[0], "xstart"), kBx);
    EXPECT_EQ(rig.Num(leaves[0], "ystart"), kBy) << "from the block, not from where the sprout went";
    EXPECT_TRUE(rig.PlayedSince(mark).empty());
    Kill(leaves[0]);

    mark = rig.Log().size();
    Sprout(kBx, kBy, [&](CInstance* s) { Sprite(s, R::spr_beanstalk); });
    rig.Step();
    EXPECT_EQ(Count(R::obj_powerupsprout), 0u);
    std::vector<CInstance*> stalks = rig.Instances(R::obj_beanstalk);
    ASSERT_EQ(stalks.size(), 1u);
    EXPECT_EQ(rig.Num(stalks[0], "xstart"), kBx);
    EXPECT_EQ(rig.Num(stalks[0], "ystart"), kBy) << "made at the block (it grows from there at once)";
    EXPECT_EQ(rig.PlayedSince(mark), std::vector<std::string>{"snd_sprout"});
    Kill(stalks[0]);

    // The large block: 8 px in, and its item thrown up from a pixel higher.
    Sprout(kBx + 8, kBy, [&](CInstance* s) {
        Sprite(s, R::spr_fireflower);
        Set(s, "bounce", 1);
    });
    rig.Step(32);
    items = rig.Instances(R::obj_fireflower);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(rig.Num(items[0], "ystart"), kBy - 16);
    gamerig::Float32Motion m;   // its first step, in the air
    m.x = kBx + 8;
    m.y = kBy - 17;
    m.SetV(-3);
    m.gravity = 0.25f;
    m.Step();
    EXPECT_EQ(rig.Num(items[0], "x"), m.x);
    EXPECT_EQ(rig.Num(items[0], "y"), m.y);
    EXPECT_EQ(rig.Num(items[0], "vspeed"), m.vspeed);
    Kill(items[0]);

    // The note block's override after Create: down and out of the block's bottom.
    Sprout(kBx, kBy, [&](CInstance* s) {
        Sprite(s, R::spr_fireflower);
        Set(s, "vspeed", 0.5);
    });
    rig.Step(32);
    items = rig.Instances(R::obj_fireflower);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(rig.Num(items[0], "xstart"), kBx);
    EXPECT_EQ(rig.Num(items[0], "ystart"), kBy + 16);
}

// A sprite that stands for no item makes nothing: the release script answers 0, which must not be
// taken for an instance (it would be the player's object). Both go at their usual steps.
TEST_F(SproutTest, ASpriteOfNoItemReleasesNothingAndLeavesThePlayerAlone) {
    const double px = rig.Num(player, "x"), py = rig.Num(player, "y");
    CInstance* sprout = Sprout(kBx + 8, kBy, [&](CInstance* s) {
        Sprite(s, R::spr_coin);
        Set(s, "bounce", 1);
    });
    CInstance* hop = MadeByCreator(R::obj_grasspowerup, 280, kOnFloor - 1, [&](CInstance* g) {
        Sprite(g, R::spr_coin);
        Set(g, "hspeed", 1);
    });
    const auto instances = [&] { return rig.Instances(R::obj_coin).size() + rig.Instances(R::obj_vorlo).size(); };
    const size_t before = instances();
    for (int k = 0; k < 60; ++k) {
        rig.Step();
        ASSERT_EQ(rig.Num(player, "x"), px) << "step " << k;
        ASSERT_EQ(rig.Num(player, "y"), py) << "step " << k;
        ASSERT_EQ(rig.Num(player, "hspeed"), 0) << "step " << k;
        ASSERT_EQ(rig.Num(player, "vspeed"), 0) << "step " << k;
    }
    EXPECT_FALSE(Alive(sprout, R::obj_powerupsprout));
    EXPECT_FALSE(Alive(hop, R::obj_grasspowerup));
    EXPECT_EQ(instances(), before);
    EXPECT_EQ(Dialogs(), 0);
}

// Out of the grass the item hops up under half the usual pull and, in the first step that finds
// it falling, becomes its item where it is, with its speeds; a ceiling ends the rise early.
TEST_F(SproutTest, TheGrassHopBecomesItsItemAtTheTopOfTheHop) {
    SetGlobal(V::powerup, 2);
    struct Case {
        const char* name;
        double hspeed;
        bool ceiling;
        int turn;   // the step event that replaces it, the creation step's the first
    };
    // In open air the pull has taken -4 to 0.125 after 33 steps. Under a solid two cells above the
    // tuft the rise stops (vspeed 0) in the 4th step, not above 0 yet: the turn comes in the next.
    const Case cases[] = {{"facing right", 1, false, 34}, {"facing left", -1, false, 34}, {"under a ceiling", 1, true, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double tx = 240;
        CInstance* lid = c.ceiling ? Make(R::obj_solid, tx, kOnFloor - 32) : nullptr;
        CInstance* hop = MadeByCreator(R::obj_grasspowerup, tx, kOnFloor - 1, [&](CInstance* g) {
            Sprite(g, R::spr_star);
            Set(g, "hspeed", c.hspeed);
        });
        ASSERT_NE(hop, nullptr);
        int steps = 1;
        double x = 0, y = 0, v = 0;
        for (; steps < 100 && Alive(hop, R::obj_grasspowerup); ++steps) {
            x = rig.Num(hop, "x");
            y = rig.Num(hop, "y");
            v = rig.Num(hop, "vspeed");
            rig.Step();
        }
        EXPECT_EQ(steps, c.turn);
        std::vector<CInstance*> stars = rig.Instances(R::obj_star);
        ASSERT_EQ(stars.size(), 1u);
        EXPECT_EQ(rig.Num(stars[0], "xstart"), x);
        EXPECT_EQ(rig.Num(stars[0], "ystart"), y);
        EXPECT_EQ(rig.Num(stars[0], "hspeed"), c.hspeed);
        EXPECT_EQ(rig.Num(stars[0], "vspeed"), v);
        EXPECT_EQ(Count(R::obj_invincibility), 0u) << "the star still waits for a touch";
        Kill(stars[0]);
        if (lid) Kill(lid);
    }
}


// A built level: a question block holding the fire flower, bumped from below in step B, lets the
// sprout out when its hop ends (B + 7) and the flower stands on it 32 steps later; touching it gives
// the player the fire flower. The block gets its item either written straight into it or, as a level
// file gives it, from the item modifier on its cell.
class LevelItemTest : public parentstest::ParentsTest {
protected:
    // The level with the question block at (192, 112); `modifier` is the text on its cell.
    CInstance* Place(const std::string& modifier) {
        gamerig::CellMap map;
        map.rows = std::vector<std::string>(14, "");
        map.rows[7] = "            Q";
        map.rows[11] = "  P";
        map.rows[12] = map.rows[13] = std::string(24, '#');
        map.legend['Q'] = {"QUESTION BLOCK", "", "", modifier};
        ctrl = gamerig::PlaceLevel(rig, map);
        if (!ctrl) return nullptr;
        const std::vector<CInstance*> blocks = rig.Instances(R::obj_block);
        return blocks.size() == 1 ? blocks[0] : nullptr;
    }
    // Two steps in, the player jumps into the block and steps aside; the flower comes out and is taken.
    void BumpAndCollect(CInstance* block) {
        const double bx = rig.Num(block, "x"), by = rig.Num(block, "y");
        ASSERT_EQ(bx, 192);
        ASSERT_EQ(by, 112);
        rig.Step(2);
        CInstance* player = Player();
        ASSERT_NE(player, nullptr);
        SetGlobal(V::powerup, 1);
        const double standY = rig.Num(player, "y"), head = rig.Num(player, "bbox_top") - standY;
        // Jumping into it: the bump comes in this step, B.
        SetAll(player, {{"x", bx + 8}, {"y", by + 16 - head}, {"state", 2}, {"vspeed", -3}});
        rig.Step();
        ASSERT_EQ(rig.Num(block, "ready"), 1) << "bumped";
        SetAll(player, {{"x", 40}, {"y", standY}, {"state", 0}, {"vspeed", 0}, {"hspeed", 0}});
        int sproutAt = -1, flowerAt = -1;
        for (int k = 1; k <= 45; ++k) {
            rig.Step();
            if (sproutAt < 0 && Count(R::obj_powerupsprout) == 1) sproutAt = k;
            if (flowerAt < 0 && Count(R::obj_fireflower) == 1) flowerAt = k;
        }
        EXPECT_EQ(sproutAt, 7);
        EXPECT_EQ(flowerAt, 39);
        const std::vector<CInstance*> flowers = rig.Instances(R::obj_fireflower);
        ASSERT_EQ(flowers.size(), 1u);
        EXPECT_EQ(rig.Num(flowers[0], "x"), bx);
        EXPECT_EQ(rig.Num(flowers[0], "y"), by - 16) << "in the cell above, standing on the block";
        SetAll(player, {{"x", bx + 8}, {"y", by - 32}});
        rig.Step();
        EXPECT_EQ(Count(R::obj_fireflower), 0u);
        EXPECT_EQ(Global(V::powerup), 2);
    }
};

TEST_F(LevelItemTest, AQuestionBlockOfALevelReleasesItsFireFlowerToThePlayer) {
    CInstance* block = Place("");
    ASSERT_NE(block, nullptr);
    Set(block, "sprout", 2);
    BumpAndCollect(block);
}

// The modifier hands the fire flower over in the section's first step and goes; the block keeps it.
TEST_F(LevelItemTest, TheItemModifierOnTheBlocksCellGivesItTheFireFlower) {
    CInstance* block = Place("FIRE FLOWER");
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(Count(R::obj_cc_modifier), 1u);
    ASSERT_NE(rig.Num(block, "sprout"), 2) << "not the block's own item before the modifier meets it";
    rig.Step();
    EXPECT_EQ(rig.Num(block, "sprout"), 2);
    EXPECT_EQ(Count(R::obj_cc_modifier), 0u);
    BumpAndCollect(block);
}

}  // namespace
}  // namespace formstest

// Bricks: the plain brick shatters at the top of a bump or under a stomp; the blue brick family is
// picked up with a fresh press of the grab key.
#include <cmath>

#include "blocks/BlocksTest.h"

namespace blockstest {
namespace ZK_UNITY_ID {

constexpr int kVkControl = 17;

class BricksTest : public BlocksTest {
protected:
    void ClearAll() {
        for (int o : {R::obj_shard, R::obj_test_enemy, R::obj_enemy_dead, R::obj_score, R::obj_thrownbrick, R::obj_brick})
            for (CInstance* i : rig.Instances(o)) Kill(i);
    }
};

// A bump from a player of any form: the brick rises four steps and in the fifth breaks into four
// shards, each thrown its own way, taking its solid with it.
TEST_F(BricksTest, ABumpedBrickShattersAtTheTopOfItsHopWhateverThePlayersForm) {
    for (double form : {0.0, 1.0, 2.0}) {
        SCOPED_TRACE("form " + std::to_string(form));
        SetGlobal(V::powerup, form);
        Away();
        rig.Step();
        head = rig.Num(player, "bbox_top") - rig.Num(player, "y");
        CInstance* brick = Make(R::obj_brick, kX, kY);
        CInstance* solid = rig.Instances(R::obj_solid).back();
        EXPECT_FLOAT_EQ(rig.Num(brick, "image_speed"), 0.15);
        rig.Step();
        Silence();
        const size_t mark = rig.Log().size();
        JumpInto();
        std::vector<double> ys = {rig.Num(brick, "y") - kY};
        for (int k = 1; k <= 3; ++k) {
            rig.Step();
            ys.push_back(rig.Num(brick, "y") - kY);
        }
        EXPECT_EQ(ys, (std::vector<double>{-2, -4, -6, -8}));
        EXPECT_TRUE(rig.PlayedSince(mark).empty()) << "nothing sounds at the bump";
        EXPECT_EQ(Count(R::obj_shard), 0u);
        rig.Step();
        EXPECT_EQ(rig.PlayedSince(mark), std::vector<std::string>{"snd_break"});
        EXPECT_FALSE(Alive(brick, R::obj_brick));
        EXPECT_FALSE(Alive(solid, R::obj_solid));
        // Made in the alarm pass and moved once since: where each started, and its way across.
        struct Piece {
            double dx, direction;
        };
        const Piece pieces[] = {{8, 45}, {8, 60}, {0, 120}, {0, 135}};
        const std::vector<CInstance*> shards = rig.Instances(R::obj_shard);
        ASSERT_EQ(shards.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            const double rad = pieces[i].direction * M_PI / 180;
            EXPECT_EQ(rig.Num(shards[i], "xstart"), kX + pieces[i].dx) << i;
            EXPECT_EQ(rig.Num(shards[i], "ystart"), kY - 8) << i;
            EXPECT_NEAR(rig.Num(shards[i], "hspeed"), 3 * std::cos(rad), 1e-4) << i;
            EXPECT_NEAR(rig.Num(shards[i], "vspeed"), -3 * std::sin(rad) + 0.3, 1e-4) << i;
            EXPECT_EQ(rig.Num(shards[i], "sprite_index"), R::spr_shard);
        }
        rig.Step(60);
        EXPECT_EQ(Count(R::obj_shard), 0u) << "gone once out of the room";
    }
}

// Bumped by a bumper: its sound at the bump, the break four steps later; an enemy on the brick is
// hit while it rises.
TEST_F(BricksTest, ABumperBreaksABrickAndTheRiseHitsTheEnemyOnIt) {
    CInstance* brick = Make(R::obj_brick, kX, kY);
    CInstance* enemy = Make(R::obj_test_enemy, kX, kY - 16);
    Set(enemy, "hardness", 50);
    rig.Step();
    Silence();
    const int s = rig.StepNumber() + 1;
    Make(R::obj_blockbumper, kX, kY + 8);
    rig.Step();
    EXPECT_EQ(Lines("play snd_bump", s - 1), std::vector<std::string>{"play snd_bump"});
    EXPECT_EQ(rig.Num(brick, "ready"), 1);
    rig.Step(3);
    EXPECT_FALSE(Alive(enemy, R::obj_test_enemy)) << "hit by the rising brick";
    EXPECT_TRUE(Alive(brick, R::obj_brick));
    EXPECT_EQ(CountLog("play snd_break", s - 1), 0);
    rig.Step();
    EXPECT_EQ(CountLog("play snd_break", s + 3), 1) << "in step s + 4";
    EXPECT_FALSE(Alive(brick, R::obj_brick));
    ClearAll();
}

// A stomping fall that reaches the brick within two and a half steps bounces the player off and
// breaks the brick the next step, unless the player rides or wears something.
TEST_F(BricksTest, AStompingFallBreaksABrickOnlyOnFoot) {
    struct Case {
        const char* name;
        double pallik, stomp, vspeed, gap;   // gap: pixels between the player's feet and the brick
        bool breaks;
    };
    const Case cases[] = {
        {"stomp 5 px above", 0, 1, 3, 5, true},
        {"stomp just within reach", 0, 1, 3, 7, true},
        {"stomp out of reach", 0, 1, 3, 9, false},
        {"no stomp", 0, 0, 3, 5, false},
        {"stomp not falling", 0, 1, 0, 0, false},
        {"stomp on the mount", 1, 1, 3, 5, false},
        {"stomp in the shoe", 2, 1, 3, 5, false},
    };
    const double feet = rig.Num(player, "bbox_bottom") - rig.Num(player, "y");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double y = 176;   // on the floor
        CInstance* brick = Make(R::obj_brick, kX, y);
        rig.Step();
        SetGlobal(V::pallik, c.pallik);
        SetAll(player, {{"x", kX + 8}, {"y", y - 1 - c.gap - feet}, {"state", 2}, {"stomp", c.stomp}, {"vspeed", c.vspeed}});
        rig.ClearUserEvents();
        kit::EventPerform(brick, brick, 3, 0);
        EXPECT_EQ(UserEventsOn("obj_vorlo", 1), c.breaks ? 1 : 0);
        EXPECT_EQ(rig.Num(brick, "alarm", 0), c.breaks ? 1 : -1);
        Away();
        Set(player, "stomp", 0);
        rig.Step();
        EXPECT_EQ(Alive(brick, R::obj_brick), !c.breaks);
        SetGlobal(V::pallik, 0);
        ClearAll();
        rig.Step();
    }
}

// The grab key pressed beside a blue-family brick → a thrown brick in the player's hands wearing the
// brick's thrown look, the brick gone; no fresh press, too far, or hands not free → nothing.
TEST_F(BricksTest, TheGrabKeyTakesABlueFamilyBrickIntoThePlayersHands) {
    struct Case {
        const char* name;
        int object;
        double gap;         // the player's right edge this many pixels left of the brick's left edge
        bool heldBefore;    // the key already down from the step before
        double holding;
        int thrown;         // the thrown brick's sprite, -1: nothing happens
    };
    const Case cases[] = {
        {"red brick", R::obj_redbrick, 2, false, 0, R::spr_redbrick_th},
        {"blue brick", R::obj_bluebrick, 1, false, 0, R::spr_bluebrick_th},
        {"green brick", R::obj_greenbrick, 1, false, 0, R::spr_greenbrick_th},
        {"bomb brick", R::obj_bombbrick, 2, false, 0, R::spr_bombbrick_th},
        {"red brick 3 px away", R::obj_redbrick, 3, false, 0, -1},
        {"key held from before", R::obj_redbrick, 2, true, 0, -1},
        {"hands full", R::obj_redbrick, 2, false, 1, -1},
    };
    const double y = 176;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInstance* brick = Make(c.object, kX, y);
        EXPECT_FLOAT_EQ(rig.Num(brick, "image_speed"), 0.15);
        Away();
        rig.Step();
        if (c.heldBefore) {
            rig.Press(kVkControl);
            rig.Step();
        }
        const double right = rig.Num(player, "bbox_right") - rig.Num(player, "x");
        Set(player, "x", kX - c.gap - right);
        Set(player, "holding", c.holding);
        const double px = rig.Num(player, "x");
        rig.ClearUserEvents();
        if (!c.heldBefore) rig.Press(kVkControl);
        rig.Step();
        rig.Release(kVkControl);
        const std::vector<CInstance*> thrown = rig.Instances(R::obj_thrownbrick);
        EXPECT_EQ(Alive(brick, c.object), c.thrown < 0);
        if (c.thrown < 0) {
            EXPECT_TRUE(thrown.empty());
        } else {
            ASSERT_EQ(thrown.size(), 1u);
            EXPECT_EQ(rig.Num(thrown[0], "sprite_index"), c.thrown);
            EXPECT_EQ(rig.Num(thrown[0], "xstart"), px);
            EXPECT_EQ(rig.Num(thrown[0], "ystart"), rig.Num(player, "y") + 16);
            EXPECT_EQ(UserEventsOn("obj_thrownbrick", 15), 1);
        }
        Set(player, "holding", 0);
        for (CInstance* t : thrown) Kill(t);
        if (Alive(brick, c.object)) Kill(brick);
        rig.Step();
    }
}

}  // namespace
}  // namespace blockstest

// The rock roll: blocked by a wall beside the player, the roll-up, the drive and the jump, the break
// by Control or by another power-up into four rock shards, and what it runs over.
#include <cmath>

#include "forms/PlayerForms.h"

namespace playerforms {
namespace ZK_UNITY_ID {

class RockRoll : public FormsPlay {
protected:
    // Steps of the roll-up: the seven frames at 0.2 a step in single precision.
    static int RollUp() {
        float at = 0;
        int n = 0;
        while (at < 7.0f) {
            at += 0.2f;
            ++n;
        }
        return n;
    }
    // The form made by the action key and rolled up (its last frame pinned); null if none.
    CInstance* Rolling() {
        CInstance* rock = Action(R::obj_rockroller);
        if (!rock) return nullptr;
        rig.Step(RollUp());
        return rock;
    }
    // `moves`: steps of motion the shards have made since (their gravity turns them).
    void ExpectBroken(size_t log, int mark, int moves) {
        EXPECT_EQ(Played(log, "snd_break"), 1u);
        const std::vector<enemykit::Made> shards = enemykit::Of(enemykit::Inventory(rig, mark), "obj_shard");
        ASSERT_EQ(shards.size(), 4u);
        struct Want {
            double dx, dy, direction;
        };
        const Want want[] = {{0, 0, 45}, {0, -16, 60}, {-16, -16, 120}, {-16, 0, 135}};
        const double x0 = rig.Num(shards[0].instance, "xstart"), y0 = rig.Num(shards[0].instance, "ystart");
        for (size_t k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(shards[k].sprite, R::spr_shard_rock);
            gamerig::Float32Motion m;
            m.SetSpeed(3);
            m.SetDirection(want[k].direction);
            m.gravity = 0.3f;
            for (int n = 0; n < moves; ++n) m.Step();
            EXPECT_NEAR(rig.Num(shards[k].instance, "direction"), m.direction, 1e-3);
            EXPECT_EQ(rig.Num(shards[k].instance, "xstart") - x0, want[k].dx);
            EXPECT_EQ(rig.Num(shards[k].instance, "ystart") - y0, want[k].dy);
        }
        EXPECT_EQ(PlayerFlags(), (Flags{1, 0, 0}));
    }
};

// With a wall within a pixel of the player's side at the boulder's height the action does nothing:
// no sound, no form, the player keeps control; one more pixel away it rolls.
TEST_F(RockRoll, AWallBesideBlocksIt) {
    std::vector<std::string> rows = Floor();
    for (int r = 3; r <= 11; ++r) rows[r][7] = '#';   // the wall's face at x 112
    Play(rows);
    PowerUp(20);
    for (const double x : {107.0, 106.0}) {   // the player's box reaches x + 4
        SCOPED_TRACE(x);
        const bool blocked = x + 4 + 1 >= 112;
        Put(player, "x", x);
        Put(player, "hspeed", 0);
        rig.Step(2);
        const size_t log = rig.Log().size();
        CInstance* rock = Action(R::obj_rockroller);
        EXPECT_EQ(rock == nullptr, blocked);
        EXPECT_EQ(Played(log, "snd_magic"), blocked ? 0u : 1u);
        EXPECT_EQ(PlayerFlags(), blocked ? (Flags{1, 0, 0}) : (Flags{0, 1, 1}));
    }
    EXPECT_EQ(Dialogs(), 0u);
}

// The roll-up takes 36 steps. Until its animation ends the boulder only follows the player, which
// stands still however close the frame counter comes to the last frame; the end pins the last frame
// before the 36th step's own step, which is the first to drive: 3 px a step the way the player
// faces, the boulder turning 3 degrees a step with it, 10 px below the player.
TEST_F(RockRoll, RollsUpThenDrives) {
    Play(Floor(60));
    ASSERT_EQ(RollUp(), 36);
    for (const double direct : {1.0, -1.0}) {
        SCOPED_TRACE(direct);
        PowerUp(20);
        Put(player, "x", direct > 0 ? 200 : 700);
        Put(player, "direct", direct);
        rig.Step(2);
        CInstance* rock = Action(R::obj_rockroller);
        ASSERT_NE(rock, nullptr);
        EXPECT_EQ(P("visible"), 0);
        const double x0 = P("x");
        enemykit::Trace trace{{rock, player}, {"image_index", "image_speed", "x", "hspeed"}};
        while (rig.StepNumber() < made + RollUp() - 1) {
            trace.Step(rig);
            ASSERT_EQ(P("hspeed"), 0) << "rolling up, step " << rig.StepNumber() - made << trace.Table();
            ASSERT_EQ(P("x"), x0) << trace.Table();
            ASSERT_EQ(Num(rock, "image_speed"), static_cast<float>(0.2)) << trace.Table();
            ASSERT_EQ(Num(rock, "x"), P("x"));
            ASSERT_EQ(Num(rock, "y"), P("y") + 10);
            ASSERT_EQ(Num(rock, "angle"), 0) << trace.Table();
        }
        for (int k = 1; k <= 10; ++k) {
            trace.Step(rig);
            EXPECT_EQ(Num(rock, "image_speed"), 0) << trace.Table();
            EXPECT_EQ(Num(rock, "image_index"), 6);
            EXPECT_EQ(P("hspeed"), 3 * direct) << trace.Table();
            EXPECT_EQ(P("x"), x0 + 3 * direct * k) << trace.Table();
            EXPECT_EQ(Num(rock, "angle"), -3 * direct * k);
            EXPECT_EQ(Num(rock, "x"), P("x"));
            EXPECT_EQ(Num(rock, "y"), P("y") + 10);
        }
        kit::Destroy(rock, rock);
        rig.Step(5);
    }
}

// During the roll-up neither Shift nor Control does anything, in whichever step they are pressed:
// no jump, no break; the boulder rolls on once rolled up.
TEST_F(RockRoll, KeysDoNothingDuringTheRollUp) {
    Play(Floor(60));
    PowerUp(20);
    Put(player, "x", 200);
    rig.Step(2);
    CInstance* rock = Action(R::obj_rockroller);
    ASSERT_NE(rock, nullptr);
    const enemykit::Ref ref(rock);
    const size_t log = rig.Log().size();
    const int mark = enemykit::Mark(rig);
    int k = 0;
    while (rig.StepNumber() < made + RollUp() - 1) {
        const int key = k++ % 2 ? kShift : kControl;
        rig.Press(key);
        rig.Step();
        rig.Release(key);
        ASSERT_EQ(P("state"), 0) << "step " << rig.StepNumber() - made;
        ASSERT_EQ(P("vspeed"), 0);
    }
    rig.Step(5);
    EXPECT_TRUE(Alive(ref));
    EXPECT_EQ(Played(log, "snd_jump"), 0u);
    EXPECT_EQ(Played(log, "snd_break"), 0u);
    EXPECT_TRUE(enemykit::Of(enemykit::Inventory(rig, mark), "obj_shard").empty());
    EXPECT_EQ(P("hspeed"), 3);
    EXPECT_EQ(PlayerFlags(), (Flags{0, 1, 1}));
}

// Shift on the ground jumps at -3.5 (one step of gravity after), in the air it does nothing.
TEST_F(RockRoll, JumpsOnlyFromTheGround) {
    Play(Floor(60));
    PowerUp(20);
    ASSERT_NE(Rolling(), nullptr);
    const size_t log = rig.Log().size();
    rig.Press(kShift);
    rig.Step();
    rig.Release(kShift);
    EXPECT_EQ(P("state"), 2);
    EXPECT_NEAR(P("vspeed"), -3.5, 0.3);
    const double v = P("vspeed");
    rig.Press(kShift);
    rig.Step();
    rig.Release(kShift);
    EXPECT_GT(P("vspeed"), v) << "no second jump in the air";
    EXPECT_EQ(Played(log, "snd_jump"), 1u);
}

// A jump under a ceiling stops rising when the boulder's top meets it, with the bump sound; a jump
// that rolls on under a question block stops there too, and the block is bumped once, however long
// the boulder touches it.
TEST_F(RockRoll, CeilingsStopTheJumpBlocksAreBumpedOnce) {
    std::vector<std::string> rows = Floor(60);
    for (int c = 10; c <= 13; ++c) rows[8][c] = '#';   // a ceiling at y 128..143 over x 160..223
    rows[7][28] = 'Q';                                  // a block at (448, 112)
    Play(rows, {{'Q', {"QUESTION BLOCK", "", "", ""}}});
    CInstance* block = One(R::obj_block);
    ASSERT_NE(block, nullptr);
    struct Row {
        const char* what;
        double x;
        bool block;
    };
    for (const Row r : {Row{"ceiling", 176, false}, Row{"block", 432, true}}) {
        SCOPED_TRACE(r.what);
        PowerUp(20);
        Put(player, "x", r.x);
        Put(player, "hspeed", 0);
        rig.Step(30);
        CInstance* rock = Rolling();
        ASSERT_NE(rock, nullptr);
        const enemykit::Ref ref(rock);
        rig.ClearUserEvents();
        const size_t log = rig.Log().size();
        rig.Press(kShift);
        rig.Step();
        rig.Release(kShift);
        int stopped = -1;
        enemykit::Trace trace{{player, rock}, {"x", "y", "vspeed", "bbox_left", "bbox_right", "bbox_top"}};
        for (int k = 0; k < 12 && stopped < 0; ++k) {
            const size_t before = rig.Log().size();
            trace.Step(rig);
            if (Played(before, "snd_bump") > 0) stopped = k;
        }
        ASSERT_GE(stopped, 0) << "the boulder met the ceiling" << trace.Table();
        EXPECT_NEAR(P("vspeed"), P("gravity"), 1e-5) << "stopped, then one step of gravity" << trace.Table();
        rig.Step(20);
        EXPECT_TRUE(Alive(ref)) << "a ceiling is no wall";
        if (r.block) {
            EXPECT_EQ(UserEvents("ue 0 obj_block#"), 1u) << "bumped once";
        } else {
            EXPECT_EQ(Played(log, "snd_bump"), 1u);
        }
        kit::Destroy(rock, rock);
        rig.Step(5);
    }
}

// Control breaks it two steps later into four shards where the player is; the player shows, in
// control again and still rolling on at about 3. Another power-up breaks it the same way.
TEST_F(RockRoll, BreaksByControlOrAnotherPowerUp) {
    Play(Floor(60));
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "Control" : "another power-up");
        PowerUp(20);
        Put(player, "x", 200);
        rig.Step(2);
        CInstance* rock = Rolling();
        ASSERT_NE(rock, nullptr);
        const enemykit::Ref ref(rock);
        rig.Step(5);
        const size_t log = rig.Log().size();
        const int mark = enemykit::Mark(rig);
        if (byKey) {
            rig.Press(kControl);
            rig.Step();
            rig.Release(kControl);
            rig.Step();
            EXPECT_TRUE(Alive(ref)) << "still there a step after the press";
            rig.Step();
        } else {
            PowerUp(1);
            rig.Step();
        }
        EXPECT_FALSE(Alive(ref));
        // Broken by its alarm before the step's motion, or by its End Step after it.
        ExpectBroken(log, mark, byKey ? 1 : 0);
        EXPECT_NEAR(P("hspeed"), 3, 0.1);
        rig.Step(60);
    }
}

// Pudros in its way climb the points ladder (100, 200, 400, ...); one of hardness 99 is passed
// untouched and does not stop the roll.
TEST_F(RockRoll, RunsOverEnemiesUpTheLadder) {
    std::vector<std::string> rows = Floor(60);
    for (int c = 14; c <= 22; c += 2) rows[11][c] = 'p';
    Play(rows, enemykit::Legend());
    PowerUp(20);
    std::vector<CInstance*> pudros = rig.Instances(R::obj_pudro);
    ASSERT_EQ(pudros.size(), 5u);
    CInstance* hard = pudros[0];
    for (CInstance* p : pudros)
        if (Num(p, "x") < Num(hard, "x")) hard = p;
    Put(hard, "hardness", 99);
    const enemykit::Ref hardRef(hard);
    const double score = rig.Num(player, "score");
    CInstance* rock = Rolling();
    ASSERT_NE(rock, nullptr);
    const enemykit::Ref ref(rock);
    rig.Step(130);
    EXPECT_TRUE(Alive(ref));
    EXPECT_EQ(UserEvents("ue 0 obj_pudro#" + std::to_string(hardRef.id) + " "), 0u) << "the hard one is not defeated";
    EXPECT_EQ(rig.Num(player, "score") - score, 100 + 200 + 400 + 800);
    EXPECT_EQ(kit::GetGlobal(V::powerup).Real(), 20);
}

}  // namespace
}  // namespace playerforms

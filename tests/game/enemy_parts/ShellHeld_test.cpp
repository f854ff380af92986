// The shell in the player's hands, made as the loose shell's pick-up makes it: it breaks on the
// first enemy it touches, ignores immune ones, is thrown the way the player faces, out of a floor
// slope first, and comes along into the next section.
#include "EnemyKit.h"

namespace ZK_UNITY_ID {

using enemykit::Made;
using enemykit::Ref;

constexpr int kControl = 17;

class HeldShellTest : public enemykit::SectionTest {
protected:
    // The player on the floor of a plain section with its controls on and the control key down, and
    // a shell of `sprite` put into its hands.
    CInstance* Holding(int sprite, std::vector<std::string> rows = enemykit::Flat()) {
        rows[11][6] = 'P';
        if (!Build(rows) || !player) return nullptr;
        rig.Step(3);
        rig.Set(player, "disablecontrols", 0);
        rig.Press(kControl);
        rig.Step();
        CInstance* held = enemykit::Spawn(rig, R::obj_shell_held, player->x - 8, player->y + 15,
                                          [&](CInstance* i) { rig.Set(i, "sprite_index", sprite); });
        rig.Step();
        return held;
    }
};

// Made as the pick-up makes it: held, still, the player's hands full; following the player.
TEST_F(HeldShellTest, RidesInThePlayersHands) {
    CInstance* held = Holding(R::spr_shell_red);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(rig.Num(held, "held"), 1);
    EXPECT_EQ(rig.Num(held, "image_speed"), 0);
    EXPECT_EQ(rig.Num(held, "hitpoint"), 0);
    EXPECT_EQ(rig.Num(player, "holding"), 2);
    EXPECT_EQ(held->depth, -4);
    EXPECT_EQ(held->x, player->x - 8 + 10 * rig.Num(player, "direct"));
    EXPECT_EQ(held->y, player->y + 15);
}

// Into two walkers side by side: one dies with 100 points and its note, the shell falls away as a
// body of its own sprite and the hands are empty; the other walker lives.
TEST_F(HeldShellTest, BreaksOnTheFirstEnemyOnly) {
    CInstance* held = Holding(R::spr_shell_red);
    ASSERT_NE(held, nullptr);
    const double front = held->x + 6;
    enemykit::Spawn(rig, R::obj_pudro, front, 176);
    enemykit::Spawn(rig, R::obj_pudro, front + 2, 176);
    const int mark = enemykit::Mark(rig);
    const size_t from = rig.Log().size();
    const double score = rig.Get(nullptr, "score").Real();
    rig.Step();
    const std::vector<Made> made = enemykit::Inventory(rig, mark);
    EXPECT_EQ(rig.Instances(R::obj_pudro).size(), 1u);
    EXPECT_TRUE(rig.Instances(R::obj_shell_held).empty());
    const auto bodies = enemykit::Of(made, "obj_enemy_dead");
    ASSERT_EQ(bodies.size(), 2u);
    const int sprites[2] = {bodies[0].sprite, bodies[1].sprite};
    EXPECT_EQ(std::count(sprites, sprites + 2, R::spr_shell_red), 1);
    EXPECT_EQ(std::count(sprites, sprites + 2, R::spr_pudro), 1);
    EXPECT_EQ(rig.Get(nullptr, "score").Real() - score, 100);
    EXPECT_EQ(Logged(from, "play snd_kick"), 1u);
    EXPECT_EQ(rig.Num(player, "holding"), 0);
}

// An enemy at hardness 99 or more (a shell just off a wall) neither scores nor breaks it.
TEST_F(HeldShellTest, IgnoresImmuneEnemies) {
    CInstance* held = Holding(R::spr_shell);
    ASSERT_NE(held, nullptr);
    CInstance* immune = enemykit::Spawn(rig, R::obj_shell, held->x, held->y);
    ASSERT_EQ(rig.Num(immune, "hardness"), 100);
    const int mark = enemykit::Mark(rig);
    rig.ClearUserEvents();
    enemykit::PerformCollision(held, immune);
    EXPECT_TRUE(enemykit::Inventory(rig, mark).empty());
    EXPECT_TRUE(rig.UserEvents().empty());
    EXPECT_EQ(rig.Num(player, "holding"), 2);
    EXPECT_EQ(rig.Instances(R::obj_shell_held).size(), 1u);
}

// Let go while facing left and running right: a sliding shell of the held sprite at -3, spinning,
// made as fresh (it will not hurt the player it leaves until they part).
TEST_F(HeldShellTest, ThrownTheWayThePlayerFacesWhateverItsSpeed) {
    CInstance* held = Holding(R::spr_shell_hyper);
    ASSERT_NE(held, nullptr);
    rig.Set(player, "direct", -1);
    rig.Step();
    rig.Set(player, "hspeed", 2);
    const int mark = enemykit::Mark(rig);
    rig.ClearUserEvents();
    rig.Release(kControl);
    rig.Step();
    const auto shells = enemykit::Of(enemykit::Inventory(rig, mark), "obj_shell");
    ASSERT_EQ(shells.size(), 1u);
    EXPECT_TRUE(rig.Instances(R::obj_shell_held).empty());
    EXPECT_EQ(shells[0].sprite, R::spr_shell_hyper);
    EXPECT_EQ(shells[0].hspeed, -3);
    EXPECT_NEAR(rig.Num(shells[0].instance, "image_speed"), 0.15, 1e-4);
    EXPECT_EQ(rig.Num(shells[0].instance, "harmvorlo"), 0);
    EXPECT_EQ(rig.Num(shells[0].instance, "hitpoint"), 0);
    EXPECT_EQ(rig.Num(player, "holding"), 0);
    EXPECT_EQ(UserEvents("ue 7 " + PlayerTag()), 1u);
}

// Let go with its bottom edge inside a floor slope: lifted a pixel at a time until the edge is
// clear; inside a plain solid it is not lifted.
TEST_F(HeldShellTest, ThrowLiftsOutOfSlopesOnly) {
    CInstance* held = Holding(R::spr_shell);
    ASSERT_NE(held, nullptr);
    for (const int ground : {R::obj_slope_r, R::obj_solid}) {
        SCOPED_TRACE(ground);
        CInstance* g = rig.Create(ground, 64, 96);
        CInstance* h = enemykit::Spawn(rig, R::obj_shell_held, 68, 90, [&](CInstance* i) { rig.Set(i, "sprite_index", R::spr_shell); });
        rig.Set(h, "held", 0);
        const int mark = enemykit::Mark(rig);
        enemykit::PerformUser(h, h, 2);
        const auto shells = enemykit::Of(enemykit::Inventory(rig, mark), "obj_shell");
        ASSERT_EQ(shells.size(), 1u);
        CInstance* s = shells[0].instance;
        const auto bottomIn = [&](double dy) {
            const double b = rig.Num(s, "bbox_bottom") + dy;
            return kit::Ne(kit::Call(B::collision_rectangle, s, s, rig.Num(s, "bbox_left"), b, rig.Num(s, "bbox_right"), b, R::obj_slopeparent, 1, 0),
                           kit::kNoone);
        };
        if (ground == R::obj_slope_r) {
            EXPECT_LT(s->y, 90);
            EXPECT_FALSE(bottomIn(0));
            EXPECT_TRUE(bottomIn(1)) << "no higher than needed";
        } else {
            EXPECT_EQ(s->y, 90);
        }
        Remove(s);
        Remove(g);
    }
}

// Carried into another section: the next section gives the same shell back into the hands.
TEST_F(HeldShellTest, ComesAlongIntoTheNextSection) {
    CInstance* held = Holding(R::spr_shell_tolvic);
    ASSERT_NE(held, nullptr);
    std::vector<std::string> next = enemykit::Flat(30);
    next[11][3] = 'P';
    CInstance* ctrl = enemykit::BuildSection(rig, next);
    ASSERT_NE(ctrl, nullptr);
    rig.Step();
    const auto shells = rig.Instances(R::obj_shell_held);
    const auto players = rig.Instances(R::obj_vorlo);
    ASSERT_EQ(shells.size(), 1u);
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(shells[0]->sprite_index, R::spr_shell_tolvic);
    EXPECT_EQ(rig.Num(shells[0], "held"), 1);
    EXPECT_EQ(rig.Num(players[0], "holding"), 2);
    EXPECT_EQ(shells[0]->x, players[0]->x - 8 + 10 * rig.Num(players[0], "direct"));
}

}  // namespace

// The fire-breathing dinosaur: its breath attempt needs it standing and the player more than 32 px
// away, else it tries again every step. The flame goes up over its head when the player is behind
// it and forward at body height when in front; the breath lasts 99 runner steps (alarm 1 armed by
// alarm 0 ticks in the same pass), then it walks on the way it faced, and the next attempt comes
// 200 steps later. A stomp flattens it and takes the flame along.
#include "LandEnemies.h"

namespace ZK_UNITY_ID {

using TorchTest = landtest::LandTest;

constexpr double kFloorY = 176;

// A dinosaur standing at x with its alarms off, facing `direct`, ready to try on the next step.
CInstance* Ready(gamerig::GameRig& rig, double x, double y, double direct) {
    CInstance* d = enemykit::Spawn(rig, R::obj_saurotorch, x, y);
    for (int a = 0; a < 12; ++a) rig.Set(d, "alarm", -1, a);
    rig.Set(d, "direct", direct);
    return d;
}

struct FlameRow {
    double dx;      // from the player
    double direct;
    double fx, fy;  // the flame from (x, y)
    bool forward, leftward;
    double frame;
};
// Facing right with the player behind, in front; facing left with the player behind, in front.
const FlameRow kFlames[] = {{100, 1, -8, -45, false, false, 0},
                            {-100, 1, 6, 0, true, false, 1},
                            {-150, -1, -8, -45, false, false, 0},
                            {150, -1, -54, 0, true, true, 1}};

// The four set-ups in one step, then the end of each breath 99 steps on: the flame gone and the
// walk going on the way it faced, whatever side the player is on.
TEST_F(TorchTest, TheFlameTableAndTheEndOfTheBreath) {
    ASSERT_NE(Build(worldtest::Floor({{12, 'P'}})), nullptr);
    rig.Set(player, "invincible", -1);
    const double px = player->x;
    std::vector<CInstance*> dinos;
    for (const FlameRow& r : kFlames) dinos.push_back(Ready(rig, px + r.dx, kFloorY, r.direct));
    rig.Step();
    for (CInstance* d : dinos) {
        ASSERT_EQ(rig.Num(d, "gravity"), 0) << "standing";
        rig.Set(d, "alarm", 1, 0);
    }
    const int mark = enemykit::Mark(rig);
    rig.Step();
    const std::vector<enemykit::Made> flames = enemykit::Of(enemykit::Inventory(rig, mark), "obj_sauroflames");
    ASSERT_EQ(flames.size(), 4u);
    std::vector<enemykit::Ref> refs;
    for (size_t k = 0; k < 4; ++k) {
        const FlameRow& r = kFlames[k];
        CInstance* d = dinos[k];
        SCOPED_TRACE(k);
        const enemykit::Made& f = flames[k];
        EXPECT_EQ(rig.Num(d, "myflames"), f.instance->id);
        EXPECT_EQ(f.x, d->x + r.fx);
        EXPECT_EQ(f.y, d->y + r.fy);
        EXPECT_EQ(rig.Num(f.instance, "otherway"), r.leftward ? 1 : 0);
        EXPECT_EQ(f.sprite == R::spr_sauroflame_stleft || f.sprite == R::spr_sauroflame_left, r.forward) << f.sprite;
        EXPECT_EQ(rig.Num(d, "sprite_index"), R::spr_saurotorch_blow);
        EXPECT_EQ(rig.Num(d, "image_index"), r.frame);
        EXPECT_EQ(rig.Num(d, "image_speed"), 0);
        EXPECT_EQ(rig.Num(d, "hspeed"), 0);
        refs.emplace_back(f.instance);
    }
    rig.Step(98);
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_TRUE(Alive(refs[k])) << k << " burning 98 steps after the breath's step";
        EXPECT_EQ(rig.Num(dinos[k], "hspeed"), 0) << k;
    }
    rig.Step();
    for (size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_FALSE(Alive(refs[k])) << "gone 99 steps after";
        EXPECT_EQ(rig.Num(dinos[k], "hspeed"), kFlames[k].direct / 2);
        EXPECT_EQ(rig.Num(dinos[k], "direct"), kFlames[k].direct);
        EXPECT_EQ(rig.Num(dinos[k], "sprite_index"), R::spr_saurotorch);
        EXPECT_EQ(rig.Num(dinos[k], "alarm", 0), 200);
    }
}

// The player 32 px to either side: no breath, a try every step; a pixel farther on the one side it
// breathes in that very step. Falling, it does not breathe until the step after its landing.
TEST_F(TorchTest, NoBreathWithinReachOrInTheAir) {
    ASSERT_NE(Build(worldtest::Floor({{12, 'P'}})), nullptr);
    rig.Set(player, "invincible", -1);
    const double px = player->x;
    CInstance* right = Ready(rig, px + 32, kFloorY, -1);
    CInstance* left = Ready(rig, px - 32, kFloorY, 1);
    CInstance* falling = Ready(rig, px + 120, 40, -1);
    rig.Step();
    for (CInstance* d : {right, left, falling}) rig.Set(d, "alarm", 1, 0);
    for (int k = 0; k < 5; ++k) {
        rig.Step();
        EXPECT_TRUE(rig.Instances(R::obj_sauroflames).empty()) << k;
        for (CInstance* d : {right, left}) EXPECT_EQ(rig.Num(d, "alarm", 0), 1) << k;
    }
    rig.Set(right, "x", px + 33);
    rig.Step();
    ASSERT_EQ(rig.Instances(R::obj_sauroflames).size(), 1u);
    EXPECT_EQ(rig.Num(right, "sprite_index"), R::spr_saurotorch_blow);
    EXPECT_EQ(rig.Num(left, "sprite_index"), R::spr_saurotorch);

    int landed = 0;
    for (int k = 1; k < 100 && rig.Num(falling, "sprite_index") != R::spr_saurotorch_blow; ++k) {
        rig.Step();
        if (!landed && rig.Num(falling, "gravity") == 0) {
            landed = k;
        } else if (!landed) {
            ASSERT_EQ(rig.Num(falling, "alarm", 0), 1) << "trying every step";
        }
        if (rig.Num(falling, "sprite_index") == R::spr_saurotorch_blow) {
            EXPECT_EQ(k, landed + 1);
        }
    }
    EXPECT_GT(landed, 0);
    EXPECT_EQ(rig.Num(falling, "sprite_index"), R::spr_saurotorch_blow);
}

// Stomped while breathing: flattened where it stood, mirrored its way, the flame gone at once.
TEST_F(TorchTest, AStompDuringTheBreathTakesTheFlame) {
    ASSERT_NE(Build(worldtest::Floor({{12, 'P'}})), nullptr);
    rig.Set(player, "invincible", -1);
    CInstance* d = Ready(rig, player->x - 100.5, kFloorY, 1);
    rig.Step();
    rig.Set(d, "alarm", 1, 0);
    rig.Step(10);
    const std::vector<CInstance*> flames = rig.Instances(R::obj_sauroflames);
    ASSERT_EQ(flames.size(), 1u);
    const enemykit::Ref flame(flames[0]);
    const double x = d->x, y = d->y;
    const int mark = enemykit::Mark(rig);
    enemykit::PerformUser(d, player, 1);
    EXPECT_FALSE(Alive(flame));
    EXPECT_TRUE(rig.Instances(R::obj_saurotorch).empty());
    const std::vector<enemykit::Made> flat = enemykit::Of(enemykit::Inventory(rig, mark), "obj_stomped");
    ASSERT_EQ(flat.size(), 1u);
    EXPECT_EQ(flat[0].x, std::nearbyint(x));
    EXPECT_EQ(flat[0].y, y);
    EXPECT_EQ(flat[0].sprite, R::spr_saurotorch_sq);
    EXPECT_EQ(flat[0].xscale, 1);
}

// From the level: the first breath at step 200, the next 299 steps later (100 of breath counted
// 99 by the runner, then 200 of walking).
TEST_F(TorchTest, BreathsComeAtLeast299StepsApart) {
    ASSERT_NE(Build(worldtest::Floor({{2, 'D'}, {22, 'P'}})), nullptr);
    rig.Set(player, "invincible", -1);
    std::vector<int> breaths;
    for (int s = 1; s <= 600; ++s) {
        const int mark = enemykit::Mark(rig);
        rig.Step();
        if (!enemykit::Of(enemykit::Inventory(rig, mark), "obj_sauroflames").empty()) breaths.push_back(s);
    }
    EXPECT_EQ(breaths, (std::vector<int>{200, 499}));
}

}  // namespace

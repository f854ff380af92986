// The brick hopper: at rest 100 steps, then the wind-up (six frames at 0.3, ending in 20 steps in
// single precision), frame 0 again turned to the player, and the leap 9 runner steps later (alarm 1
// armed by the animation end ticks in the same step): -7.5 from 1 px up, 1.375 its way, 0.3 a step
// in the air. Landing stops it and starts the next rest. Without a player it never moves. A stomp
// breaks it like a kill; a spin jump leaves only the smoke.
#include "LandEnemies.h"

namespace ZK_UNITY_ID {

using BrickTest = landtest::LandTest;

constexpr double kFloorY = 176;

// The wind-up's end from the replay: the first step whose advance wraps, counting from `start`.
int WindUpEnd(int start) {
    landtest::Animation a{0, 0.3f, 6};
    for (int s = start + 1;; ++s)
        if (a.Step()) return s;
}

TEST(BrickReplay, TheWindUpEndsIn20StepsInSinglePrecision) {
    EXPECT_EQ(WindUpEnd(100), 120);
    double index = 0;  // in double it takes one step more
    int steps = 0;
    while (++steps, (index += 0.3) < 6) {
    }
    EXPECT_EQ(steps, 21);
}

// The player 50 px right: the wind-up at 100, its end at 120 (frame 0, facing right), the leap at
// 129 along the replay, the landing, and the next wind-up 100 steps after the landing.
TEST_F(BrickTest, WindsUpLeapsAtThePlayerAndRestsWhereItLands) {
    ASSERT_NE(Build(worldtest::Floor({{6, 'W'}, {12, 'P'}})), nullptr);
    rig.Set(player, "invincible", -1);
    CInstance* b = One(R::obj_brickpudro);
    ASSERT_NE(b, nullptr);
    rig.Set(player, "x", b->x + 50);
    const float x0 = b->x;
    enemykit::Trace trace{{b}, {"x", "y", "hspeed", "vspeed", "image_index", "image_speed", "direct"}};
    trace.Step(rig, 99);
    ASSERT_EQ(rig.Num(b, "image_speed"), 0) << trace.Table();
    trace.Step(rig);
    ASSERT_EQ(rig.Num(b, "image_speed"), 0.3f) << "the wind-up at step 100" << trace.Table();
    const int end = WindUpEnd(100);
    trace.Step(rig, end - 101);
    ASSERT_NE(rig.Num(b, "image_speed"), 0) << trace.Table();
    trace.Step(rig);
    EXPECT_EQ(rig.Num(b, "image_speed"), 0) << "ended at step " << end << trace.Table();
    EXPECT_EQ(rig.Num(b, "image_index"), 0);
    EXPECT_EQ(rig.Num(b, "direct"), 1);
    const int leapStep = enemykit::AlarmStep(end, 10, enemykit::Armed::ThisStep);
    EXPECT_EQ(leapStep, 129);
    trace.Step(rig, leapStep - end - 1);
    ASSERT_EQ(b->y, kFloorY) << trace.Table();
    trace.Step(rig);
    landtest::Leap leap(x0, kFloorY, 1.375, -7.5, 0.3f, true);
    ASSERT_EQ(b->x, leap.m.x) << trace.Table();
    ASSERT_EQ(b->y, leap.m.y) << trace.Table();
    int landed = 0;
    for (int k = leapStep + 1; k < leapStep + 100 && !landed; ++k) {
        trace.Step(rig);
        leap.Step();
        if (rig.Num(b, "hspeed") == 0) {
            landed = k;
            break;
        }
        ASSERT_EQ(b->x, leap.m.x) << k << trace.Table();
        if (!leap.Above(192)) continue;  // the landing is the physics parent's
        ASSERT_EQ(b->y, leap.m.y) << k << trace.Table();
        ASSERT_EQ(rig.Num(b, "gravity"), 0.3f) << trace.Table();
    }
    ASSERT_GT(landed, 0);
    EXPECT_EQ(b->y, kFloorY);
    EXPECT_EQ(rig.Num(b, "hspeed"), 0);
    const int next = enemykit::AlarmStep(landed, 100, enemykit::Armed::Later);
    trace.Step(rig, next - landed - 1);
    EXPECT_EQ(rig.Num(b, "image_speed"), 0) << trace.Table();
    trace.Step(rig);
    EXPECT_EQ(rig.Num(b, "image_speed"), 0.3f) << "the next wind-up at step " << next << trace.Table();
}

TEST_F(BrickTest, WithNoPlayerItNeverMoves) {
    ASSERT_NE(Build(worldtest::Floor({{6, 'W'}, {12, 'P'}})), nullptr);
    CInstance* b = One(R::obj_brickpudro);
    ASSERT_NE(b, nullptr);
    NoPlayer();
    const float x = b->x, y = b->y;
    for (int k = 1; k <= 1000; ++k) {
        rig.Step();
        ASSERT_EQ(b->x, x) << k;
        ASSERT_EQ(b->y, y) << k;
        ASSERT_EQ(rig.Num(b, "image_index"), 0) << k;
    }
    EXPECT_GT(rig.Num(b, "alarm", 0), 0) << "its rest re-armed";
}

// A stomp and a kill break it the same way, from an unrounded place; a spin jump only smokes.
TEST_F(BrickTest, BrokenByAStompOrAKillSmokedByASpin) {
    ASSERT_NE(Build(worldtest::Floor({{12, 'P'}})), nullptr);
    rig.Set(player, "invincible", -1);
    for (int event : {1, 0}) {
        SCOPED_TRACE(event);
        CInstance* b = enemykit::Spawn(rig, R::obj_brickpudro, 100.5, 170.5);
        const size_t line = rig.Log().size();
        const int mark = enemykit::Mark(rig);
        enemykit::PerformUser(b, player, event);
        EXPECT_EQ(rig.PlayedSince(line), std::vector<std::string>{"snd_break"});
        const std::vector<enemykit::Made> made = enemykit::Inventory(rig, mark);
        ASSERT_EQ(made.size(), 5u);
        EXPECT_EQ(made[0].object, "obj_enemy_stomped");
        EXPECT_EQ(made[0].sprite, R::spr_micropudro);
        EXPECT_EQ(made[0].x, 104);  // round(104.5), half to even
        EXPECT_EQ(made[0].y, 178);  // round(178.5)
        const double shards[][3] = {{108.5, 170.5, 45}, {108.5, 170.5, 60}, {100.5, 170.5, 120}, {100.5, 170.5, 135}};
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(made[k + 1].object, "obj_shard");
            EXPECT_EQ(made[k + 1].x, shards[k][0]);
            EXPECT_EQ(made[k + 1].y, shards[k][1]);
            EXPECT_EQ(made[k + 1].sprite, R::spr_shard) << "the shard's own";
            EXPECT_NEAR(rig.Num(made[k + 1].instance, "direction"), shards[k][2], 1e-4);
        }
        EXPECT_TRUE(rig.Instances(R::obj_brickpudro).empty());
        for (const enemykit::Made& m : made) kit::Call(B::instance_destroy, m.instance, m.instance);
    }

    CInstance* b = enemykit::Spawn(rig, R::obj_brickpudro, 200, kFloorY);
    rig.Set(player, "x", 208);
    rig.Set(player, "y", kFloorY - 40);
    rig.Set(player, "vspeed", 2);
    rig.Set(player, "stompstyle", 1);
    rig.Set(player, "invincible", 0);
    ASSERT_LT(rig.Num(player, "bbox_bottom"), rig.Num(b, "bbox_top") + 5);
    const size_t line = rig.Log().size();
    const int mark = enemykit::Mark(rig);
    enemykit::PerformCollision(b, player);
    const std::vector<enemykit::Made> made = enemykit::Inventory(rig, mark);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].object, "obj_spinsmoke");
    const std::vector<std::string> played = rig.PlayedSince(line);
    EXPECT_EQ(std::count(played.begin(), played.end(), "snd_break"), 0) << "no crash";
    EXPECT_TRUE(rig.Instances(R::obj_brickpudro).empty());
}

}  // namespace

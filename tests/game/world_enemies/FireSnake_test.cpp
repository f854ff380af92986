// The fire snake: it waits 100 steps facing the player (right when its middle is at or left of the
// player), hops (-3.85 from 1 px up, a pixel a step its way, 0.15 a step in the air) and waits
// again 100 steps from its landing. Its four tail flames sit at the head until the first hop, then
// each repeats the hop from the take-off point 5 steps after the one before, so the tail traces the
// head's arc. Killed, it leaves its body and four tail bodies however many flames were left.
#include <tuple>

#include "LandEnemies.h"

namespace ZK_UNITY_ID {

using SnakeTest = landtest::LandTest;

constexpr double kFloorY = 176;

std::vector<CInstance*> Parts(gamerig::GameRig& rig, CInstance* head) {
    std::vector<CInstance*> out;
    for (int i = 0; i < 4; ++i)
        for (CInstance* p : rig.Instances(R::obj_firesnake_part))
            if (p->id == rig.Get(head, "mypart", i).Int()) out.push_back(p);
    return out;
}

// Steps until the head has landed from a hop (standing with no sideways speed after being in the
// air); the step of the landing, or 0.
int UntilLanded(gamerig::GameRig& rig, CInstance* head, int limit) {
    bool air = false;
    for (int k = 1; k <= limit; ++k) {
        rig.Step();
        if (head->y < kFloorY) air = true;
        else if (air && rig.Num(head, "hspeed") == 0) return k;
    }
    return 0;
}

// With the player to its right: the tail at the head for the first 99 steps, the hop at 100 along
// the replay, each tail flame on the head's arc a fixed delay later (5 steps between flames), the
// landing, and the next hop 100 steps after it.
TEST_F(SnakeTest, HopsWithItsTailOnTheHeadsArc) {
    ASSERT_NE(Build(worldtest::Floor({{4, 'f'}, {20, 'P'}})), nullptr);
    rig.Set(player, "invincible", -1);
    CInstance* head = One(R::obj_firesnake);
    ASSERT_NE(head, nullptr);
    const std::vector<CInstance*> parts = Parts(rig, head);
    ASSERT_EQ(parts.size(), 4u);
    const float x0 = head->x;
    for (int k = 1; k < 100; ++k) {
        rig.Step();
        for (CInstance* p : parts) {
            ASSERT_EQ(p->x, head->x) << k;
            ASSERT_EQ(p->y, head->y) << k;
        }
        ASSERT_EQ(head->y, kFloorY) << k;
    }
    EXPECT_EQ(rig.Num(head, "direct"), 1) << "facing the player";

    // The head's path from its hop at step 100 on, and each flame's.
    std::vector<std::pair<float, float>> headPath;
    std::vector<std::vector<std::pair<float, float>>> partPaths(4);
    std::vector<int> takeOff(4, 0);
    landtest::Leap leap(x0, kFloorY, 1, -3.85, 0.15f, true);
    int landed = 0;
    for (int k = 100; k <= 300 && !landed; ++k) {
        rig.Step();
        if (k > 100) leap.Step();
        if (leap.Above(192)) {
            ASSERT_EQ(head->x, leap.m.x) << k;
            ASSERT_EQ(head->y, leap.m.y) << k;
            ASSERT_EQ(rig.Num(head, "gravity"), 0.15f) << k;
            headPath.emplace_back(head->x, head->y);
        } else if (rig.Num(head, "hspeed") == 0) {
            landed = k;
        }
        for (size_t i = 0; i < 4; ++i) {
            if (!takeOff[i] && rig.Num(parts[i], "vspeed") < 0) takeOff[i] = k;
            if (takeOff[i]) partPaths[i].emplace_back(parts[i]->x, parts[i]->y);
        }
    }
    ASSERT_GT(landed, 0);
    EXPECT_EQ(head->y, kFloorY) << "stopped on landing";
    EXPECT_EQ(rig.Num(head, "direct"), 1);
    for (size_t i = 1; i < 4; ++i) EXPECT_EQ(takeOff[i] - takeOff[i - 1], 5) << i;
    EXPECT_GT(takeOff[0], 100);
    // Up to the head's landing, each flame follows the head's arc point for point.
    for (size_t i = 0; i < 4; ++i)
        for (size_t k = 0; k < partPaths[i].size() && k < headPath.size(); ++k) {
            EXPECT_EQ(partPaths[i][k].first, headPath[k].first) << i << " " << k;
            EXPECT_NEAR(partPaths[i][k].second, headPath[k].second, 1.0) << i << " " << k;
        }
    rig.Set(player, "x", 24);  // behind it now: it turns, and hops left
    const int hop = enemykit::AlarmStep(landed, 100, enemykit::Armed::Later);
    for (int k = landed + 1; k < hop; ++k) {
        rig.Step();
        ASSERT_EQ(head->y, kFloorY) << k;
    }
    rig.Step();
    EXPECT_LT(head->y, kFloorY) << "the next hop at step " << hop;
    EXPECT_EQ(rig.Num(head, "hspeed"), -1);
}

// With no player it keeps its facing and hops every 100 steps after each landing.
TEST_F(SnakeTest, WithNoPlayerItHopsOnItsWay) {
    ASSERT_NE(Build(worldtest::Floor({{20, 'f'}, {2, 'P'}})), nullptr);
    CInstance* head = One(R::obj_firesnake);
    ASSERT_NE(head, nullptr);
    NoPlayer();
    const float x0 = head->x;
    rig.Step(99);
    ASSERT_EQ(head->y, kFloorY);
    int at = 99;
    for (int hop = 0; hop < 3; ++hop) {
        rig.Step();
        ++at;
        ASSERT_LT(head->y, kFloorY) << "hop " << hop << " at step " << at;
        const int landed = UntilLanded(rig, head, 200);
        ASSERT_GT(landed, 0);
        at += landed;
        EXPECT_EQ(rig.Num(head, "direct"), -1);
        EXPECT_LT(head->x, x0 - 40.f * static_cast<float>(hop + 1)) << "each hop leftward";
        rig.Step(99);
        at += 99;
        ASSERT_EQ(head->y, kFloorY) << "waiting until step " << at;
    }
}

// A wall met in the air turns the speed back and leaves the facing.
TEST_F(SnakeTest, AWallMidHopTurnsTheSpeedNotTheFacing) {
    std::vector<std::string> rows = worldtest::Floor({{4, 'f'}, {20, 'P'}});
    for (int r = 7; r <= 11; ++r) rows[static_cast<size_t>(r)][8] = '#';
    ASSERT_NE(Build(rows), nullptr);
    rig.Set(player, "invincible", -1);
    CInstance* head = One(R::obj_firesnake);
    ASSERT_NE(head, nullptr);
    rig.Step(100);
    ASSERT_EQ(rig.Num(head, "hspeed"), 1);
    bool turned = false;
    for (int k = 0; k < 60 && !turned; ++k) {
        rig.Step();
        turned = rig.Num(head, "hspeed") == -1;
    }
    ASSERT_TRUE(turned);
    EXPECT_EQ(rig.Num(head, "direct"), 1);
    EXPECT_LT(head->y, kFloorY) << "still in the air";
}

// Killed mid-hop with two flames already gone: its body at the rounded place under it, the tail's
// resting body there with four tail bodies to let fall, and no flame left.
TEST_F(SnakeTest, KilledItLeavesFourTailBodies) {
    ASSERT_NE(Build(worldtest::Floor({{4, 'f'}, {20, 'P'}})), nullptr);
    rig.Set(player, "invincible", -1);
    CInstance* head = One(R::obj_firesnake);
    ASSERT_NE(head, nullptr);
    rig.Step(107);
    const std::vector<CInstance*> parts = Parts(rig, head);
    ASSERT_EQ(parts.size(), 4u);
    kit::Call(B::instance_destroy, parts[0], parts[0]);
    kit::Call(B::instance_destroy, parts[2], parts[2]);
    rig.Set(head, "x", head->x + 0.5);  // a half: rounded to the even neighbour
    const double x = head->x, y = head->y;
    ASSERT_NE(y, std::round(y));
    const double frame = rig.Num(head, "image_index");
    const int mark = enemykit::Mark(rig);
    enemykit::PerformUser(head, head, 0);
    const std::vector<enemykit::Made> made = enemykit::Inventory(rig, mark);
    const std::vector<enemykit::Made> dead = enemykit::Of(made, "obj_enemy_dead");
    const std::vector<enemykit::Made> tail = enemykit::Of(made, "obj_enemy_multidead");
    ASSERT_EQ(dead.size(), 1u);
    ASSERT_EQ(tail.size(), 1u);
    EXPECT_EQ(dead[0].x, std::nearbyint(x));
    EXPECT_EQ(dead[0].y, std::nearbyint(y + 16));
    EXPECT_EQ(dead[0].sprite, R::spr_firesnake);
    EXPECT_EQ(dead[0].frame, frame);
    EXPECT_EQ(tail[0].x, dead[0].x);
    EXPECT_EQ(tail[0].y, dead[0].y);
    EXPECT_EQ(rig.Num(tail[0].instance, "killsprite"), R::spr_firesnake_part);
    EXPECT_EQ(rig.Num(tail[0].instance, "count"), 4);
    EXPECT_TRUE(rig.Instances(R::obj_firesnake).empty());
    EXPECT_TRUE(rig.Instances(R::obj_firesnake_part).empty());
    rig.Step(40);
    EXPECT_EQ(rig.Instances(R::obj_enemy_dead).size(), 5u) << "its body and four tail bodies";
}

// Drawn mirrored in place: at round(x) + 8 - 8 direct (a half to the even neighbour), y, scaled by
// direct.
TEST_F(SnakeTest, DrawnMirroredInPlace) {
    ASSERT_NE(Build(worldtest::Floor({{4, 'f'}, {20, 'P'}})), nullptr);
    CInstance* head = One(R::obj_firesnake);
    ASSERT_NE(head, nullptr);
    rig.LogCalls({"draw_sprite_ext"});
    rig.Step();  // the call log is on from this step
    rig.Set(head, "y", 100.25);
    rig.Set(head, "image_index", 1);
    for (const auto& [x, direct, drawn] : {std::tuple{64.5, -1.0, 80.0}, std::tuple{65.5, 1.0, 66.0}, std::tuple{70.25, -1.0, 86.0}}) {
        SCOPED_TRACE(x);
        rig.Set(head, "x", x);
        rig.Set(head, "direct", direct);
        const size_t line = rig.Log().size();
        enemykit::Perform(head, head, 8 /* draw */, 0);
        EXPECT_EQ(DrawnOnce(line), (std::vector<double>{R::spr_firesnake, 1, drawn, 100.25,
                                                        direct, 1, 0, 0xFFFFFF, 1}));
    }
}

}  // namespace

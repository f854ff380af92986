// The platform wheel in a section built by the level controller: the formation its Create sets out
// (four platforms on the circle, each set off along the clockwise tangent, then a rider above each),
// the hub's turning, the lap the platforms close, and the fight: each rider knocked off by a bump of
// its platform, the END BOSS item after the last.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "EnemyKit.h"
#include "Object/Instance.h"

namespace ZK_UNITY_ID {

using WheelTest = enemykit::SectionTest;

// Every platform exists before the first rider is made, since a rider looks for its platform below
// itself when it is made; the platforms' places and directions and the riders' places are fixed.
TEST_F(WheelTest, SetsOutFourPlatformsThenFourRiders) {
    std::vector<std::string> rows = enemykit::Flat(32);
    rows[6][16] = 'M';
    rows[11][3] = 'P';
    ASSERT_NE(Build(rows, {{'M', {"MALGRIX", "", "", "", 0}}}), nullptr);
    const std::vector<CInstance*> wheels = rig.Instances(R::obj_malgrix);
    ASSERT_EQ(wheels.size(), 1u);
    CInstance* wheel = wheels[0];
    EXPECT_EQ(wheel->x, 256);
    EXPECT_EQ(wheel->y, 96);
    EXPECT_EQ(rig.Num(wheel, "depth"), 9);

    struct Seat {
        double x, y, direction;
    };
    const Seat platforms[] = {{256, 48, 0}, {208, 96, 90}, {304, 96, 270}, {256, 144, 180}};
    std::vector<CInstance*> made = rig.Instances(R::obj_malgrix_platform);
    std::vector<CInstance*> riders = rig.Instances(R::obj_malgrix_enemy);
    ASSERT_EQ(made.size(), 4u);
    ASSERT_EQ(riders.size(), 4u);
    auto byId = [](CInstance* a, CInstance* b) { return a->id < b->id; };
    std::sort(made.begin(), made.end(), byId);
    std::sort(riders.begin(), riders.end(), byId);
    EXPECT_LT(made.back()->id, riders.front()->id) << "platforms first";
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rig.Num(made[i], "xstart"), platforms[i].x);
        EXPECT_EQ(rig.Num(made[i], "ystart"), platforms[i].y);
        EXPECT_NEAR(rig.Num(made[i], "direction"), platforms[i].direction, 1e-9);
        EXPECT_EQ(rig.Num(riders[i], "xstart"), platforms[i].x);
        EXPECT_EQ(rig.Num(riders[i], "ystart"), platforms[i].y - 32);
    }
}

// The hub turns clockwise by 0.8 degrees a step and never wraps its angle.
TEST_F(WheelTest, TheHubTurnsClockwise) {
    std::vector<std::string> rows = enemykit::Flat(32);
    rows[6][16] = 'M';
    rows[11][3] = 'P';
    ASSERT_NE(Build(rows, {{'M', {"MALGRIX", "", "", "", 0}}}), nullptr);
    CInstance* wheel = rig.Instances(R::obj_malgrix).at(0);
    EXPECT_EQ(rig.Num(wheel, "image_angle"), 0) << "no step since the build";
    rig.Step(500);
    // The angle is kept in single precision, each turn rounded to it.
    float angle = 0;
    for (int i = 0; i < 500; ++i) angle = static_cast<float>(angle - 0.8);
    EXPECT_EQ(rig.Num(wheel, "image_angle"), angle);
    EXPECT_LT(angle, -399.9f) << "no wrap";
}

// Each rider finds the platform made under it; the platforms, moving on their own, close their lap
// after 402 steps within 1.5 px of where they started, their riders on them all the way.
TEST_F(WheelTest, RidersRideTheirPlatformsRoundALap) {
    std::vector<std::string> rows = enemykit::Flat(32);
    rows[6][16] = 'M';
    rows[11][3] = 'P';
    ASSERT_NE(Build(rows, {{'M', {"MALGRIX", "", "", "", 0}}}), nullptr);
    std::vector<CInstance*> platforms = rig.Instances(R::obj_malgrix_platform);
    std::vector<CInstance*> riders = rig.Instances(R::obj_malgrix_enemy);
    ASSERT_EQ(platforms.size(), 4u);
    ASSERT_EQ(riders.size(), 4u);
    auto byId = [](CInstance* a, CInstance* b) { return a->id < b->id; };
    std::sort(platforms.begin(), platforms.end(), byId);
    std::sort(riders.begin(), riders.end(), byId);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(rig.Num(riders[i], "myplatform"), platforms[i]->id) << i;
    for (int step = 1; step <= 402; ++step) {
        rig.Set(player, "invincible", 1);
        rig.Step();
        for (size_t i = 0; i < 4; ++i) {
            ASSERT_EQ(riders[i]->x, platforms[i]->x) << "rider " << i << " step " << step;
            ASSERT_EQ(riders[i]->y, platforms[i]->y - 32) << "rider " << i << " step " << step;
        }
    }
    for (CInstance* p : platforms)
        EXPECT_LE(std::hypot(p->x - rig.Num(p, "xstart"), p->y - rig.Num(p, "ystart")), 1.5) << "platform " << p->id;
}

// The riders are the boss: a jump against each platform's underside knocks its rider off in the
// platform's first bump tick, the others riding on; the END BOSS item waits for the fourth and shows
// itself in the step after it falls.
TEST_F(WheelTest, KnockingOffAllFourRidersBringsTheItem) {
    std::vector<std::string> rows = enemykit::Flat(32);
    rows[6][16] = 'M';
    rows[11][3] = 'P';
    rows[11][20] = 'X';
    ASSERT_NE(Build(rows, {{'M', {"MALGRIX", "", "", "", 0}}}), nullptr);
    enemykit::PlaceView(rig, 0, 0);
    const std::vector<CInstance*> items = rig.Instances(R::obj_endboss);
    ASSERT_EQ(items.size(), 1u);
    CInstance* item = items[0];
    std::vector<CInstance*> platforms = rig.Instances(R::obj_malgrix_platform);
    std::vector<enemykit::Ref> riders;
    for (CInstance* r : rig.Instances(R::obj_malgrix_enemy)) riders.emplace_back(r);
    ASSERT_EQ(platforms.size(), 4u);
    ASSERT_EQ(riders.size(), 4u);
    rig.Step(10);
    EXPECT_FALSE(item->visible) << "four riders in the fight";

    for (CInstance* platform : platforms) {
        SCOPED_TRACE(platform->id);
        size_t on = 0;
        while (on < 4 && kit::Ne(rig.Get(Live(riders[on]), "myplatform"), platform->id)) ++on;
        ASSERT_LT(on, 4u);
        // The player just under the platform, rising, until the platform sees it.
        rig.Set(player, "x", platform->x);
        rig.Set(player, "y", player->y + rig.Num(platform, "bbox_bottom") + 4 - rig.Num(player, "bbox_top"));
        rig.Set(player, "vspeed", -3);
        rig.Set(player, "state", 2);
        int seen = -1;
        for (int tries = 0; tries < 6 && seen < 0; ++tries) {
            rig.Set(player, "invincible", 1);
            rig.Step();
            if (rig.Num(platform, "alarm", 0) == 1) seen = rig.StepNumber();
        }
        ASSERT_GT(seen, 0) << "the jump reaches the underside";
        EXPECT_TRUE(Alive(riders[on]));
        size_t before = 0;
        for (const enemykit::Ref& r : riders) before += Alive(r);
        const bool last = before == 1;
        rig.Step();
        EXPECT_EQ(rig.Num(platform, "offset"), 2);
        EXPECT_FALSE(Alive(riders[on])) << "knocked off in the first tick";
        size_t after = 0;
        for (const enemykit::Ref& r : riders) after += Alive(r);
        EXPECT_EQ(after, before - 1) << "only its own rider";
        EXPECT_FALSE(item->visible) << "not before the step after the last";
        rig.Set(player, "invincible", 1);
        rig.Step();
        EXPECT_EQ(item->visible, last);
        rig.Set(player, "invincible", 1);
        rig.Step(8);  // the bump over
    }
    EXPECT_TRUE(item->visible);
}

}  // namespace

// The platform wheel in a section built by the level controller: the formation its Create sets out
// (four platforms on the circle, each set off along the clockwise tangent, then a rider above each)
// and the hub's turning.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EnemyKit.h"
#include "Object/Instance.h"

namespace {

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

}  // namespace

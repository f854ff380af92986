// Hurting lines and squares against the player, and the water that floods an underwater section.
#include "PlayerTest.h"

using namespace playertest;

namespace ZK_UNITY_ID {

class HazardTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        ASSERT_NE(StartFlat(), nullptr);   // the floor's top at 192
    }
    // Standing still or hanging in the air at (x, y), with three hit points and no shield.
    void Put(double x, double y, double pallik) {
        SetGlobal(V::pallik, pallik);
        SetGlobal(V::powerup, 2);
        SetAll({{"x", x}, {"y", y}, {"hspeed", 0}, {"vspeed", 0}, {"gravity", 0}, {"state", 0}, {"statedelay", 0},
                {"invincible", 0}, {"health", 3}, {"stompstyle", 0}});
    }
};

// The shoe's sole protects only from above: the player's y at most 11 above the object's y. A
// player in the air falls 0.3 before the contact is seen.
TEST_F(HazardTest, HurtingSolidsHitUnlessTheShoeStandsOnThem) {
    struct Case {
        const char* what;
        int object;
        double ox, oy, px, py, pallik;
        bool hurts;
    };
    const Case cases[] = {
        {"a G line under the feet", R::obj_hurtsolid, 80, 176, 88, 160, 0, true},
        {"a G line under the shoe", R::obj_hurtsolid, 80, 176, 88, 160, 2, false},
        {"a G line under the mount", R::obj_hurtsolid, 80, 176, 88, 160, 1, true},
        {"an H line touched from below in the shoe", R::obj_hurtsolid, 80, 64, 88, 60, 2, true},
        {"an H line, the shoe's y 11 above it after the fall", R::obj_hurtsolid, 80, 64, 88, 52.5, 2, false},
        {"a square from the side in the shoe", R::obj_hurtsolid2, 96, 140, 91, 140, 2, true},
        {"a square, the shoe's y 11 above it after the fall", R::obj_hurtsolid2, 96, 140, 91, 128.5, 2, false},
        {"a square out of reach", R::obj_hurtsolid2, 97, 140, 88, 140, 0, false},
    };
    for (const Case& c : cases) {
        CInstance* hazard = rig.Create(c.object, c.ox, c.oy);
        Put(c.px, c.py, c.pallik);
        if (c.py != 160) Set("state", 2);
        if (c.pallik == 1) rig.Create(R::obj_pallik, c.px, c.py);   // the mount the hit throws off
        rig.Step();
        EXPECT_EQ(Num("invincible") != 0, c.hurts) << c.what;
        builtin::Number("instance_destroy", {builtin::N(Id(hazard))});
        ASSERT_NE(Player(), nullptr) << c.what;
    }
}

// Standing on a hurting line: one hit, then none while the shield of 120 frames lasts.
TEST_F(HazardTest, ContactHurtsOncePerShield) {
    rig.Create(R::obj_hurtsolid, 80, 176);
    Put(88, 160, 0);
    rig.Step();
    EXPECT_EQ(Num("health"), 2);
    rig.Step(110);
    EXPECT_EQ(Num("health"), 2);
    rig.Step(20);
    EXPECT_EQ(Num("health"), 1) << "hurt again once the shield is gone";
}

// An underwater section of 192 x 27 cells is water everywhere, and 96 px above its top.
TEST_F(HazardTest, AnUnderwaterSectionIsWaterThroughout) {
    std::vector<std::string> rows(25, "");
    rows.push_back("     V");
    rows.push_back(std::string(192, '#'));
    ASSERT_NE(Start(rows, {{"BACKGROUND", "\"UNDERWATER\""}, {"WIDTH", "192"}, {"HEIGHT", "27"}}), nullptr);
    const std::vector<CInstance*> water = rig.Instances(R::obj_fillwater);
    ASSERT_EQ(water.size(), 1u);
    EXPECT_EQ(rig.Num(water[0], "x"), 0);
    EXPECT_EQ(rig.Num(water[0], "y"), -96);
    EXPECT_EQ(rig.Num(water[0], "image_xscale"), 192);
    EXPECT_EQ(rig.Num(water[0], "image_yscale"), 33);
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, -96}, {3071, -96}, {0, 431}, {3071, 431}, {1500, 200}}) {
        const double found = builtin::Number(
            "collision_point", {builtin::N(x), builtin::N(y), builtin::N(R::obj_swim), builtin::N(0), builtin::N(0)});
        EXPECT_EQ(found, Id(water[0])) << x << ", " << y;
    }
    rig.Step(3);
    EXPECT_EQ(Num("isswim"), 1);
}

}  // namespace

// The shuriken: level at 5 px a step and spinning 60 degrees a step, broken by a solid at its own
// place (its box turned with it) and by a slope rising ahead of it; one-way platforms, the cloud
// flower's clouds and slopes rising behind it do not stop it.
#include <cmath>

#include "forms/ShotsTest.h"

namespace shotstest {
namespace ZK_UNITY_ID {

class ShurikenTest : public ShotsTest {
protected:
    // Whether the shuriken, turned by its next step's spin where it stands, meets a solid: the engine's
    // own answer, with its box of a turned instance.
    bool MeetsSolidNextStep(CInstance* s) {
        const double angle = rig.Num(s, "image_angle");
        Set(s, "image_angle", angle + (rig.Num(s, "hspeed") > 0 ? -60 : 60));
        const bool meets = kit::Cond(kit::Call(B::place_meeting, s, s, rig.Num(s, "x"), rig.Num(s, "y"), R::obj_solid));
        Set(s, "image_angle", angle);
        return meets;
    }
    // The shot broke at (x, y): the bump and the small puff centred there.
    void ExpectBroken(CInstance* s, double x, double y, size_t log, int mark) {
        EXPECT_FALSE(Alive(s, R::obj_shuriken));
        EXPECT_EQ(Sounds(log, "snd_bump").size(), 1u);
        const std::vector<CInstance*> puffs = Since(R::obj_smoke, mark);
        ASSERT_EQ(puffs.size(), 1u);
        EXPECT_EQ(rig.Num(puffs[0], "x"), x - 4);
        EXPECT_EQ(rig.Num(puffs[0], "y"), y - 4);
        EXPECT_EQ(rig.Num(puffs[0], "sprite_index"), R::spr_skidsmoke);
    }
};

// Thrown right it turns 60 degrees clockwise (-60) a step, thrown left anticlockwise, the angle
// never wrapped; it keeps 5 px a step and its height.
TEST_F(ShurikenTest, FliesLevelAndSpins) {
    for (double way : {1.0, -1.0}) {
        SCOPED_TRACE(way);
        Clean();
        const double x0 = way > 0 ? 60 : 320;
        CInstance* s = Throw(R::obj_shuriken, x0, 150, 5 * way);
        for (int k = 1; k <= 12; ++k) {
            ASSERT_TRUE(Alive(s, R::obj_shuriken));
            EXPECT_EQ(rig.Num(s, "x"), x0 + 5 * way * k);
            EXPECT_EQ(rig.Num(s, "y"), 150);
            EXPECT_EQ(rig.Num(s, "image_angle"), -60 * way * k);
            rig.Step();
        }
    }
}

// Against a wall on either side it breaks in the first step whose spin turns its box into the
// wall where it stands, with the small puff centred on where it was.
TEST_F(ShurikenTest, BreaksAtAWallOnEitherSide) {
    std::vector<std::string> rows(9, "");
    for (int k = 0; k < 3; ++k) rows.push_back("   #                #");   // faces at x 64 and 320
    rows.push_back(std::string(24, '#'));
    rows.push_back(std::string(24, '#'));
    Level(rows);
    for (double way : {1.0, -1.0}) {
        SCOPED_TRACE(way);
        Clean();
        const int mark = Mark();
        const size_t log = rig.Log().size();
        CInstance* s = Throw(R::obj_shuriken, way > 0 ? 201 : 182, 170, 5 * way);
        double x = 0, y = 0;
        bool expected = false;
        for (int k = 0; k < 40 && Alive(s, R::obj_shuriken); ++k) {
            x = rig.Num(s, "x"), y = rig.Num(s, "y");
            expected = MeetsSolidNextStep(s);
            rig.Step();
            ASSERT_EQ(Alive(s, R::obj_shuriken), !expected) << "at x " << x;
        }
        ASSERT_TRUE(expected);
        const double face = way > 0 ? 320 : 63;
        EXPECT_LT(std::abs(x - face), 10) << "at the wall";
        ExpectBroken(s, x, y, log, mark);
    }
}

// Each slope in both directions: a slope whose high side is ahead breaks it where it meets the
// slope; one whose high side is behind lets it fly on over or through it.
TEST_F(ShurikenTest, BreaksOnlyOnASlopeRisingAhead) {
    struct Case {
        const char* name;
        int slope;
        int width;
        bool highRight;
    };
    const Case cases[] = {{"slope_r", R::obj_slope_r, 32, true}, {"slope_l", R::obj_slope_l, 32, false},
                          {"slope_sr", R::obj_slope_sr, 16, true}, {"slope_sl", R::obj_slope_sl, 16, false}};
    for (const Case& c : cases) {
        for (double way : {1.0, -1.0}) {
            SCOPED_TRACE(std::string(c.name) + (way > 0 ? " flying right" : " flying left"));
            Clean();
            CInstance* slope = Make(c.slope, 192, 176);
            const int mark = Mark();
            const size_t log = rig.Log().size();
            const double x0 = way > 0 ? 150 : 260;
            CInstance* s = Throw(R::obj_shuriken, x0, 184, 5 * way);
            double x = 0, y = 0;
            for (int k = 0; k < 24 && Alive(s, R::obj_shuriken); ++k) {
                x = rig.Num(s, "x"), y = rig.Num(s, "y");
                rig.Step();
            }
            const bool breaks = c.highRight == (way > 0);
            if (breaks) {
                // The slope's collision comes after the step's move.
                x += 5 * way;
                ExpectBroken(s, x, y, log, mark);
                EXPECT_GT(x + 6, 192) << "it reached the slope";
                EXPECT_LT(x - 6, 192 + c.width);
            } else {
                EXPECT_TRUE(Alive(s, R::obj_shuriken));
                EXPECT_TRUE(way > 0 ? x > 192 + c.width : x < 192) << "past the slope";
                EXPECT_TRUE(Sounds(log, "snd_bump").empty());
            }
            Kill(slope);
        }
    }
}

// Through a row of one-way platforms and a cloud of the cloud flower (a one-way ledge, made 40 px
// wide in its way, whose top the shuriken's box crosses) it flies on at 5 px a step.
TEST_F(ShurikenTest, PassesThroughOneWayPlatformsAndClouds) {
    std::vector<std::string> rows(9, "");
    rows.push_back("        ----");   // tops at y 144, x 128..191
    rows.push_back("");
    rows.push_back("");
    rows.push_back(std::string(24, '#'));
    rows.push_back(std::string(24, '#'));
    Level(rows);
    CInstance* cloud = Make(R::obj_cloud, 240, 144);
    const size_t log = rig.Log().size();
    CInstance* s = Throw(R::obj_shuriken, 100, 146, 5);
    bool crossed = false;
    for (int k = 0; k < 40; ++k) {
        rig.Step();
        ASSERT_TRUE(Alive(cloud, R::obj_cloud)) << "the cloud lasts the whole flight";
        crossed = crossed || kit::Cond(kit::Call(B::place_meeting, s, s, rig.Num(s, "x"), rig.Num(s, "y"), R::obj_cloud));
    }
    EXPECT_TRUE(crossed) << "its box went through the cloud";
    ASSERT_TRUE(Alive(s, R::obj_shuriken));
    EXPECT_EQ(rig.Num(s, "x"), 100 + 5 * 41);
    EXPECT_TRUE(Sounds(log, "snd_bump").empty());
}

}  // namespace
}  // namespace shotstest

// The flintak under a ceiling the level controller built: its looks for the player below, the drop
// and the climb back against the single-precision replay with its pull pointing up, the grab of the
// next ceiling; which solids it grabs; the turn off a floor; and its flight out of an open sky.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "GroundSection.h"

namespace ZK_UNITY_ID {

const std::map<char, gamerig::Cell> kCells = {{'K', {"FLINTAK", "", "", ""}}};

class FlintakTest : public groundtest::Section {
protected:
    FlintakTest() : Section(kCells) {}
};

// Hanging under the ceiling (its bottom at y 63) facing the player, it looks at step 200: the player
// level with it (standing on a ledge) keeps it hanging and it looks again 60 steps on; the player
// lower then sets it off: a pixel down at 4 px a step with a cry, pulled up by 0.1, drifting a pixel
// a step toward the side it faced from the step after; about 80 px below it turns, the climb is
// held at 2 px a step 20 steps later, and it grabs the ceiling again, looking 120 steps after that.
TEST_F(FlintakTest, LooksDropsClimbsAndGrabsTheCeilingAgain) {
    std::vector<std::string> rows = enemykit::Flat(24);
    rows[3] = std::string(24, '#');
    rows[4][10] = 'K';
    rows[6].replace(21, 2, "##");  // the player's ledge, well past where the flintak drifts
    rows[5][21] = 'P';
    Build(rows);
    CInstance* f = One(R::obj_flintak);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->y, 64);
    ASSERT_EQ(rig.Num(player, "y"), 64) << "level with it";
    enemykit::Trace trace{{f}, {"x", "y", "hspeed", "vspeed", "gravity", "direct"}};
    To(199);
    EXPECT_EQ(f->y, 64);
    EXPECT_EQ(rig.Num(f, "gravity"), 0);
    EXPECT_EQ(rig.Num(f, "direct"), 1) << "facing the player";
    EXPECT_EQ(f->sprite_index, R::spr_flintak);
    To(200);
    EXPECT_EQ(rig.Num(f, "alarm", 0), 60) << "looks again 60 steps on";
    EXPECT_EQ(f->y, 64);
    // The player down on the floor: lower.
    rig.Set(player, "y", rig.Num(player, "y") + 96);
    To(259);
    const size_t sounds = rig.Log().size();
    const double x0 = f->x;
    trace.Step(rig);
    EXPECT_EQ(Played(sounds, "snd_flintak"), 1u);
    EXPECT_EQ(f->sprite_index, R::spr_flintak_fly);
    gamerig::Float32Motion m;
    m.x = static_cast<float>(x0);
    m.y = 65;
    m.vspeed = 4;
    m.gravity = 0.1f;
    m.gravity_direction = 90;
    m.Step();
    ASSERT_EQ(f->y, m.y) << trace.Table();
    EXPECT_EQ(f->x, x0) << "no drift in the drop's step";
    int turned = -1, capped = -1, grabbed = -1;
    float lowest = m.y;
    for (int k = 1; k < 200 && grabbed < 0; ++k) {
        if (k == 1) m.hspeed = 1;
        if (m.vspeed < -2) m.SetV(-2);
        m.Step();
        trace.Step(rig);
        if (rig.Num(f, "gravity") == 0) {
            grabbed = k;
            break;
        }
        ASSERT_EQ(f->y, m.y) << "step " << k << trace.Table();
        ASSERT_EQ(f->x, m.x) << "step " << k << trace.Table();
        if (m.y > lowest) lowest = m.y;
        if (turned < 0 && rig.Num(f, "vspeed") < 0) turned = k;
        if (capped < 0 && rig.Num(f, "vspeed") <= -2) capped = k;
    }
    EXPECT_NEAR(turned, 40, 1) << trace.Table();
    EXPECT_NEAR(lowest - 64, 80, 2);
    EXPECT_NEAR(capped - turned, 20, 1);
    ASSERT_GT(grabbed, 0) << trace.Table();
    EXPECT_EQ(f->y, 64) << "just under the ceiling";
    EXPECT_EQ(rig.Num(f, "hspeed"), 0);
    EXPECT_EQ(f->sprite_index, R::spr_flintak);
    EXPECT_EQ(rig.Num(f, "alarm", 0), 120);
    rig.Step(119);
    EXPECT_EQ(rig.Num(f, "vspeed"), 0);
    rig.Step();
    EXPECT_GT(f->y, 64) << "the next look drops it again" << trace.Table();
}

// Its vertical move performed once while rising at 3 px a step with a solid found in the strip above:
// grabbed (hung just under its bottom, still, looking again in 120) only while its y is more than
// its bottom less 5; otherwise passed by, the climb held at 2 px a step.
TEST_F(FlintakTest, GrabsOnlyACeilingItMeetsFromBelow) {
    std::vector<std::string> rows = enemykit::Flat(24);
    rows[11][20] = 'P';
    Build(rows);
    const double X = 168, Y = 100;
    struct Row {
        double bottom;  // the solid's bottom edge
        bool grabs;
    };
    const Row table[] = {{Y - 2, true}, {Y + 3, true}, {Y + 4, true}, {Y + 5, false}, {Y + 12, false}};
    for (const Row& row : table) {
        SCOPED_TRACE(row.bottom - Y);
        CInstance* solid = rig.Create(R::obj_solid, X - 8, row.bottom - 15);
        ASSERT_EQ(rig.Num(solid, "bbox_bottom"), row.bottom);
        CInstance* f = enemykit::Spawn(rig, R::obj_flintak, X, Y);
        rig.Set(f, "vspeed", -3);
        rig.Set(f, "gravity", 0.1);
        rig.Set(f, "hspeed", 1);
        enemykit::PerformUser(f, f, 4);
        EXPECT_EQ(rig.Num(f, "y"), row.grabs ? row.bottom + 1 : Y);
        EXPECT_EQ(rig.Num(f, "vspeed"), row.grabs ? 0 : -2);
        EXPECT_EQ(rig.Num(f, "hspeed"), row.grabs ? 0 : 1);
        EXPECT_FLOAT_EQ(rig.Num(f, "gravity"), row.grabs ? 0 : 0.1);
        EXPECT_EQ(rig.Num(f, "alarm", 0), row.grabs ? 120 : 200);
        kit::Call(B::instance_destroy, f, f);
        kit::Call(B::instance_destroy, solid, solid);
    }
    // Falling onto a floor 2 px under it, it turns upward at once.
    CInstance* f = enemykit::Spawn(rig, R::obj_flintak, X, 174);
    rig.Set(f, "vspeed", 3);
    rig.Set(f, "gravity", 0.1);
    enemykit::PerformUser(f, f, 4);
    EXPECT_EQ(rig.Num(f, "vspeed"), -0.5);
}

// Under an open sky it flies up out of the room and is gone.
TEST_F(FlintakTest, UnderOpenSkyItLeavesTheRoom) {
    std::vector<std::string> rows = enemykit::Flat(24);
    rows[6][10] = 'K';
    rows[11][20] = 'P';
    Build(rows);
    CInstance* f = One(R::obj_flintak);
    ASSERT_NE(f, nullptr);
    const enemykit::Ref ref(f);
    double highest = f->y;
    for (int k = 0; k < 300 && Alive(ref); ++k) {
        rig.Step();
        if (Alive(ref)) highest = std::min(highest, static_cast<double>(f->y));
    }
    EXPECT_FALSE(Alive(ref));
    EXPECT_LT(highest, 0) << "it left through the top";
}

}  // namespace

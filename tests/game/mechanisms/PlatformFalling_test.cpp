// The falling platform in built sections: the countdown a touch starts, the fall with or without its
// rider, a player on ground beside it left standing, and the return below the room, which waits
// until its starting place is out of sight.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "StagePieces.h"

namespace ZK_UNITY_ID {

using enemykit::AlarmStep;
using enemykit::Armed;

const std::map<char, gamerig::Cell> kCells = {{'F', {"FALLING PLATFORM", "", "", ""}}};

class PlatformFalling : public enemykit::SectionTest {
protected:
    std::vector<CInstance*> Section(std::vector<std::string> rows) {
        rows[11][1] = 'P';
        if (!Build(rows, kCells) || !player) return {};
        enemykit::PlaceView(rig, 0, 0);
        std::vector<CInstance*> all = rig.Instances(R::obj_platform_falling);
        std::sort(all.begin(), all.end(), [](CInstance* a, CInstance* b) { return a->x < b->x; });
        return all;
    }
    void StandOn(CInstance* p, double dx = 24) { pieces::PlaceAt(rig, player, rig.Num(p, "x") + dx, rig.Num(p, "bbox_top") - 32); }
    void Away() { pieces::PlaceAt(rig, player, 24, 160); }
    // The fall from rest: gravity 0.05 from the alarm's step on, vspeed capped at 1.5 in the end step.
    static gamerig::Float32Motion Fall(double y) {
        gamerig::Float32Motion m;
        m.y = static_cast<float>(y);
        m.gravity = 0.05f;
        return m;
    }
    static void FallStep(gamerig::Float32Motion& m) {
        m.Step();
        if (m.vspeed > 1.5f) m.SetV(1.5);
    }
};

// A touch starts the countdown: the platform hangs still for 15 steps, then falls, with the player
// riding or gone alike.
TEST_F(PlatformFalling, ATouchDropsItFifteenStepsLaterWhetherThePlayerStaysOrNot) {
    std::vector<std::string> rows = enemykit::Flat(30);
    rows[6][4] = 'F';
    rows[6][16] = 'F';
    const std::vector<CInstance*> ps = Section(rows);
    ASSERT_EQ(ps.size(), 2u);
    for (bool stays : {false, true}) {
        SCOPED_TRACE(stays ? "the player stays" : "the player leaves");
        CInstance* p = ps[stays ? 1 : 0];
        StandOn(p);
        const int touch = rig.StepNumber() + 1;
        rig.Step();
        EXPECT_EQ(rig.Num(p, "ready"), 1);
        EXPECT_EQ(rig.Num(p, "alarm", 0), 15);
        if (!stays) Away();
        enemykit::Trace trace{{p, player}, {"y", "vspeed", "gravity"}};
        const int drop = AlarmStep(touch, 15, Armed::Later);
        while (rig.StepNumber() < drop - 1) {
            trace.Step(rig);
            ASSERT_EQ(rig.Num(p, "y"), 96) << trace.Table();
        }
        gamerig::Float32Motion m = Fall(96);
        for (int k = 0; k < 40; ++k) {
            FallStep(m);
            trace.Step(rig);
            ASSERT_EQ(rig.Num(p, "y"), m.y) << trace.Table();
            ASSERT_EQ(rig.Num(p, "x"), rig.Num(p, "xstart"));
            if (stays) ASSERT_EQ(rig.Num(player, "y"), std::ceil(rig.Num(p, "bbox_top") - 32)) << trace.Table();
            else ASSERT_EQ(rig.Num(player, "y"), 160) << trace.Table();
        }
        Away();
    }
}

// A player standing on a block beside it, its box reaching over the platform, starts it but is left
// standing on the block while it falls.
TEST_F(PlatformFalling, APlayerAlsoOnABlockIsNotPulledDown) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[8][10] = 'F';
    rows[8][13] = '#';
    const std::vector<CInstance*> ps = Section(rows);
    ASSERT_EQ(ps.size(), 1u);
    CInstance* p = ps[0];
    StandOn(p, 46);  // its box 201 .. 210 over the platform (160 .. 207) and the block
    enemykit::Trace trace{{p, player}, {"y", "x"}};
    trace.Step(rig, 40);
    ASSERT_EQ(rig.Num(p, "ready"), 1) << trace.Table();
    EXPECT_GT(rig.Num(p, "y"), 128 + 10) << trace.Table();
    EXPECT_EQ(rig.Num(player, "y"), 96) << trace.Table();
}

// Below the room it sinks on and is parked 64 px under the room while its start is in sight; the
// first step after the start has scrolled more than 16 px out of view finds it back there, waiting
// for a new touch.
TEST_F(PlatformFalling, ReturnsOnlyOnceItsPlaceIsOutOfSight) {
    std::vector<std::string> rows = enemykit::Flat(60);
    rows[3][2] = 'F';
    const std::vector<CInstance*> ps = Section(rows);
    ASSERT_EQ(ps.size(), 1u);
    CInstance* p = ps[0];
    ASSERT_EQ(rig.Num(p, "bbox_right"), 79);
    const double roomHeight = 13 * 16;
    StandOn(p);
    rig.Step();
    Away();
    enemykit::Trace trace{{p}, {"y", "vspeed", "gravity", "ready"}};
    int k = 0;
    while (rig.Num(p, "ready") != 2 && k++ < 400) trace.Step(rig);
    ASSERT_EQ(rig.Num(p, "ready"), 2) << trace.Table();
    EXPECT_GT(rig.Num(p, "bbox_top"), roomHeight);
    EXPECT_EQ(rig.Num(p, "gravity"), 0);
    EXPECT_EQ(rig.Num(p, "vspeed"), 1.5);
    EXPECT_EQ(rig.Num(p, "alarm", 1), 10);
    // Still sinking for 10 steps, then parked (and moved on by its vspeed within the step).
    const double gone = rig.Num(p, "y");
    for (int s = 1; s < 10; ++s) {
        trace.Step(rig);
        ASSERT_EQ(rig.Num(p, "y"), gone + 1.5 * s) << trace.Table();
    }
    for (int s = 0; s < 100; ++s) {
        trace.Step(rig);
        ASSERT_EQ(rig.Num(p, "y"), roomHeight + 64 + 1.5) << trace.Table();
        ASSERT_EQ(rig.Num(p, "ready"), 2) << trace.Table();
    }
    // The view 95 px on: the box's right edge (79) is exactly 16 px outside, still in sight.
    enemykit::PlaceView(rig, 95, 0);
    trace.Step(rig, 3);
    ASSERT_EQ(rig.Num(p, "ready"), 2) << trace.Table();
    enemykit::PlaceView(rig, 96, 0);
    trace.Step(rig);
    EXPECT_EQ(rig.Num(p, "y"), rig.Num(p, "ystart")) << trace.Table();
    EXPECT_EQ(rig.Num(p, "ready"), 0);
    EXPECT_EQ(rig.Num(p, "vspeed"), 0);
    EXPECT_EQ(rig.Num(p, "x"), 32);
    trace.Step(rig, 60);
    EXPECT_EQ(rig.Num(p, "y"), 48) << "it waits for a new touch\n" << trace.Table();
    // The player is kept inside the view: the view comes back before it stands there again.
    enemykit::PlaceView(rig, 0, 0);
    StandOn(p);
    rig.Step();
    EXPECT_EQ(rig.Num(p, "ready"), 1);
}

}  // namespace

// The cloud riders' egg, made as the riders throw it (the plain rider copies its hspeed, the ball
// rider writes the ball look and ±1), and the ticker a beaten rider leaves, made as the rider's
// Destroy makes it (mynimbal, xmin, xmax written).
#include <cmath>
#include <optional>

#include "EnemyKit.h"

namespace ZK_UNITY_ID {

using enemykit::Ref;

class NimbalEggTest : public enemykit::SectionTest {
protected:
    void Section(std::vector<std::string> rows = enemykit::Flat(30)) {
        rows[11][26] = 'P';
        ctrl = Build(rows);
        ASSERT_NE(ctrl, nullptr);
        enemykit::PlaceView(rig, 0, 0);
    }
    CInstance* ctrl = nullptr;
};

// Tossed up from the rider's height it falls under gravity 0.2 and hatches the spiked walker on the
// first step it stands: at (x + 8, y), the egg gone. An egg already standing hatches on its first
// step, still rising.
TEST_F(NimbalEggTest, EggHatchesTheWalkerWhereItFirstStands) {
    struct Case {
        const char* what;
        double y0, hspeed;
        int hatchBy;  // the step it is gone by
    } const cases[] = {{"thrown from above", 100, -0.5, 80}, {"already standing", 176, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Section();
        CInstance* egg = enemykit::Spawn(rig, R::obj_nimbal_egg, 160, c.y0, [&](CInstance* i) { rig.Set(i, "hspeed", c.hspeed); });
        const Ref ref(egg);
        EXPECT_EQ(rig.Num(egg, "vspeed"), -4);
        EXPECT_EQ(rig.Num(egg, "stomp"), 1);
        EXPECT_EQ(rig.Num(egg, "hardness"), 0);
        const int mark = enemykit::Mark(rig);
        enemykit::Trace trace{{egg}, {"x", "y", "vspeed", "gravity"}};
        double x = egg->x;
        std::optional<double> lastV;
        int steps = 0;
        while (Alive(ref) && steps < c.hatchBy) {
            x = egg->x;
            trace.Step(rig);
            ++steps;
            if (!Alive(ref)) break;
            ASSERT_EQ(static_cast<float>(rig.Num(egg, "gravity")), 0.2f) << trace.Table();
            if (lastV && *lastV < 4) {
                ASSERT_NEAR(rig.Num(egg, "vspeed") - *lastV, 0.2, 1e-6) << trace.Table();
            }
            lastV = rig.Num(egg, "vspeed");
        }
        ASSERT_FALSE(Alive(ref)) << trace.Table();
        const auto made = enemykit::Inventory(rig, mark);
        const auto walkers = enemykit::Of(made, "obj_quenek");
        ASSERT_EQ(walkers.size(), 1u) << trace.Table();
        EXPECT_EQ(walkers[0].x, x + 8);
        EXPECT_EQ(walkers[0].y, 176);
    }
}

// The ball look between two walls ten cells apart bounces on every landing, turned back at each
// wall, for 2,000 steps, and never hatches.
TEST_F(NimbalEggTest, BallBouncesBetweenWallsForEver) {
    for (const double h : {1.0, -1.0}) {
        SCOPED_TRACE(h);
        std::vector<std::string> rows = enemykit::Flat(30);
        for (int r = 0; r < 12; ++r) rows[r][5] = rows[r][16] = '#';  // open between x 96 and 256
        Section(rows);
        CInstance* egg = enemykit::Spawn(rig, R::obj_nimbal_egg, 160, 176, [&](CInstance* i) {
            rig.Set(i, "sprite_index", R::spr_nimbal_ball);
            rig.Set(i, "hspeed", h);
        });
        const Ref ref(egg);
        const int mark = enemykit::Mark(rig);
        int turns = 0;
        double lastH = h;
        for (int step = 1; step <= 2000; ++step) {
            rig.Step();
            ASSERT_TRUE(Alive(ref)) << step;
            ASSERT_GE(rig.Num(egg, "bbox_left"), 96) << step;
            ASSERT_LE(rig.Num(egg, "bbox_right"), 255) << step;
            ASSERT_LE(rig.Num(egg, "bbox_bottom"), 191) << step;
            const double hs = rig.Num(egg, "hspeed");
            ASSERT_EQ(std::abs(hs), 1) << step;
            if (hs != lastH) ++turns;
            lastH = hs;
        }
        EXPECT_GE(turns, 2000 / 160) << "turned at each wall";
        EXPECT_TRUE(enemykit::Of(enemykit::Inventory(rig, mark), "obj_quenek").empty());
    }
}

// 1,000 steps on, the ticker brings its rider back at its place with the beaten rider's zone, and
// goes; once the level has stopped its music, or with no level controller at all, it stays idle.
TEST_F(NimbalEggTest, TickerBringsTheRiderBackWhileTheMusicPlays) {
    enum Controller { kMusic, kMusicOff, kNone };
    for (const Controller c : {kMusic, kMusicOff, kNone}) {
        SCOPED_TRACE(c);
        Section();
        if (c == kMusicOff) rig.Set(ctrl, "musicdisabled", 1);
        if (c == kNone) Remove(Ref(ctrl));
        const int from = rig.StepNumber();
        CInstance* t = enemykit::Spawn(rig, R::obj_nimbalticker, 200.5, 64, [&](CInstance* i) {
            rig.Set(i, "mynimbal", R::obj_nimbal);
            rig.Set(i, "xmin", 40);
            rig.Set(i, "xmax", 300);
        });
        const Ref ref(t);
        const int mark = enemykit::Mark(rig);
        const int due = enemykit::AlarmStep(from, 1000, enemykit::Armed::Later);
        rig.Step(due - from - 1);
        ASSERT_TRUE(Alive(ref));
        EXPECT_TRUE(enemykit::Of(enemykit::Inventory(rig, mark), "obj_nimbal").empty());
        rig.Step();
        const auto riders = enemykit::Of(enemykit::Inventory(rig, mark), "obj_nimbal");
        if (c == kMusic) {
            EXPECT_FALSE(Alive(ref));
            ASSERT_EQ(riders.size(), 1u);
            // Made at the ticker's place; the real rider moves on in that same step (its entry).
            EXPECT_EQ(rig.Num(riders[0].instance, "xstart"), 200.5);
            EXPECT_EQ(rig.Num(riders[0].instance, "ystart"), 64);
            EXPECT_EQ(rig.Num(riders[0].instance, "xmin"), 40);
            EXPECT_EQ(rig.Num(riders[0].instance, "xmax"), 300);
        } else {
            EXPECT_TRUE(riders.empty());
            rig.Step(1200);
            EXPECT_TRUE(Alive(ref)) << "idle for good";
            EXPECT_EQ(rig.Num(t, "alarm", 0), -1);
            EXPECT_TRUE(enemykit::Of(enemykit::Inventory(rig, mark), "obj_nimbal").empty());
        }
    }
}

}  // namespace

// The scorch sun's pace-maker, made as the sun makes it: at (288, 48) with the sun's zone written.
// Its phases change at the steps the alarm chain gives (each alarm armed by a lower-numbered one
// goes off a step early, so a cycle is 445 steps); the positions at each change; the wait while the
// player is out of the zone, whose bounds count as outside.
#include <cmath>
#include <vector>

#include "EnemyKit.h"

namespace ZK_UNITY_ID {

using enemykit::AlarmStep;
using enemykit::Armed;

constexpr double kXmin = 100, kXmax = 300;

class ScorchSunPaceTest : public enemykit::SectionTest {
protected:
    void Section() {
        std::vector<std::string> rows = enemykit::Flat(30);
        rows[11][12] = 'P';
        ASSERT_NE(Build(rows), nullptr);
        rig.Set(player, "x", 200);
    }
    CInstance* Pace() {
        from = rig.StepNumber();
        return enemykit::Spawn(rig, R::obj_scorchsun_movement, 288, 48, [&](CInstance* i) {
            rig.Set(i, "xmin", kXmin);
            rig.Set(i, "xmax", kXmax);
        });
    }
    int from = 0;
};

double Dist(CInstance* p, double x, double y) { return std::hypot(p->x - x, p->y - y); }

// With the player in the zone: the right spin from step 10 (a circle of about 15 px, so never more
// than its 30.6-px diameter from the spot), the snap back onto the spot when it ends, the swoop left
// (dipping about 115 px) ending near x 59, the snap onto the left spot as the left spin starts, the
// left spin, its snap, the swoop right ending near x 309, and the next right spin 445 steps after
// the first.
TEST_F(ScorchSunPaceTest, RunsTheCycleWhileThePlayerIsInTheZone) {
    Section();
    CInstance* p = Pace();
    EXPECT_EQ(rig.Num(p, "ready"), 0);
    const int t0 = AlarmStep(from, 10, Armed::Later);
    const int t1 = AlarmStep(t0, 120, Armed::ThisStep), t2 = AlarmStep(t1, 15, Armed::ThisStep);
    const int t3 = AlarmStep(t2, 90, Armed::ThisStep), t4 = AlarmStep(t3, 120, Armed::ThisStep);
    const int t5 = AlarmStep(t4, 15, Armed::ThisStep), t6 = AlarmStep(t5, 90, Armed::Later);
    ASSERT_EQ(t6 - t0, 445);
    enemykit::Trace trace{{p}, {"x", "y", "ready", "direction", "speed"}};
    std::vector<int> changes;
    double last = 0, farRight = 0, farLeft = 0, lowest = 48;
    for (int step = from + 1; step <= t6; ++step) {
        if (step == t3) {
            EXPECT_NEAR(p->x, 59, 3) << "the left swoop's end";
            EXPECT_NEAR(p->y, 48, 5) << "a move short of the half turn";
        }
        if (step == t6) {
            EXPECT_NEAR(p->x, 309, 3) << "the right swoop's end";
            EXPECT_NEAR(p->y, 48, 5);
        }
        trace.Step(rig);
        const double ready = rig.Num(p, "ready");
        if (ready != last) changes.push_back(step);
        last = ready;
        if (ready == 1) farRight = std::max(farRight, Dist(p, 288, 48));
        if (ready == 2) farLeft = std::max(farLeft, Dist(p, 80, 48));
        if (ready >= 3) lowest = std::max(lowest, static_cast<double>(p->y));
        if (step == t0 || step == t3) {
            EXPECT_NEAR(Dist(p, step == t0 ? 288 : 80, 48), 4, 1e-3) << "one move from the spot" << trace.Table();
        }
        if (step == t1 || step == t4) {
            EXPECT_EQ(p->x, step == t1 ? 288 : 80) << trace.Table();
            EXPECT_EQ(p->y, 48) << trace.Table();
        }
    }
    EXPECT_EQ(changes, (std::vector<int>{t0, t1, t2, t3, t4, t5, t6})) << trace.Table();
    EXPECT_EQ(rig.Num(p, "ready"), 1);
    EXPECT_NEAR(farRight, 4 / std::sin(7.5 * M_PI / 180), 1) << trace.Table();
    EXPECT_NEAR(farLeft, 4 / std::sin(7.5 * M_PI / 180), 1) << trace.Table();
    EXPECT_NEAR(lowest, 48 + 4 / (2 * std::sin(M_PI / 180)), 6) << trace.Table();
}

// The player gone from the zone during the left swoop: it stops at the swoop's end and waits there,
// testing every step; the spin starts on the step after the player is back, snapped onto the spot.
TEST_F(ScorchSunPaceTest, WaitsAtTheSwoopsEndUntilThePlayerIsBack) {
    Section();
    CInstance* p = Pace();
    const int t0 = AlarmStep(from, 10, Armed::Later);
    const int t2 = t0 + 119 + 14, t3 = t2 + 89;
    rig.Step(t2 + 10 - from);
    rig.Set(player, "x", kXmax + 50);
    rig.Step(t3 - rig.StepNumber());
    const double x = p->x, y = p->y;
    EXPECT_EQ(rig.Num(p, "ready"), 0);
    EXPECT_NEAR(x, 59, 3);
    for (int s = 0; s < 50; ++s) {
        rig.Step();
        ASSERT_EQ(p->x, x);
        ASSERT_EQ(p->y, y);
        ASSERT_EQ(rig.Num(p, "ready"), 0);
    }
    rig.Set(player, "x", 200);
    rig.Step();
    EXPECT_EQ(rig.Num(p, "ready"), 2);
    EXPECT_NEAR(Dist(p, 80, 48), 4, 1e-3);
}

// The zone is strict: the player exactly on either bound is outside and nothing starts; a pixel
// inside starts the spin at step 10.
TEST_F(ScorchSunPaceTest, TheZoneIsStrictAtBothBounds) {
    struct Row {
        double x;
        bool spins;
    } const rows[] = {{kXmin, false}, {kXmin + 1, true}, {kXmax, false}, {kXmax - 1, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.x);
        Section();
        rig.Set(player, "x", r.x);
        CInstance* p = Pace();
        rig.Step(AlarmStep(from, 10, Armed::Later) - from + 20);
        EXPECT_EQ(rig.Num(p, "ready"), r.spins ? 1 : 0);
        if (!r.spins) {
            EXPECT_EQ(p->x, 288);
            EXPECT_EQ(p->y, 48);
            EXPECT_EQ(rig.Num(p, "alarm", 0), 1) << "tests again next step";
        }
    }
}

}  // namespace

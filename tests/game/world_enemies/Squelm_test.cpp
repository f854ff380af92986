// The squid: hopping in place without a player, the thrust's trigger (strictly lower than the
// player, the side by its centre), the thrust's exact path and its end, ceilings that stop it and
// platforms that do not, the spacing of thrusts and the sink cap.
#include "Drifters.h"

namespace ZK_UNITY_ID {

using enemykit::AlarmStep;
using enemykit::Armed;
using enemykit::Ref;
using SquidTest = drifttest::DriftTest;

// 24 × 20 cells, ground on row 19, the player on a 2-cell solid shelf at the top.
std::vector<std::string> HighShelf() {
    std::vector<std::string> rows(20, std::string(24, '.'));
    rows[19] = std::string(24, '#');
    rows[4][11] = rows[4][12] = '#';
    rows[3][11] = 'P';
    return rows;
}

// Without a player, dropped from 100 px above the floor, it sinks no faster than 1 a step (1.15 px
// once the motion adds its gravity), bounces off the floor at -0.5 and keeps hopping in place for
// 200 steps: never into the floor, never sideways.
TEST_F(SquidTest, WithoutAPlayerItHopsInPlace) {
    ASSERT_NE(Build(worldtest::Floor({{12, 'P'}})), nullptr);
    NoPlayer();
    CInstance* squid = enemykit::Spawn(rig, R::obj_squelm, 100, 76);
    enemykit::Trace trace{{squid}, {"y", "vspeed", "bbox_bottom", "ready"}};
    int hops = 0;
    double fastest = 0, was = 0;
    for (int k = 0; k < 200; ++k) {
        trace.Step(rig);
        const double v = rig.Num(squid, "vspeed");
        fastest = std::max(fastest, v);
        ASSERT_LE(v, 1.15 + 1e-6) << trace.Table();
        ASSERT_LE(rig.Num(squid, "bbox_bottom"), 192) << trace.Table();
        ASSERT_EQ(rig.Num(squid, "x"), 100) << trace.Table();
        ASSERT_EQ(rig.Num(squid, "ready"), 0) << trace.Table();
        if (was > 0 && v < 0) ++hops;
        was = v;
    }
    EXPECT_GE(fastest, 1.13) << "the long drop reaches the cap";
    EXPECT_GE(hops, 10) << trace.Table();
}

// Level with the player it does not thrust; strictly lower it does, toward the player's side of
// its centre (x + 8; the centre itself counts as right), at exactly (±1, -2), with gravity and
// friction off.
TEST_F(SquidTest, ThrustsOnlyWhenLowerTowardThePlayersSideOfItsCentre) {
    ASSERT_NE(Build(HighShelf()), nullptr);
    ASSERT_NE(player, nullptr);
    const double px = player->x, py = player->y;
    struct Row {
        const char* what;
        double x, y;
        double thrust;  // its side speed, 0 none
    } const rows[] = {{"level with the player", px + 100, py, 0},
                      {"lower, player at its centre", px - 8, py + 100, 1},
                      {"lower, player half a pixel left of its centre", px - 7.5, py + 140, -1},
                      {"lower, player far right", px - 120, py + 100, 1},
                      {"lower, player far left", px + 120, py + 140, -1}};
    std::vector<CInstance*> squids;
    for (const Row& r : rows) squids.push_back(enemykit::Spawn(rig, R::obj_squelm, r.x, r.y));
    rig.Step();
    for (size_t k = 0; k < squids.size(); ++k) {
        SCOPED_TRACE(rows[k].what);
        CInstance* s = squids[k];
        if (rows[k].thrust == 0) {
            EXPECT_EQ(rig.Num(s, "ready"), 0);
            EXPECT_GT(rig.Num(s, "vspeed"), 0);
            continue;
        }
        EXPECT_EQ(rig.Num(s, "ready"), 1);
        EXPECT_EQ(rig.Num(s, "hspeed"), rows[k].thrust);
        EXPECT_EQ(rig.Num(s, "vspeed"), -2);
        EXPECT_EQ(rig.Num(s, "gravity"), 0);
        EXPECT_EQ(rig.Num(s, "friction"), 0);
        EXPECT_EQ(rig.Num(s, "x"), rows[k].x + rows[k].thrust);
        EXPECT_EQ(rig.Num(s, "y"), rows[k].y - 2);
    }
}

// A thrust moves it exactly 1 sideways and 2 up a step for 20 steps; then it coasts at half the
// side speed and sinks again (gravity 0.15, friction 0.01). With the player kept above, the next
// thrust comes 59 steps after the last (the lock is armed by the thrust's end in the same step), and
// so on.
TEST_F(SquidTest, AThrustIsExactAndThrustsCome59StepsApart) {
    ASSERT_NE(Build(HighShelf()), nullptr);
    ASSERT_NE(player, nullptr);
    // Far enough below that the climb of three thrusts stays clear of the shelf, and still inside
    // the band of the view where enemies stay awake.
    CInstance* squid = enemykit::Spawn(rig, R::obj_squelm, player->x - 60, player->y + 190);
    enemykit::Trace trace{{squid}, {"x", "y", "hspeed", "vspeed", "gravity", "ready"}};
    std::vector<int> thrusts;
    // A thrust turns the sink off; the lock may end and the next thrust start in one step, so ready
    // does not show it.
    double before = rig.Num(squid, "gravity"), x = squid->x, y = squid->y;
    int inThrust = 0;
    for (int k = 0; k < 200; ++k) {
        trace.Step(rig);
        if (rig.Num(squid, "gravity") == 0 && before != 0) {
            thrusts.push_back(rig.StepNumber());
            inThrust = 20;
        }
        if (inThrust > 0) {
            ASSERT_EQ(rig.Num(squid, "x") - x, rig.Num(squid, "hspeed")) << trace.Table();
            ASSERT_EQ(std::fabs(rig.Num(squid, "hspeed")), 1) << trace.Table();
            ASSERT_EQ(rig.Num(squid, "y") - y, -2) << trace.Table();
            if (--inThrust == 0) {
                // The thrust's end comes in the next step: half the side speed, the sink back on.
                const double h = rig.Num(squid, "hspeed");
                trace.Step(rig);
                ASSERT_NEAR(rig.Num(squid, "gravity"), 0.15, 1e-6) << trace.Table();
                ASSERT_NEAR(rig.Num(squid, "friction"), 0.01, 1e-6) << trace.Table();
                ASSERT_LT(std::fabs(rig.Num(squid, "hspeed")), 0.5 + 1e-6) << trace.Table();
                ASSERT_GT(rig.Num(squid, "hspeed") * h, 0) << trace.Table();
            }
        }
        before = rig.Num(squid, "gravity");
        x = rig.Num(squid, "x");
        y = rig.Num(squid, "y");
    }
    ASSERT_GE(thrusts.size(), 3u) << trace.Table();
    for (size_t k = 1; k < thrusts.size(); ++k) {
        const int end = AlarmStep(thrusts[k - 1], 20, Armed::Later);
        EXPECT_EQ(thrusts[k], AlarmStep(end, 40, Armed::ThisStep)) << trace.Table();
        EXPECT_EQ(thrusts[k] - thrusts[k - 1], 59);
    }
}

// Thrusting up under a solid ceiling it is pushed down at 0.5 in the step its top reaches the
// ceiling's underside, and never gets into it; under a one-way platform it rises straight through.
TEST_F(SquidTest, SolidCeilingsPushItDownOneWayPlatformsDoNot) {
    std::vector<std::string> rows = HighShelf();
    for (int c = 2; c < 9; ++c) rows[7][static_cast<size_t>(c)] = '#';   // underside at y 128
    for (int c = 14; c < 21; ++c) rows[7][static_cast<size_t>(c)] = '=';
    ASSERT_NE(Build(rows), nullptr);
    ASSERT_NE(player, nullptr);
    CInstance* solid = enemykit::Spawn(rig, R::obj_squelm, 80, 150);
    CInstance* oneway = enemykit::Spawn(rig, R::obj_squelm, 272, 130);
    enemykit::Trace trace{{solid, oneway}, {"y", "vspeed", "bbox_top"}};
    int pushedAt = -1;
    double lowestTop = 1e9, highest = 1e9;
    for (int k = 0; k < 20; ++k) {
        const double top = rig.Num(solid, "bbox_top");
        trace.Step(rig);
        lowestTop = std::min(lowestTop, rig.Num(solid, "bbox_top"));
        highest = std::min(highest, rig.Num(oneway, "y"));
        if (pushedAt < 0 && rig.Num(solid, "vspeed") > 0) {
            pushedAt = k;
            EXPECT_LE(top, 128) << trace.Table();       // its top had reached the underside
            EXPECT_NEAR(rig.Num(solid, "vspeed"), 0.5, 1e-6) << trace.Table();
        }
    }
    EXPECT_GE(pushedAt, 0) << trace.Table();
    EXPECT_GE(lowestTop, 128) << trace.Table();
    EXPECT_LT(highest, 112 - 16) << "wholly above the platform: " << trace.Table();
}

}  // namespace

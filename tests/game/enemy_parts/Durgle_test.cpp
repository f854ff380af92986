// The mole's leap, made as the hidden mole makes it (nothing written), out of a flat floor and out of
// the ground it hid under; and its walker's chase, row for row the hyper shelled walker's, through
// the step both share.
#include <algorithm>
#include <optional>

#include "EnemyKit.h"

namespace ZK_UNITY_ID {

using enemykit::Ref;

class DurgleTest : public enemykit::SectionTest {
protected:
    void Section(int playerAt = 22) {
        std::vector<std::string> rows = enemykit::Flat(30);
        rows[11][playerAt] = 'P';
        ASSERT_NE(Build(rows), nullptr);
        ASSERT_NE(player, nullptr);
        enemykit::PlaceView(rig, 0, 0);
    }
};

// Standing on the floor (y 176) or made inside it (16 px lower, where the mole under ground makes
// it), the leap rises about 64 px under gravity 0.125 and turns into the walker on the first step it
// stands while no longer rising: at (x + 8, y) on the floor, the leap gone.
TEST_F(DurgleTest, LeapRisesLandsAndBecomesTheWalker) {
    for (const double y0 : {176.0, 192.0}) {
        SCOPED_TRACE(y0);
        Section();
        CInstance* leap = enemykit::Spawn(rig, R::obj_durglejump, 96, y0);
        const Ref ref(leap);
        EXPECT_EQ(rig.Num(leap, "vspeed"), -4);
        EXPECT_EQ(rig.Num(leap, "hardness"), 0);
        EXPECT_EQ(rig.Num(leap, "stomp"), 0);
        const int mark = enemykit::Mark(rig);
        enemykit::Trace trace{{leap}, {"y", "vspeed", "gravity"}};
        double top = y0, x = leap->x;
        int steps = 0;
        std::optional<double> lastV;
        while (Alive(ref) && steps < 120) {
            x = leap->x;
            trace.Step(rig);
            ++steps;
            if (!Alive(ref)) break;
            top = std::min(top, static_cast<double>(leap->y));
            if (rig.Num(leap, "gravity") != 0) {
                ASSERT_EQ(rig.Num(leap, "gravity"), 0.125) << trace.Table();
                if (lastV && *lastV < 4) {
                    ASSERT_NEAR(rig.Num(leap, "vspeed") - *lastV, 0.125, 1e-6) << trace.Table();
                }
            }
            lastV = rig.Num(leap, "vspeed");
            ASSERT_TRUE(enemykit::Of(enemykit::Inventory(rig, mark), "obj_durgle").empty()) << trace.Table();
        }
        ASSERT_FALSE(Alive(ref)) << trace.Table();
        EXPECT_GT(steps, 50) << trace.Table();
        EXPECT_NEAR(top, y0 - 64, 4) << trace.Table();
        const auto walkers = enemykit::Of(enemykit::Inventory(rig, mark), "obj_durgle");
        ASSERT_EQ(walkers.size(), 1u) << trace.Table();
        EXPECT_EQ(walkers[0].x, x + 8);
        EXPECT_EQ(walkers[0].y, 176) << "on the floor";
        EXPECT_EQ(walkers[0].xscale, 1);
        EXPECT_EQ(rig.Num(walkers[0].instance, "direct"), -1);
        EXPECT_EQ(rig.Num(walkers[0].instance, "hspeed"), 0);
    }
}

// One step from a start, for the walker and for a charging hyper walker alike: the pull of 0.05
// toward the player's side (an equal x counts as left), the rebound at full speed off a wall (face at
// x 176) before the pull, the clamp at 1.5; without a player nothing moves it.
TEST_F(DurgleTest, WalkerChasesAsTheHyperWalker) {
    struct Row {
        const char* what;
        std::optional<double> playerX;
        double x, hspeed;
        double after, direct;
    } const rows[] = {
        {"player right", 300, 120, 0, 0.05, 1},
        {"player left", 40, 120, 0, -0.05, -1},
        {"player at equal x", 120, 120, 0, -0.05, -1},
        {"at full speed toward the player", 300, 120, 1.5, 1.5, 1},
        {"into a wall, player behind it", 300, 168, 0.3, -1.45, 1},
        {"into a wall, player on its side", 40, 168, 0.3, -1.5, -1},
        {"no player", std::nullopt, 120, 0, 0, -1},
    };
    for (const int object : {R::obj_durgle, R::obj_krenno_hyper}) {
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(object == R::obj_durgle ? "walker: " : "hyper: ") + r.what);
            Section();
            rig.Create(R::obj_solid, 176, 160)->SetImageYScale(2);
            if (r.playerX) rig.Set(player, "x", *r.playerX);
            else Remove(Ref(player));
            CInstance* w = enemykit::Spawn(rig, object, r.x, 176, [&](CInstance* i) {
                rig.Set(i, "hspeed", r.hspeed);
                if (object == R::obj_krenno_hyper) {
                    rig.Set(i, "chargenow", 1);
                    rig.Set(i, "alarm", -1, 10);
                }
            });
            rig.Step();
            EXPECT_EQ(static_cast<float>(rig.Num(w, "hspeed")), static_cast<float>(r.after));
            EXPECT_EQ(rig.Num(w, "direct"), r.direct);
            EXPECT_NEAR(rig.Num(w, "image_speed"), std::abs(r.after) / 3, 1e-6);
        }
    }
}

// With the player far right the walker builds up to 1.5, overshoots nothing (a wall turns it back
// at full speed), slows by 0.05 a step and comes back; its speed never leaves ±1.5.
TEST_F(DurgleTest, WalkerBouncesOffAWallAndComesBack) {
    Section(4);
    rig.Create(R::obj_solid, 320, 160)->SetImageYScale(2);
    rig.Set(player, "x", 400);
    CInstance* w = enemykit::Spawn(rig, R::obj_durgle, 200, 176);
    enemykit::Trace trace{{w}, {"x", "hspeed", "direct"}};
    bool turned = false, back = false;
    for (int step = 0; step < 200; ++step) {
        trace.Step(rig);
        const double h = rig.Num(w, "hspeed");
        ASSERT_LE(std::abs(h), 1.5) << trace.Table();
        ASSERT_EQ(rig.Num(w, "direct"), 1) << "faces the player throughout" << trace.Table();
        if (!turned && h < 0) {
            turned = true;
            EXPECT_EQ(static_cast<float>(h), -1.45f) << "off the wall at full speed, then pulled" << trace.Table();
        }
        if (turned && h > 0) back = true;
    }
    EXPECT_TRUE(turned) << trace.Table();
    EXPECT_TRUE(back) << trace.Table();
}

}  // namespace

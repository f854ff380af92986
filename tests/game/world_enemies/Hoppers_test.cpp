// The hopping kinds (the grey shooter, the jumper and the beaked hopper) share one hop: every 100
// steps from the 50th (the alarm re-arms itself), three small hops and a big one, in the air too.
// The grey shooter and the jumper stay on their spot facing the player and show frame 1 in the air;
// the beaked hopper keeps walking through its hops.
#include "WorldEnemies.h"

#include <tuple>

namespace ZK_UNITY_ID {

using worldtest::Floor;
using HopperTest = worldtest::WorldTest;

// The step after a hop, as the replay gives it: lifted 1 px from `y`, the hop's speed, gravity
// added by the motion.
enemykit::EnemyFall HopFrom(double y, double speed) {
    enemykit::EnemyFall f;
    f.m.y = static_cast<float>(y - 1);
    f.m.SetV(speed);
    f.Step();
    return f;
}

TEST_F(HopperTest, HopsEvery100StepsThreeSmallThenABig) {
    std::vector<std::string> map = Floor({{4, 'G'}, {8, 'Z'}, {12, 'F'}, {60, 'P'}}, 64);
    ASSERT_NE(Build(map), nullptr);
    enemykit::PlaceView(rig, 0, 0);
    rig.Set(nullptr, "view_wview", 16 * 64, 0);  // none of them sleeps
    struct Row {
        int object;
        bool staysPut;  // never moves sideways, frame 1 in the air and 0 standing
    };
    const Row rows[] = {{R::obj_puffnik_g, true}, {R::obj_zibbit, true}, {R::obj_flitzo, false}};
    std::vector<CInstance*> hoppers;
    for (const Row& r : rows) {
        hoppers.push_back(One(r.object));
        ASSERT_NE(hoppers.back(), nullptr);
    }
    const double ground = hoppers[0]->y;
    enemykit::Trace trace{hoppers, {"x", "y", "vspeed", "hspeed", "gravity", "hopcount", "image_index"}};
    std::vector<float> xs;
    for (CInstance* h : hoppers) xs.push_back(h->x);

    const int hops[] = {50, 150, 250, 350, 450, 550};
    const double speeds[] = {-3, -3, -3, -5, -3, -3};
    int next = 0;
    for (int step = 1; step <= 600; ++step) {
        SCOPED_TRACE(step);
        trace.Step(rig);
        const bool hop = next < 6 && step == hops[next];
        for (size_t k = 0; k < hoppers.size(); ++k) {
            CInstance* h = hoppers[k];
            SCOPED_TRACE(k);
            if (hop) {
                const enemykit::EnemyFall f = HopFrom(ground, speeds[next]);
                ASSERT_EQ(h->y, f.m.y) << trace.Table();
                ASSERT_EQ(rig.Num(h, "vspeed"), f.m.vspeed) << trace.Table();
            } else if (next == 0) {
                ASSERT_EQ(h->y, ground) << "no hop before step 50" << trace.Table();
            }
            if (rows[k].staysPut) {
                ASSERT_EQ(h->x, xs[k]) << trace.Table();
                ASSERT_EQ(rig.Num(h, "image_index"), rig.Num(h, "gravity") == 0 ? 0 : 1) << trace.Table();
            } else if (step >= 2) {
                ASSERT_EQ(rig.Num(h, "hspeed"), 0.5) << "walking toward the player through its hops" << trace.Table();
                ASSERT_EQ(h->x, xs[k] + 0.5f * static_cast<float>(step - 1)) << trace.Table();
            }
        }
        if (hop) ++next;
    }
    EXPECT_EQ(next, 6);
}

// A hop that comes while the hopper is still falling sets its speed all the same and counts on.
TEST_F(HopperTest, AHopInAFallStillSetsItsSpeed) {
    ASSERT_NE(Build(Floor({{2, 'P'}})), nullptr);
    for (int object : {R::obj_zibbit, R::obj_flitzo, R::obj_puffnik_g}) {
        for (const auto& [count, speed, after] : {std::tuple{1, -3.0, 2}, std::tuple{3, -5.0, 0}}) {
            SCOPED_TRACE(std::to_string(object) + " count " + std::to_string(count));
            CInstance* h = enemykit::Spawn(rig, object, 200, 16);
            rig.Step(20);
            ASSERT_GT(rig.Num(h, "vspeed"), 4) << "falling as fast as it falls";
            const double y = h->y;
            rig.Set(h, "hopcount", count);
            rig.Set(h, "alarm", 1, 0);
            rig.Step();
            const enemykit::EnemyFall f = HopFrom(y, speed);
            EXPECT_EQ(h->y, f.m.y);
            EXPECT_EQ(rig.Num(h, "vspeed"), f.m.vspeed);
            EXPECT_EQ(rig.Num(h, "hopcount"), after);
            kit::Call(B::instance_destroy, h, h);
        }
    }
}

// The kinds that stay put face the player after their step, left when it stands at their very x;
// with no player they keep the facing they had.
TEST_F(HopperTest, StayingKindsFaceThePlayer) {
    ASSERT_NE(Build(Floor({{2, 'P'}})), nullptr);
    ASSERT_NE(player, nullptr);
    std::vector<CInstance*> kinds = {enemykit::Spawn(rig, R::obj_puffnik_g, 200, 176),
                                     enemykit::Spawn(rig, R::obj_zibbit, 264, 176)};
    for (CInstance* h : kinds) {
        SCOPED_TRACE(h->object_index);
        const double x = h->x;
        for (const auto& [px, direct] : {std::pair{x + 1, 1.0}, std::pair{x, -1.0}, std::pair{x - 1, -1.0}, std::pair{x + 30, 1.0}}) {
            rig.Set(player, "x", px);
            rig.Set(player, "y", 40);
            rig.Set(player, "vspeed", 0);
            rig.Step();
            EXPECT_EQ(rig.Num(h, "direct"), direct) << px;
        }
    }
    NoPlayer();
    rig.Step(3);
    for (CInstance* h : kinds) EXPECT_EQ(rig.Num(h, "direct"), 1) << h->object_index;
}

}  // namespace

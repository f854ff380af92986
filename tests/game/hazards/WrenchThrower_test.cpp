// The wrench thrower in sections built by the level controller: its cycle on the runner's alarm
// counts (an alarm armed by a lower-numbered one goes off a step early), one wrench per rise toward
// the side chosen at the rise, the keep-out span around its hole, and its upright remains.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "HazardKit.h"

namespace ZK_UNITY_ID {

using enemykit::Made;
using hazardkit::HazardTest;

constexpr int kAlarm = 2;

// A thrower in the floor at (160, 176) and the player standing at column 20, to its right.
class WrenchTest : public HazardTest {
protected:
    CInstance* BuildThrower() {
        std::vector<std::string> rows = enemykit::Flat(40);
        rows[11][10] = 'V';
        rows[11][20] = 'P';
        if (!BuildHazards(rows) || !player) return nullptr;
        return At(R::obj_korripwrench, 160, 176);
    }
};

// A thrower in the floor at (160, 176), the player well to its right. Sinking from step 2 to 44,
// hidden from 45 (32.25 px down), the rise test at 144, risen at 186 exactly on its start height
// (42 steps of 0.75 and the snap), the wrench when the throw has played through (20 steps at
// 0.15), sinking again at 245. The player crossing to the left during the rise changes nothing.
TEST_F(WrenchTest, Cycle) {
    CInstance* t = BuildThrower();
    ASSERT_NE(t, nullptr);
    struct Check {
        int step;
        double down, vspeed;  // y below ystart after the step, and vspeed
    };
    const Check checks[] = {
        {1, 0, 0},           {2, 0.75, 0.75},    {44, 32.25, 0.75}, {45, 32.25, 0},   {143, 32.25, 0},
        {144, 31.5, -0.75},  {185, 0.75, -0.75}, {186, 0, 0},       {244, 0, 0},      {245, 0.75, 0.75},
    };
    enemykit::Trace trace{{t}, {"y", "vspeed", "image_index", "direct"}};
    std::vector<int> wrenches;
    size_t next = 0;
    while (Now() < 250) {
        if (Now() == 150) rig.Set(player, "x", 40);
        const int mark = enemykit::Mark(rig);
        trace.Step(rig);
        for (const Made& w : enemykit::Of(enemykit::Inventory(rig, mark), "obj_wrench")) {
            wrenches.push_back(Now());
            EXPECT_EQ(rig.Num(w.instance, "xstart"), 160);
            EXPECT_EQ(rig.Num(w.instance, "ystart"), 176);
            EXPECT_EQ(rig.Num(w.instance, "hspeed"), 1) << "toward the side chosen at the rise";
            EXPECT_EQ(rig.Num(t, "image_speed"), 0);
            EXPECT_EQ(t->image_index, 0);
        }
        if (next < std::size(checks) && checks[next].step == Now()) {
            EXPECT_EQ(t->y, 176 + checks[next].down) << "step " << Now() << "\n" << trace.Table();
            EXPECT_EQ(rig.Num(t, "vspeed"), checks[next].vspeed) << "step " << Now() << "\n" << trace.Table();
            ++next;
        }
        EXPECT_EQ(t->x, 160);
    }
    EXPECT_EQ(next, std::size(checks));
    EXPECT_EQ(wrenches, std::vector<int>{206}) << trace.Table();
    EXPECT_EQ(rig.Num(t, "direct"), 1);
}

// The rise test (Alarm 1 performed once) for a thrower at x 160: the span 128 ... 208 keeps it
// hidden at both ends and asks again next step; just outside, it rises facing the player.
TEST_F(WrenchTest, KeepOutSpan) {
    struct Row {
        const char* what;
        double playerX;  // < 0: no player
        bool rises;
        double direct;
    };
    const Row table[] = {
        {"127.9", 127.9, true, -1}, {"128", 128, false, -1}, {"over the hole", 160, false, -1},
        {"208", 208, false, -1},    {"208.1", 208.1, true, 1}, {"no player", -1, false, -1},
    };
    ASSERT_NE(BuildThrower(), nullptr);
    for (const Row& r : table) {
        SCOPED_TRACE(r.what);
        CInstance* t = enemykit::Spawn(rig, R::obj_korripwrench, 160, 208.25);
        if (r.playerX < 0) {
            for (CInstance* p : rig.Instances(R::obj_vorlo)) kit::Call(B::instance_destroy, p, p);
        } else {
            rig.Set(player, "x", r.playerX);
        }
        enemykit::Perform(t, t, kAlarm, 1);
        EXPECT_EQ(rig.Num(t, "vspeed"), r.rises ? -0.75 : 0);
        EXPECT_EQ(rig.Num(t, "direct"), r.direct);
        EXPECT_EQ(rig.Num(t, "alarm", 2), r.rises ? 43 : -1);
        EXPECT_EQ(rig.Num(t, "alarm", 1), r.rises ? -1 : 1);
        kit::Call(B::instance_destroy, t, t);
    }
}

// A player standing by the hole keeps the thrower hidden past its rise test; it rises in the step
// after the player has left the span.
TEST_F(WrenchTest, WaitsForThePlayerToLeave) {
    CInstance* t = BuildThrower();
    ASSERT_NE(t, nullptr);
    rig.Set(player, "x", 200);
    int rose = 0;
    while (!rose && Now() < 200) {
        if (Now() == 170) rig.Set(player, "x", 220);
        rig.Step();
        if (rig.Num(t, "vspeed") < 0) rose = Now();
    }
    EXPECT_EQ(rose, 171);
    EXPECT_EQ(rig.Num(t, "direct"), 1);
}

// Stomped, killed or hit from below on the way up (y 206.75): upright remains at its rounded
// place showing the dead sprite animated, and the thrower gone.
TEST_F(WrenchTest, LeavesUprightRemains) {
    ASSERT_NE(BuildThrower(), nullptr);
    struct Row {
        const char* what;
        int event;
        const char* left;
    };
    const Row table[] = {
        {"stomped", 1, "obj_enemy_stomped"},
        {"killed", 0, "obj_enemy_dead"},
        {"hit from below", 5, "obj_enemy_dead"},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.what);
        CInstance* t = enemykit::Spawn(rig, R::obj_korripwrench, 160, 176, [&](CInstance* i) {
            rig.Set(i, "y", 206.75);
            rig.Set(i, "vspeed", -0.75);
        });
        const enemykit::Ref ref(t);
        const int mark = enemykit::Mark(rig);
        enemykit::PerformUser(t, player, r.event);
        EXPECT_FALSE(Alive(ref));
        const std::vector<Made> made = enemykit::Inventory(rig, mark);
        ASSERT_EQ(made.size(), 1u);
        const Made& m = made[0];
        EXPECT_EQ(m.object, r.left);
        EXPECT_EQ(m.x, 160);
        EXPECT_EQ(m.y, 207);
        EXPECT_EQ(m.sprite, R::spr_korripwrench_dead);
        EXPECT_EQ(m.yscale, 1);
        EXPECT_NEAR(rig.Num(m.instance, "image_speed"), 0.15, 1e-6);
        kit::Call(B::instance_destroy, m.instance, m.instance);
    }
}

}  // namespace

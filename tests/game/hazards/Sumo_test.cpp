// The sumo thrower on the floor of a flat section, its start at x 160: the stomps by the runner's
// counts, alternately facing right at its start and left 32 px further left, each with its thud
// and its bolt; the walk put back exactly on the start only at the right end; no wall stops it;
// the foot's animation; the thud heard off screen; stomps on it refused, spins bounced.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "HazardKit.h"

namespace ZK_UNITY_ID {

using hazardkit::HazardTest;
using XY = std::pair<double, double>;

class SumoTest : public HazardTest {
protected:
    // The sumo standing on the floor at (160, 160), a wall cell in its walk, the player far right.
    CInstance* BuildSumo(bool wall = false) {
        std::vector<std::string> rows = enemykit::Flat(24);
        rows[11][10] = 'y';
        if (wall) rows[10][8] = '#';
        rows[11][21] = 'P';
        if (!BuildHazards(rows) || rig.Instances(R::obj_sumozenk).size() != 1) return nullptr;
        return rig.Instances(R::obj_sumozenk)[0];
    }
};

// Stomps at 36, 190 and 344 (a 308-step period), turns at 105 and 259; the walk left through a wall
// cell drifted a quarter pixel by hand stays drifted, the walk right drifted half a pixel is put back on
// 160 by the Alarm 0 at 323. Each stomp: snd_krumpf and one bolt at (x - 8 + 8 * direct, y + 48).
TEST_F(SumoTest, StompsTurnsAndWalksByTheRunnersCounts) {
    CInstance* s = BuildSumo(true);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(XY(s->x, s->y), XY(160, 160));
    const size_t from = rig.Log().size();
    const int mark = enemykit::Mark(rig);
    std::vector<int> turns;
    std::vector<double> stompDirect;
    // The bolts where they were made: below this floor they fall out of the room at once.
    std::vector<XY> bolts;
    std::set<int> seen;
    double hspeed = 0;
    for (int k = 1; k <= 350; ++k) {
        if (k == 150) rig.Set(s, "x", s->x - 0.25);
        if (k == 300) rig.Set(s, "x", s->x + 0.5);
        rig.Step();
        for (CInstance* b : rig.Instances(R::obj_lightning))
            if (b->id > mark && seen.insert(b->id).second) bolts.push_back({rig.Num(b, "xstart"), rig.Num(b, "ystart")});
        if (rig.Num(s, "hspeed") != 0 && rig.Num(s, "hspeed") != hspeed) turns.push_back(k);
        hspeed = rig.Num(s, "hspeed");
        if (k == 36 || k == 190 || k == 344) stompDirect.push_back(rig.Num(s, "direct"));
        if (k == 169) {
            EXPECT_EQ(s->x, 127.75) << "the left end keeps the walk's drift";
        }
        if (k == 322) {
            EXPECT_EQ(s->x, 160.25);
        }
        if (k == 323) {
            EXPECT_EQ(s->x, 160) << "the right end is the start exactly";
        }
        ASSERT_EQ(s->y, 160) << "step " << k;
    }
    EXPECT_EQ(HeardSince("snd_krumpf", from), (std::vector<int>{36, 190, 344}));
    EXPECT_EQ(turns, (std::vector<int>{105, 259}));
    EXPECT_EQ(stompDirect, (std::vector<double>{1, -1, 1}));
    EXPECT_EQ(bolts, (std::vector<XY>{{160, 208}, {111.75, 208}, {160, 208}}));
}

// Raising the foot at 0.09 a step gets to frame 1 before the stomp holds frame 0; the walk shows
// the walking sprite at 0.3.
TEST_F(SumoTest, FootRisesToFrameOneThenStompHoldsFrameZero) {
    CInstance* s = BuildSumo();
    ASSERT_NE(s, nullptr);
    rig.Step(15);
    EXPECT_EQ(s->sprite_index, R::spr_sumozenk_stomp);
    rig.Step(35 - Now());
    EXPECT_EQ(std::floor(rig.Num(s, "image_index")), 1);
    rig.Step();
    EXPECT_EQ(rig.Num(s, "image_index"), 0);
    EXPECT_EQ(rig.Num(s, "image_speed"), 0);
    rig.Step(104 - Now());
    EXPECT_EQ(rig.Num(s, "image_index"), 0) << "held through the wait";
    rig.Step();
    EXPECT_EQ(s->sprite_index, R::spr_sumozenk);
    EXPECT_EQ(rig.Num(s, "image_speed"), static_cast<float>(0.3));
}

// More than 16 px off the view's left edge, but inside the 32-px band the level controller keeps
// awake, it still thuds.
TEST_F(SumoTest, ThudIsHeardOffScreenWhileAwake) {
    CInstance* s = BuildSumo();
    ASSERT_NE(s, nullptr);
    const size_t from = rig.Log().size();
    for (int k = 1; k <= 36; ++k) {
        enemykit::PlaceView(rig, 200, 0);
        rig.Step();
    }
    EXPECT_TRUE(kit::Cond(kit::CallScript(qvl_Script_outside_view, s, s)));
    EXPECT_EQ(HeardSince("snd_krumpf", from), (std::vector<int>{36}));
}

// A normal jump onto it does nothing to either; a spin jump bounces the player off with a stomp
// sound and leaves the sumo as it was.
TEST_F(SumoTest, RefusesStompsAndBouncesSpins) {
    CInstance* s = BuildSumo();
    ASSERT_NE(s, nullptr);
    for (const bool spin : {false, true}) {
        SCOPED_TRACE(spin ? "spin" : "normal");
        rig.Set(player, "x", 160);
        rig.Set(player, "y", 130);
        rig.Set(player, "vspeed", 2);
        rig.Set(player, "stompstyle", spin ? 1 : 0);
        rig.Set(player, "invincible", 0);
        rig.Set(player, "isswim", 0);
        const enemykit::Ref ref(s);
        const size_t from = rig.Log().size();
        rig.ClearUserEvents();
        const int mark = enemykit::Mark(rig);
        enemykit::PerformCollision(s, player);
        EXPECT_TRUE(Alive(ref));
        EXPECT_EQ(UserEvents("ue 1 " + PlayerTag()), spin ? 1u : 0u) << "the bounce";
        EXPECT_EQ(UserEvents("ue 0 " + PlayerTag()), 0u) << "no hurt";
        EXPECT_EQ(Logged(from, "play snd_stomp"), spin ? 1u : 0u);
        EXPECT_EQ(enemykit::Of(enemykit::Inventory(rig, mark), "obj_enemy_dead").size(), 0u);
    }
}

}  // namespace

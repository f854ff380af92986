// The winged pudro's hop cycle, its fall off a ledge and its stomp; the parachute round pudro
// sinking, landing on a block or a slope, stomped on the way, and without a player.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "EnemyKit.h"
#include "Object/Instance.h"

namespace ZK_UNITY_ID {

using enemykit::Made;

const std::map<char, gamerig::Cell> kCells = {
    {'o', {"ORVIPPA", "", "", ""}},
    {'c', {"PARACHUTE HOBRUN", "", "", ""}},
};

class WingedPudroTest : public enemykit::SectionTest {
protected:
    void BuildWith(int playerColumn, const std::function<void(std::vector<std::string>&)>& place) {
        std::vector<std::string> rows = enemykit::Flat();
        rows[11][playerColumn] = 'P';
        place(rows);
        ASSERT_NE(Build(rows, kCells), nullptr);
        ASSERT_NE(player, nullptr);
        enemykit::PlaceView(rig, 0, 0);
    }
    CInstance* One(int object) {
        const auto all = rig.Instances(object);
        return all.size() == 1 ? all[0] : nullptr;
    }
};

// On the floor, the cycle from its Alarm 0 in step 100: a hop of -3 lifted a pixel with the wings
// out; at the first landing a jump of -5, at the second a hop of -3 that arms the next cycle for 100
// steps, at the third the wings fold. The phase moves only on landings, the walk goes on throughout.
TEST_F(WingedPudroTest, OrvippaHopCycleAdvancesOnLandings) {
    BuildWith(20, [](std::vector<std::string>& rows) { rows[11][6] = 'o'; });
    CInstance* o = One(R::obj_orvippa);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->x, 96);
    EXPECT_EQ(o->y, 176);
    EXPECT_EQ(rig.Num(o, "bbox_left"), 96);
    EXPECT_EQ(rig.Num(o, "bbox_bottom"), 191);
    enemykit::Trace trace{{o}, {"x", "y", "vspeed", "gravity", "jumptype", "alarm"}};
    std::vector<std::pair<int, double>> phases;  // (step, jumptype) at every change
    double phase = 0;
    int thirdHop = -1;
    for (int k = 1; k <= 420; ++k) {
        trace.Step(rig);
        SCOPED_TRACE(k);
        ASSERT_EQ(rig.Num(o, "hspeed"), k >= 2 ? 0.5 : 0) << trace.Table();
        const double now = rig.Num(o, "jumptype");
        if (now == phase) continue;
        phases.emplace_back(k, now);
        phase = now;
        if (now == 1) {
            EXPECT_EQ(rig.Num(o, "vspeed"), -3 + 0.25) << "the first step's pull" << trace.Table();
            EXPECT_EQ(o->y, 176 - 1 - 2.75) << "lifted a pixel" << trace.Table();
            EXPECT_EQ(o->sprite_index, R::spr_orvippa2);
            continue;
        }
        // A landing: the parent's move stood it on the floor, then the jump took it up.
        if (now == 2) {
            EXPECT_EQ(rig.Num(o, "vspeed"), -5) << trace.Table();
            EXPECT_EQ(o->y, 176 - 5) << trace.Table();
        }
        if (now == 3) {
            EXPECT_EQ(rig.Num(o, "vspeed"), -3) << trace.Table();
            EXPECT_EQ(rig.Num(o, "alarm", 0), 100) << trace.Table();
            EXPECT_EQ(o->y, 176 - 3) << trace.Table();
            if (thirdHop < 0) thirdHop = k;
        }
        if (now == 0) {
            EXPECT_EQ(o->sprite_index, R::spr_orvippa) << trace.Table();
            EXPECT_EQ(o->y, 176) << trace.Table();
        }
        if (now != 1) {
            EXPECT_EQ(rig.Num(o, "gravity"), 0) << trace.Table();
        }
    }
    ASSERT_GE(phases.size(), 5u) << trace.Table();
    EXPECT_EQ(phases[0], std::make_pair(100, 1.0));
    EXPECT_EQ(phases[1].second, 2);
    EXPECT_EQ(phases[2].second, 3);
    EXPECT_EQ(phases[3].second, 0);
    EXPECT_EQ(phases[4], std::make_pair(thirdHop + 100, 1.0)) << "the next cycle 100 steps after the third hop began";
}

// Walking off a ledge before its cycle starts, it falls and lands as a pudro does: nothing jumps.
TEST_F(WingedPudroTest, OrvippaOffALedgeKeepsWalking) {
    BuildWith(20, [](std::vector<std::string>& rows) {
        for (int c = 1; c <= 3; ++c) rows[6][c] = '#';
        rows[5][3] = 'o';
    });
    CInstance* o = One(R::obj_orvippa);
    ASSERT_NE(o, nullptr);
    bool fell = false;
    for (int k = 1; k <= 99; ++k) {
        rig.Step();
        fell = fell || rig.Num(o, "gravity") > 0;
        ASSERT_EQ(rig.Num(o, "jumptype"), 0) << k;
        ASSERT_GE(rig.Num(o, "vspeed"), 0) << k;
    }
    EXPECT_TRUE(fell);
    EXPECT_EQ(o->y, 176);
    EXPECT_EQ(rig.Num(o, "vspeed"), 0);
    EXPECT_EQ(rig.Num(o, "gravity"), 0);
}

// Stomped in the air while moving left: a pudro on its box walking left at its speed, from rest.
TEST_F(WingedPudroTest, StompedOrvippaLeavesAPudroWithItsSpeed) {
    BuildWith(1, [](std::vector<std::string>& rows) { rows[11][12] = 'o'; });
    CInstance* o = One(R::obj_orvippa);
    ASSERT_NE(o, nullptr);
    rig.Step(104);
    ASSERT_GT(rig.Num(o, "gravity"), 0) << "in the air";
    ASSERT_EQ(rig.Num(o, "hspeed"), -0.5);
    const double x = o->x, y = o->y;
    const int mark = enemykit::Mark(rig);
    enemykit::PerformUser(o, player, 1);
    const auto made = enemykit::Inventory(rig, mark);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].object, "obj_pudro");
    EXPECT_EQ(made[0].x, x);
    EXPECT_EQ(made[0].y, y);
    EXPECT_EQ(made[0].hspeed, -0.5);
    EXPECT_EQ(made[0].vspeed, 0);
    EXPECT_TRUE(rig.Instances(R::obj_orvippa).empty());
    rig.Step(4);
    EXPECT_EQ(rig.Num(made[0].instance, "hspeed"), -0.5) << "its walk start leaves the speed";
}

// The parachute kinds, one rig: over a gap in the floor (sinks 0.5 a step and is gone once its box
// is below the room), over the floor (lands, faces the player, a round pudro 8 steps later),
// stomped on the way (the stomped body, nothing else).
TEST_F(WingedPudroTest, ParachuteSinksLandsAndTurnsIntoARoundPudro) {
    BuildWith(20, [](std::vector<std::string>& rows) {
        rows[12][5] = '.';
        rows[2][5] = 'c';
        rows[5][10] = 'c';
        rows[5][2] = 'c';
    });
    std::map<double, CInstance*> byX;
    for (CInstance* c : rig.Instances(R::obj_roundpudro_parachute)) byX[c->x] = c;
    ASSERT_EQ(byX.size(), 3u);
    const enemykit::Ref gap(byX.at(88)), floor(byX.at(168)), stomped(byX.at(40));
    EXPECT_EQ(rig.Num(byX.at(88), "bbox_left"), 80);
    EXPECT_EQ(rig.Num(byX.at(88), "bbox_top"), 32);
    rig.ClearUserEvents();
    const int mark = enemykit::Mark(rig);
    std::vector<Made> stompLeft;
    int landed = -1, walker = -1, gone = -1;
    for (int k = 1; k <= 400; ++k) {
        if (k == 20) {
            const int m = enemykit::Mark(rig);
            enemykit::PerformUser(Live(stomped), player, 1);
            stompLeft = enemykit::Inventory(rig, m);
        }
        rig.Step();
        SCOPED_TRACE(k);
        if (CInstance* g = Live(gap)) {
            ASSERT_EQ(g->y, 32 + 0.5 * k);
        } else if (gone < 0) {
            gone = k;
        }
        if (CInstance* f = Live(floor); f && landed < 0 && rig.Num(f, "ready") == 1) {
            landed = k;
            EXPECT_EQ(f->y, 176);
            EXPECT_EQ(rig.Num(f, "vspeed"), 0);
            EXPECT_EQ(f->sprite_index, R::spr_roundpudro);
            EXPECT_EQ(rig.Num(f, "image_speed"), 0);
            EXPECT_EQ(rig.Num(f, "image_xscale"), 1);
            EXPECT_EQ(rig.Num(f, "alarm", 0), 8);
        }
        if (walker < 0 && !Alive(floor)) walker = k;
    }
    // 0.5 a step from y 32: its box's top, in whole pixels, passes the room's bottom (208) at y 209
    // in step 354, and it goes in the next step's test.
    EXPECT_EQ(gone, 355);
    // From y 80 its box meets the floor in step 194 and is set on it.
    EXPECT_EQ(landed, 194);
    EXPECT_EQ(walker, landed + 8);
    const auto rounds = enemykit::Of(enemykit::Inventory(rig, mark), "obj_roundpudro");
    ASSERT_EQ(rounds.size(), 1u);
    EXPECT_EQ(rig.Num(rounds[0].instance, "xstart"), 168);
    EXPECT_EQ(rig.Num(rounds[0].instance, "ystart"), 176);
    EXPECT_EQ(rounds[0].hspeed, 0.5);
    EXPECT_EQ(UserEvents("ue 15 obj_roundpudro_parachute#" + std::to_string(floor.id)), 1u);
    // The stomped one leaves the upside-down body showing its own sprite, and nothing more.
    ASSERT_EQ(stompLeft.size(), 1u);
    EXPECT_EQ(stompLeft[0].object, "obj_enemy_stomped");
    EXPECT_EQ(stompLeft[0].sprite, R::spr_roundpudro_parachute);
    EXPECT_FALSE(Alive(stomped));
}

// A slope stops the sink where it first touched, without a snap; with no player at the landing
// the round pudro that follows faces and walks left.
TEST_F(WingedPudroTest, ParachuteOnASlopeAndWithoutAPlayer) {
    BuildWith(20, [](std::vector<std::string>& rows) { rows[5][14] = 'c'; });
    CInstance* slope = rig.Create(R::obj_slope_r, 224, 176);
    ASSERT_NE(slope, nullptr);
    CInstance* para = One(R::obj_roundpudro_parachute);
    ASSERT_NE(para, nullptr);
    for (CInstance* p : rig.Instances(R::obj_vorlo)) kit::Call(B::instance_destroy, p, p);
    float stop = -1;
    const int mark = enemykit::Mark(rig);
    for (int k = 1; k <= 300 && stop < 0; ++k) {
        const float y = para->y;
        rig.Step();
        if (rig.Num(para, "ready") == 1) {
            stop = para->y;
            EXPECT_EQ(stop, y + 0.5f) << "where the sink met the slope";
            EXPECT_NE(stop, 176);
            EXPECT_EQ(rig.Num(para, "image_xscale"), -1);
        }
    }
    ASSERT_GT(stop, 0);
    rig.Step(8);
    const auto rounds = enemykit::Of(enemykit::Inventory(rig, mark), "obj_roundpudro");
    ASSERT_EQ(rounds.size(), 1u);
    EXPECT_EQ(rig.Num(rounds[0].instance, "ystart"), stop);
    EXPECT_EQ(rounds[0].hspeed, -0.5);
}

}  // namespace

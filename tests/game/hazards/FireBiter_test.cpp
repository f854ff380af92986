// The flying fire biter: its whole life by the runner's alarm counts (four shots, each spending the
// end flame of the tail, a fifth flight, the flash and the blast), its remains by the way it was
// beaten, its flight without a player, and its tail kept going by its Begin Step while the view
// culling puts the flames to sleep.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "HazardKit.h"

namespace ZK_UNITY_ID {

using hazardkit::HazardTest;
using XY = std::pair<double, double>;

class FireBiterTest : public HazardTest {
protected:
    // The biter at (64, 48) with the player to its right on the floor, unhurt by anything.
    CInstance* BuildBiter(int width = 24, int column = 4, int playerColumn = 20) {
        std::vector<std::string> rows = enemykit::Flat(width);
        rows[3][column] = 'J';
        rows[11][playerColumn] = 'P';
        if (!BuildHazards(rows) || rig.Instances(R::obj_firemawgrit).size() != 1) return nullptr;
        if (player) rig.Set(player, "invincible", -1);
        CInstance* b = rig.Instances(R::obj_firemawgrit)[0];
        for (int i = 0; i < 4; ++i) tail[i] = enemykit::Ref(R::obj_firemawgrit_tail, static_cast<int>(rig.Num(b, "mytail", i)));
        return b;
    }
    int Flames() const {
        int n = 0;
        for (const enemykit::Ref& r : tail) n += Alive(r);
        return n;
    }
    enemykit::Ref tail[4];
};

// Uninterrupted, with the runner's counts: shots at 210, 448, 686 and 924 from (x + 8, y) at
// speed 1, each spending the end flame; frames 0 on the first flight, 1 taking aim, 2 after a shot,
// 0 again on the fifth flight from 954; the flash from 1162 and the blast at 1221.
TEST_F(FireBiterTest, LivesByTheRunnersCounts) {
    CInstance* b = BuildBiter();
    ASSERT_NE(b, nullptr);
    const enemykit::Ref self(b);
    ASSERT_EQ(Flames(), 4);
    EXPECT_EQ(rig.Num(b, "mytails"), 4);
    // The chain: the first flame follows the biter, each other one the flame ahead of it.
    EXPECT_EQ(rig.Num(Live(tail[0]), "parent"), b->id);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(rig.Num(Live(tail[i]), "parent"), tail[i - 1].id);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(XY(Live(tail[i])->x, Live(tail[i])->y), XY(72, 48));

    std::set<int> seen;
    std::vector<int> shots, flightsFrom, tailsAfter, flamesAfter;
    std::map<int, double> frames;  // step -> image_index
    int flashFrom = -1, blast = -1;
    XY last;
    double lastSpeed = 0;
    const int mark = enemykit::Mark(rig);
    for (int k = 1; k <= 1230 && Alive(self); ++k) {
        last = {b->x, b->y};
        rig.Set(player, "invincible", -1);
        rig.Step();
        if (!Alive(self)) {
            blast = k;
            break;
        }
        if (rig.Num(b, "speed") == 1 && lastSpeed == 0) flightsFrom.push_back(k);
        lastSpeed = rig.Num(b, "speed");
        for (CInstance* f : rig.Instances(R::obj_malgrix_fire)) {
            if (!seen.insert(f->id).second) continue;
            shots.push_back(k);
            tailsAfter.push_back(static_cast<int>(rig.Num(b, "mytails")));
            flamesAfter.push_back(Flames());
            EXPECT_EQ(XY(rig.Num(f, "xstart"), rig.Num(f, "ystart")), XY(b->x + 8, b->y)) << "step " << k;
            EXPECT_EQ(rig.Num(f, "speed"), 1) << "step " << k;
            if (shots.size() == 1) {
                EXPECT_FALSE(Alive(tail[3])) << "the end of the tail goes first";
                EXPECT_TRUE(Alive(tail[0]) && Alive(tail[1]) && Alive(tail[2]));
            }
        }
        if (k == 100 || k == 205 || k == 300 || k == 1000) frames[k] = rig.Num(b, "image_index");
        if (flashFrom < 0 && b->sprite_index == R::spr_firemawgrit_flash) {
            flashFrom = k;
            EXPECT_EQ(rig.Num(b, "image_speed"), static_cast<float>(0.3));
        }
    }
    EXPECT_EQ(shots, (std::vector<int>{210, 448, 686, 924}));
    EXPECT_EQ(tailsAfter, (std::vector<int>{3, 2, 1, 0}));
    EXPECT_EQ(flamesAfter, (std::vector<int>{3, 2, 1, 0}));
    EXPECT_EQ(flightsFrom, (std::vector<int>{2, 240, 478, 716, 954}));
    EXPECT_EQ(frames, (std::map<int, double>{{100, 0}, {205, 1}, {300, 2}, {1000, 0}}));
    EXPECT_EQ(flashFrom, 1162);
    EXPECT_EQ(blast, 1221);
    const auto blasts = enemykit::Of(enemykit::Inventory(rig, mark), "obj_explosion");
    ASSERT_EQ(blasts.size(), 1u);
    EXPECT_EQ(XY(blasts[0].x, blasts[0].y), last) << "where it hovered";
    EXPECT_TRUE(rig.Instances(R::obj_firemawgrit_tail).empty());
}

// Beaten: a stomp drops its body and as many flames as it still has, mirrored like it, from
// (round(x + 8), round(y + 16)); after its last shot only the body; a spin jump ends it with no
// remains. Whichever way, no flame is left.
TEST_F(FireBiterTest, RemainsByHowItWasBeaten) {
    struct Row {
        const char* what;
        int step;         // beaten after this step
        bool spin;
        double direct;
        int flames;       // falling flames, 0: no multi-body
    };
    const Row table[] = {
        {"stomped with a full tail", 100, false, -1, 4},
        {"stomped after one shot", 300, false, 1, 3},
        {"stomped after the last shot", 1000, false, -1, 0},
        {"spun after one shot", 300, true, -1, 0},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.what);
        CInstance* b = BuildBiter();
        ASSERT_NE(b, nullptr);
        while (Now() < r.step) {
            rig.Set(player, "invincible", -1);
            rig.Step();
        }
        const enemykit::Ref self(b);
        rig.Set(b, "x", 100.5);
        rig.Set(b, "y", 60.5);
        rig.Set(b, "speed", 0);
        rig.Set(b, "direct", r.direct);
        rig.Set(player, "x", 108);
        rig.Set(player, "y", 60.5 - 30);
        rig.Set(player, "vspeed", 2);
        rig.Set(player, "stompstyle", r.spin ? 1 : 0);
        rig.Set(player, "invincible", 0);
        rig.Set(player, "isswim", 0);
        const int mark = enemykit::Mark(rig);
        enemykit::PerformCollision(b, player);
        ASSERT_FALSE(Alive(self));
        EXPECT_EQ(Flames(), 0);
        const auto made = enemykit::Inventory(rig, mark);
        const auto body = enemykit::Of(made, "obj_enemy_dead");
        const auto flames = enemykit::Of(made, "obj_enemy_multidead");
        EXPECT_EQ(enemykit::Of(made, "obj_spinsmoke").size(), r.spin ? 1u : 0u);
        if (r.spin) {
            EXPECT_TRUE(body.empty());
            EXPECT_TRUE(flames.empty());
            continue;
        }
        ASSERT_EQ(body.size(), 1u);
        EXPECT_EQ(XY(body[0].x, body[0].y), XY(100, 76)) << "round(100.5) is 100";
        EXPECT_EQ(body[0].sprite, R::spr_firemawgrit);
        if (r.flames == 0) {
            EXPECT_TRUE(flames.empty());
            continue;
        }
        ASSERT_EQ(flames.size(), 1u);
        EXPECT_EQ(XY(flames[0].x, flames[0].y), XY(108, 76));
        EXPECT_EQ(rig.Num(flames[0].instance, "count"), r.flames);
        EXPECT_EQ(rig.Num(flames[0].instance, "killxscale"), r.direct);
        EXPECT_EQ(rig.Num(flames[0].instance, "killsprite"), R::spr_fireball);
    }
}

// With no player it sets off at direction 0 and flies straight right, 1 px a step, until it
// hovers at 201; its facing never changes.
TEST_F(FireBiterTest, WithoutAPlayerFliesRight) {
    CInstance* b = BuildBiter();
    ASSERT_NE(b, nullptr);
    for (CInstance* p : rig.Instances(R::obj_vorlo)) kit::Call(B::instance_destroy, p, p);
    std::vector<double> moves;
    double x = b->x;
    for (int k = 1; k <= 201; ++k) {
        rig.Step();
        moves.push_back(b->x - x);
        x = b->x;
        ASSERT_EQ(b->y, 48) << "step " << k;
        ASSERT_EQ(rig.Num(b, "direct"), -1) << "step " << k;
    }
    std::vector<double> want(201, 1);
    want[0] = 0;
    want[200] = 0;
    EXPECT_EQ(moves, want);
}

// The view follows 40 px left of the biter, its four flames trailing from 200 px behind it, so
// every step the level controller puts them to sleep. Woken by the Begin Step, each flame still
// takes its step in every step while the biter owns it; the first shot (210) destroys the end
// flame though it sleeps between steps, and the blast removes the other three. A region wake at the
// end finds nothing left asleep.
TEST_F(FireBiterTest, TailKeepsGoingOutsideTheView) {
    CInstance* b = BuildBiter(80, 30, 70);
    ASSERT_NE(b, nullptr);
    for (int i = 0; i < 4; ++i) {
        CInstance* f = Live(tail[i]);
        ASSERT_NE(f, nullptr);
        rig.Set(f, "x", b->x + 8 - 200 - 40 * i);
    }
    rig.LogCalls({"instance_exists"});
    const size_t from = rig.Log().size();
    int culled = 0;
    for (int k = 1; k <= 300; ++k) {
        enemykit::PlaceView(rig, b->x - 40, 0);
        rig.Set(player, "invincible", -1);
        rig.Step();
        culled += rig.Instances(R::obj_firemawgrit_tail).empty();
    }
    EXPECT_EQ(culled, 300) << "asleep after every step";
    EXPECT_EQ(rig.Num(b, "mytails"), 3);

    // Each flame's step asks after its leader once a step.
    std::map<int, std::set<int>> asked;  // flame index -> steps
    for (int i = 0; i < 4; ++i) {
        char call[64];
        std::snprintf(call, sizeof call, "call instance_exists(%g) obj_firemawgrit_tail", static_cast<double>(i == 0 ? b->id : tail[i - 1].id));
        for (size_t k = from; k < rig.Log().size(); ++k)
            if (rig.Log()[k].find(call) != std::string::npos) asked[i].insert(std::stoi(rig.Log()[k]) - built);
    }
    for (int i = 0; i < 4; ++i) {
        const int lastStep = i == 3 ? 209 : 300;
        std::set<int> want;
        for (int k = 1; k <= lastStep; ++k) want.insert(k);
        EXPECT_EQ(asked[i], want) << "flame " << i;
    }

    // The blast in the next step's alarms removes the tail along with the biter.
    const enemykit::Ref self(b);
    rig.Set(b, "alarm", 1, 3);
    enemykit::PlaceView(rig, b->x - 40, 0);
    rig.Step();
    ASSERT_FALSE(Alive(self));
    enemykit::PlaceView(rig, 0, 0);
    rig.Step();
    enemykit::PlaceView(rig, 384, 0);
    rig.Step();
    EXPECT_TRUE(rig.Instances(R::obj_firemawgrit_tail).empty());
    EXPECT_EQ(Flames(), 0);
}

}  // namespace

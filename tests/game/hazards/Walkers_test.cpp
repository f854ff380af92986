// The airship walkers in sections built by the level controller: the start toward the player in
// the second step, the wind-up walker turning before a ledge where the walking bomb walks off, and
// what a stomp, a bump from below, the tongue's hit and a spin jump leave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HazardKit.h"

namespace ZK_UNITY_ID {

using enemykit::Made;
using hazardkit::HazardTest;

// Still in step 1, at 0.5 toward the player in step 2: right for a player on its x, left with none.
TEST_F(HazardTest, WalkersSetOffTowardThePlayerInTheSecondStep) {
    struct Row {
        const char* what;
        char cell;
        double playerDx;  // from the walker's x; none when 0 and `alone`
        bool alone;
        double hspeed;
    };
    const Row table[] = {
        {"tinkrel, player right", 't', 96, false, 0.5},  {"tinkrel, player on its x", 't', 0, false, 0.5},
        {"tinkrel, player 0.1 left", 't', -0.1, false, -0.5}, {"tinkrel, no player", 't', 0, true, -0.5},
        {"fusko, player right", 'u', 96, false, 0.5},    {"fusko, player on its x", 'u', 0, false, 0.5},
        {"fusko, player left", 'u', -96, false, -0.5},   {"fusko, no player", 'u', 0, true, -0.5},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.what);
        std::vector<std::string> rows = enemykit::Flat(24);
        rows[11][10] = r.cell;
        rows[11][20] = 'P';
        ASSERT_NE(BuildHazards(rows), nullptr);
        CInstance* w = At(r.cell == 't' ? R::obj_tinkrel : R::obj_fusko, 168, 176);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(rig.Num(w, "direct"), -1);
        EXPECT_EQ(rig.Num(w, "hardness"), 1);
        if (r.alone) {
            for (CInstance* p : rig.Instances(R::obj_vorlo)) kit::Call(B::instance_destroy, p, p);
        } else {
            rig.Set(player, "x", 168 + r.playerDx);
        }
        rig.Step();
        EXPECT_EQ(rig.Num(w, "hspeed"), 0);
        EXPECT_EQ(w->x, 168);
        rig.Step();
        EXPECT_EQ(rig.Num(w, "hspeed"), r.hspeed);
        EXPECT_EQ(rig.Num(w, "direct"), r.hspeed > 0 ? 1 : -1);
        EXPECT_EQ(w->y, 176) << "standing";
    }
}

// Both walk right along a ledge toward the player: the wind-up walker turns back before its end and
// stays on it; the walking bomb walks off, lands on the floor and walks on.
TEST_F(HazardTest, TinkrelTurnsAtALedgeWhereFuskoWalksOff) {
    std::vector<std::string> rows = enemykit::Flat(40);
    for (int c = 2; c <= 7; ++c) rows[8][c] = '#';
    for (int c = 14; c <= 19; ++c) rows[8][c] = '#';
    rows[7][5] = 't';
    rows[7][17] = 'u';
    rows[11][38] = 'P';
    ASSERT_NE(BuildHazards(rows), nullptr);
    enemykit::PlaceView(rig, 0, 0);
    rig.Set(nullptr, "view_wview", 640, 0);
    CInstance* t = At(R::obj_tinkrel, 88, 112);
    CInstance* u = At(R::obj_fusko, 280, 112);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(u, nullptr);
    enemykit::Trace trace{{t, u}, {"x", "y", "hspeed"}};
    bool turned = false;
    for (int k = 0; k < 150; ++k) {
        trace.Step(rig);
        ASSERT_EQ(t->y, 112) << trace.Table();
        turned |= rig.Num(t, "hspeed") < 0;
    }
    EXPECT_TRUE(turned) << trace.Table();
    EXPECT_LT(t->x, 128) << trace.Table();
    EXPECT_EQ(u->y, 176) << trace.Table();
    EXPECT_GT(u->x, 330) << trace.Table();
    EXPECT_EQ(rig.Num(u, "hspeed"), 0.5) << trace.Table();
}

// A walker at (100, 200) facing right: a stomp (the real contact from above) and a bump from below
// (a rising block's contact) leave its held form over its box, facing its way, the bump's knocked
// up from 2 px higher; the mount's tongue performs user event 5 and gets the bump's. A spin jump
// removes it with no held form.
TEST_F(HazardTest, WalkersBecomeTheirHeldForms) {
    std::vector<std::string> rows = enemykit::Flat(24);
    rows[11][20] = 'P';
    ASSERT_NE(BuildHazards(rows), nullptr);
    ASSERT_NE(player, nullptr);
    enum Kind { kStomp, kBump, kTongue, kSpin };
    struct Row {
        const char* what;
        int object;
        Kind kind;
        const char* held;  // null: none
        double y, vspeed;
    };
    const Row table[] = {
        {"tinkrel stomped", R::obj_tinkrel, kStomp, "obj_tinkrel_hold", 200, 0},
        {"tinkrel bumped", R::obj_tinkrel, kBump, "obj_tinkrel_hold", 198, -3},
        {"tinkrel tongued", R::obj_tinkrel, kTongue, "obj_tinkrel_hold", 198, -3},
        {"tinkrel spun", R::obj_tinkrel, kSpin, nullptr, 0, 0},
        {"fusko stomped", R::obj_fusko, kStomp, "obj_fusko_hold", 200, 0},
        {"fusko bumped", R::obj_fusko, kBump, "obj_fusko_hold", 198, -3},
        {"fusko tongued", R::obj_fusko, kTongue, "obj_fusko_hold", 198, -3},
        {"fusko spun", R::obj_fusko, kSpin, nullptr, 0, 0},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.what);
        rig.Set(player, "x", 100);
        rig.Set(player, "y", 165);
        rig.Set(player, "vspeed", 2);
        rig.Set(player, "stompstyle", r.kind == kSpin ? 1 : 0);
        rig.Set(player, "invincible", 0);
        rig.Set(player, "isswim", 0);
        CInstance* w = enemykit::Spawn(rig, r.object, 100, 200, [&](CInstance* i) { rig.Set(i, "direct", 1); });
        const enemykit::Ref ref(w);
        const int mark = enemykit::Mark(rig);
        CInstance* block = nullptr;
        switch (r.kind) {
        case kStomp:
        case kSpin: enemykit::PerformCollision(w, player); break;
        case kBump:
            block = rig.Create(R::obj_block, 92, 216);
            rig.Set(block, "vspeed", -2);
            enemykit::PerformCollision(w, block);
            break;
        case kTongue: enemykit::PerformUser(w, w, 5); break;
        }
        EXPECT_FALSE(Alive(ref));
        const std::vector<Made> made = enemykit::Inventory(rig, mark);
        EXPECT_TRUE(enemykit::Of(made, r.object == R::obj_tinkrel ? "obj_fusko_hold" : "obj_tinkrel_hold").empty());
        if (!r.held) {
            EXPECT_TRUE(enemykit::Of(made, "obj_tinkrel_hold").empty());
            EXPECT_TRUE(enemykit::Of(made, "obj_fusko_hold").empty());
            EXPECT_EQ(enemykit::Of(made, "obj_spinsmoke").size(), 1u);
            for (const Made& m : made) kit::Call(B::instance_destroy, m.instance, m.instance);
            continue;
        }
        const auto held = enemykit::Of(made, r.held);
        ASSERT_EQ(held.size(), 1u);
        EXPECT_EQ(held[0].x, 92);
        EXPECT_EQ(held[0].y, r.y);
        EXPECT_EQ(held[0].vspeed, r.vspeed);
        EXPECT_EQ(rig.Num(held[0].instance, "direct"), 1);
        EXPECT_TRUE(enemykit::Of(made, "obj_enemy_dead").empty());
        EXPECT_TRUE(enemykit::Of(made, "obj_enemy_stomped").empty());
        for (const Made& m : made) kit::Call(B::instance_destroy, m.instance, m.instance);
        if (block) kit::Call(B::instance_destroy, block, block);
    }
}

}  // namespace

// The parachuting bomb in sections built by the level controller: the steady drift, the landing on
// a full solid, a cannon and a slope (snapped on the solids, where it touched on the slope), the
// facing taken at the landing and handed to the cannon bomb 8 steps later, the stomp while it
// floats and the fall out of the room.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HazardKit.h"

namespace ZK_UNITY_ID {

using enemykit::Made;
using hazardkit::HazardTest;

// A bomb made 30 px over the floor drifts down 0.5 a step, lands, shows the bare bomb facing the
// player's side as it was at the landing, keeps its place and becomes a cannon bomb walking that
// way 8 steps after the landing step.
TEST_F(HazardTest, ParachuteLandsAndBecomesACannonBomb) {
    enum Floor { kSolid, kCannon, kSlope };
    struct Row {
        const char* what;
        Floor floor;
        int floorRow;
        double playerDx;  // from the bomb's x at the landing
        bool noPlayer;
        double crossTo;   // the player's x from the bomb's two steps after the landing (0: stays)
        double landY;     // -1: where it touched
        double walk;
    };
    const Row table[] = {
        {"solid at y 160, player right", kSolid, 10, 100, false, 0, 144, 1},
        {"diagonal cannon at y 160", kCannon, 10, 100, false, 0, 144, 1},
        {"slope", kSlope, 10, 100, false, 0, -1, 1},
        {"solid, player on its x", kSolid, 6, 0, false, 0, 80, 1},
        {"solid, player left", kSolid, 6, -100, false, 0, 80, -1},
        {"solid, player crosses to the left", kSolid, 6, 100, false, -100, 80, 1},
        {"solid, no player", kSolid, 6, 0, true, 0, 80, -1},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.what);
        std::vector<std::string> rows = enemykit::Flat(24);
        const int col = 8;
        if (r.floor == kSolid) rows[r.floorRow][col] = '#';
        if (r.floor == kCannon) rows[r.floorRow][col] = 'd';
        rows[11][16] = 'P';
        ASSERT_NE(BuildHazards(rows), nullptr);
        ASSERT_NE(player, nullptr);
        const double x = 16 * col + 8, floorY = 16 * r.floorRow;
        if (r.floor == kSlope) rig.Create(R::obj_slope_r, 16 * col - 8, floorY);
        if (r.noPlayer) {
            for (CInstance* p : rig.Instances(R::obj_vorlo)) kit::Call(B::instance_destroy, p, p);
        } else {
            rig.Set(player, "x", x + r.playerDx);
        }
        CInstance* bomb = enemykit::Spawn(rig, R::obj_fusko_parachute, x, floorY - 30);
        const enemykit::Ref ref(bomb);
        enemykit::Trace trace{{bomb}, {"y", "vspeed", "ready"}};
        int landed = 0;
        while (!landed && Now() < 60) {
            trace.Step(rig);
            if (rig.Num(bomb, "ready") == 1) landed = Now();
        }
        ASSERT_GT(landed, 0) << trace.Table();
        const double y = r.landY >= 0 ? r.landY : floorY - 30 + 0.5 * landed;
        if (r.landY < 0) {
            EXPECT_NE(y, floorY - 16) << "not set on the slope's top";
        }
        EXPECT_EQ(bomb->y, y) << trace.Table();
        EXPECT_EQ(bomb->sprite_index, R::spr_cannonbomb);
        EXPECT_EQ(rig.Num(bomb, "image_speed"), 0);
        EXPECT_EQ(bomb->image_xscale, r.walk);
        const int mark = enemykit::Mark(rig);
        for (int k = 1; k < 8; ++k) {
            if (k == 2 && r.crossTo != 0) rig.Set(player, "x", x + r.crossTo);
            trace.Step(rig);
            ASSERT_TRUE(Alive(ref)) << trace.Table();
            EXPECT_EQ(bomb->y, y) << trace.Table();
        }
        EXPECT_TRUE(enemykit::Of(enemykit::Inventory(rig, mark), "obj_cannonbomb").empty());
        trace.Step(rig);
        EXPECT_FALSE(Alive(ref)) << trace.Table();
        const auto walkers = enemykit::Of(enemykit::Inventory(rig, mark), "obj_cannonbomb");
        ASSERT_EQ(walkers.size(), 1u);
        EXPECT_EQ(rig.Num(walkers[0].instance, "xstart"), x);
        EXPECT_EQ(rig.Num(walkers[0].instance, "ystart"), y);
        EXPECT_EQ(walkers[0].hspeed, r.walk);
    }
}

// Stomped while it floats: the enemy parent's flattened body in the parachute picture, and no
// cannon bomb ever.
TEST_F(HazardTest, ParachuteStompedWhileFloating) {
    std::vector<std::string> rows = enemykit::Flat(24);
    rows[11][16] = 'P';
    ASSERT_NE(BuildHazards(rows), nullptr);
    ASSERT_NE(player, nullptr);
    CInstance* bomb = enemykit::Spawn(rig, R::obj_fusko_parachute, 100, 100);
    const enemykit::Ref ref(bomb);
    rig.Step(4);
    rig.Set(player, "x", 100);
    rig.Set(player, "y", 67);
    rig.Set(player, "vspeed", 2);
    rig.Set(player, "stompstyle", 0);
    rig.Set(player, "invincible", 0);
    rig.Set(player, "isswim", 0);
    const int mark = enemykit::Mark(rig);
    enemykit::PerformCollision(bomb, player);
    EXPECT_FALSE(Alive(ref));
    const auto bodies = enemykit::Of(enemykit::Inventory(rig, mark), "obj_enemy_stomped");
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0].sprite, R::spr_fusko_parachute);
    rig.Step(20);
    EXPECT_TRUE(enemykit::Of(enemykit::Inventory(rig, mark), "obj_cannonbomb").empty());
}

// Over a hole it falls on at 0.5 a step and is gone in the step after its top has passed the
// room's bottom (208), without landing.
TEST_F(HazardTest, ParachuteFallsOutOfTheRoom) {
    std::vector<std::string> rows = enemykit::Flat(24);
    rows[12][8] = '.';
    rows[11][16] = 'P';
    ASSERT_NE(BuildHazards(rows), nullptr);
    CInstance* bomb = enemykit::Spawn(rig, R::obj_fusko_parachute, 136, 190);
    const enemykit::Ref ref(bomb);
    const int mark = enemykit::Mark(rig);
    std::vector<double> tops;  // its top as each step began
    while (Alive(ref) && Now() < 60) {
        tops.push_back(rig.Num(bomb, "bbox_top"));
        EXPECT_EQ(rig.Num(bomb, "ready"), 0);
        rig.Step();
    }
    EXPECT_FALSE(Alive(ref));
    ASSERT_GE(tops.size(), 2u);
    EXPECT_GT(tops.back(), 208);
    EXPECT_LE(tops[tops.size() - 2], 208);
    EXPECT_GT(tops.size(), 30u) << "a steady half pixel a step";
    EXPECT_TRUE(enemykit::Of(enemykit::Inventory(rig, mark), "obj_cannonbomb").empty());
}

}  // namespace

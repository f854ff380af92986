// The vumba in sections built by the level controller: asleep out of view, the steady walk that
// only walls turn, the high jumps (also from the air), the hurt, still and leap timings after a hit,
// and the upside-down body.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "EnemyKit.h"
#include "Object/Instance.h"

namespace ZK_UNITY_ID {

using enemykit::Armed;
using enemykit::Ref;

// The vumba on row 10 in column `column`, the player standing in column `playerAt` (none when
// negative), ground blocks in the columns of `walls` (rows 9 to 11).
std::vector<std::string> Section(int column, int playerAt, std::vector<int> walls = {}) {
    std::vector<std::string> rows = enemykit::Flat(48);
    rows[11][column] = 'v';
    if (playerAt >= 0) rows[11][playerAt] = 'P';
    for (int w : walls) rows[9][w] = rows[10][w] = rows[11][w] = '#';
    return rows;
}

class VumbaTest : public enemykit::SectionTest {
protected:
    CInstance* Build(const std::vector<std::string>& rows) {
        rig.Seed(7);
        EXPECT_NE(SectionTest::Build(rows, {{'v', {"VUMBA VUMBA", "", "", "", 1}}}), nullptr);
        built = rig.StepNumber();
        const std::vector<CInstance*> all = rig.Instances(R::obj_vumbavumba);
        return all.size() == 1 ? all[0] : nullptr;
    }
    void StepTo(int step) {
        while (rig.StepNumber() < step) rig.Step();
    }
    // The player lands on the boss: their contact is a stomp. The player is put back afterwards.
    void Stomp(CInstance* boss) {
        const double px = player->x, py = player->y;
        rig.Set(player, "x", boss->x);
        rig.Set(player, "y", rig.Num(boss, "bbox_top") - 40);
        rig.Set(player, "vspeed", 2);
        rig.Set(player, "stompstyle", 0);
        enemykit::PerformCollision(boss, player);
        rig.Set(player, "x", px);
        rig.Set(player, "y", py);
        rig.Set(player, "vspeed", 0);
    }
    int built = 0;
};

// Out of view it stands; in view it walks at 1 toward the player and keeps that speed (no chase),
// leaps high 75 steps after waking and every 150 steps after, and walks again when it lands.
TEST_F(VumbaTest, WalksSteadilyAndJumpsHighOnTime) {
    CInstance* boss = Build(Section(30, 4));
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(rig.Num(boss, "bbox_bottom"), 191);
    enemykit::PlaceView(rig, 0, 0);
    StepTo(built + 20);
    EXPECT_EQ(boss->x, 480);
    EXPECT_EQ(rig.Num(boss, "hardness"), 99);
    EXPECT_EQ(rig.Num(boss, "hspeed"), 0);
    enemykit::PlaceView(rig, 120, 0);
    rig.Step();
    const int wake = rig.StepNumber();
    EXPECT_EQ(rig.Num(boss, "hspeed"), -1);
    EXPECT_EQ(rig.Num(boss, "hardness"), 2);
    EXPECT_EQ(boss->sprite_index, R::spr_vumbavumba);
    EXPECT_EQ(rig.Num(boss, "image_speed"), static_cast<float>(0.15));
    EXPECT_EQ(rig.Num(boss, "direct"), -1);
    const int jump = enemykit::AlarmStep(wake, 75, Armed::Later);
    const int second = enemykit::AlarmStep(jump, 150, Armed::Later);
    enemykit::Trace trace{{boss}, {"x", "y", "hspeed", "vspeed", "sprite_index", "image_index"}};
    bool walkedAgain = false;
    while (rig.StepNumber() < second) {
        const int s = rig.StepNumber() + 1;
        trace.Step(rig);
        ASSERT_EQ(rig.Num(boss, "hspeed"), -1) << "steady" << trace.Table();
        if (s < jump) {
            ASSERT_EQ(boss->y, 160) << trace.Table();
        }
        if (s == jump) {
            EXPECT_EQ(rig.Num(boss, "vspeed"), -5.75) << trace.Table();
            EXPECT_EQ(boss->y, 160 - 1 - 5.75) << trace.Table();
            EXPECT_EQ(boss->sprite_index, R::spr_vumbavumba_misc);
            EXPECT_EQ(rig.Num(boss, "image_index"), 0);
            EXPECT_EQ(rig.Num(boss, "alarm", 2), 150);
        }
        if (s > jump && rig.Num(boss, "gravity") == 0 && boss->sprite_index == R::spr_vumbavumba) walkedAgain = true;
        if (s > jump && s < second && walkedAgain) {
            ASSERT_EQ(boss->y, 160) << trace.Table();
        }
    }
    EXPECT_TRUE(walkedAgain) << trace.Table();
    EXPECT_EQ(rig.Num(boss, "vspeed"), -5.75) << "the second jump" << trace.Table();
}

// A jump falls due in the air, off a ledge: it jumps from there.
TEST_F(VumbaTest, JumpsFromTheAirToo) {
    CInstance* boss = Build(Section(30, 4));
    ASSERT_NE(boss, nullptr);
    enemykit::PlaceView(rig, 120, 0);
    rig.Step(2);
    const int wake = built + 2;
    ASSERT_EQ(rig.Num(boss, "hardness"), 2);
    const int jump = enemykit::AlarmStep(wake, 75, Armed::Later);
    StepTo(jump - 2);
    rig.Set(boss, "y", 100);
    rig.Step();
    ASSERT_NE(rig.Num(boss, "gravity"), 0) << "falling";
    rig.Step();
    EXPECT_EQ(rig.Num(boss, "vspeed"), -5.75);
    EXPECT_EQ(boss->sprite_index, R::spr_vumbavumba_misc);
}

// The start goes toward the player, left without one; a wall turns it and its facing follows.
TEST_F(VumbaTest, StartsTowardThePlayerAndTurnsAtWalls) {
    struct Row {
        const char* what;
        int playerAt;
        std::vector<int> walls;
        double start;
    };
    const Row rows[] = {{"player left", 4, {}, -1}, {"player right", 44, {}, 1}, {"no player", -1, {}, -1},
                        {"wall on the left", 44, {27}, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CInstance* boss = Build(Section(30, row.playerAt, row.walls));
        ASSERT_NE(boss, nullptr);
        if (row.playerAt < 0) {
            for (CInstance* p : rig.Instances(R::obj_vorlo)) kit::Call(B::instance_destroy, p, p);
        }
        enemykit::PlaceView(rig, 120, 0);
        rig.Step(2);
        EXPECT_EQ(rig.Num(boss, "hspeed"), row.start);
        if (row.walls.empty()) continue;
        // Pushed to walk at the wall: it comes back, facing right.
        rig.Set(boss, "hspeed", -1);
        enemykit::Trace trace{{boss}, {"x", "hspeed", "direct"}};
        trace.Step(rig, 60);
        EXPECT_EQ(rig.Num(boss, "hspeed"), 1) << trace.Table();
        EXPECT_EQ(rig.Num(boss, "direct"), 1) << trace.Table();
    }
}

// A hit: 60 steps in the hurt animation and 19 still (the still pose's alarm is armed by the hurt
// alarm in the same pass), then the leap toward the player at 1 with vspeed -3, and walking again
// 19 steps later; immune throughout. The third hit leaves the body upside down on its first frame.
TEST_F(VumbaTest, HitStandsStillLeapsAndFallsOnTheThird) {
    CInstance* boss = Build(Section(20, 40));
    ASSERT_NE(boss, nullptr);
    enemykit::PlaceView(rig, 120, 0);
    rig.Step(10);
    ASSERT_EQ(rig.Num(boss, "hardness"), 2);
    for (int hit = 1; hit <= 2; ++hit) {
        SCOPED_TRACE(hit);
        Stomp(boss);
        const int h = rig.StepNumber();
        EXPECT_EQ(rig.Num(boss, "hitpoints"), 3 - hit);
        EXPECT_EQ(boss->sprite_index, R::spr_vumbavumba_hurt);
        EXPECT_EQ(rig.Num(boss, "hspeed"), 0);
        const int still = enemykit::AlarmStep(h, 60, Armed::Later);
        const int leap = enemykit::AlarmStep(still, 20, Armed::ThisStep);
        const int walk = enemykit::AlarmStep(leap, 20, Armed::ThisStep);
        const double x = boss->x;
        enemykit::Trace trace{{boss}, {"x", "y", "sprite_index", "image_index", "hardness"}};
        while (rig.StepNumber() < walk) {
            const int s = rig.StepNumber() + 1;
            trace.Step(rig);
            if (s < leap) {
                ASSERT_EQ(boss->x, x) << trace.Table();
            }
            if (s < still) {
                ASSERT_EQ(boss->sprite_index, R::spr_vumbavumba_hurt) << trace.Table();
            }
            if (s >= still && s < leap) {
                ASSERT_EQ(boss->sprite_index, R::spr_vumbavumba_misc) << trace.Table();
                ASSERT_EQ(rig.Num(boss, "image_index"), 1) << trace.Table();
            }
            if (s == leap) {
                EXPECT_EQ(rig.Num(boss, "image_index"), 2);
                EXPECT_EQ(rig.Num(boss, "vspeed"), -2.75);
                EXPECT_EQ(rig.Num(boss, "hspeed"), 1) << "toward the player";
            }
            if (s == h + 30) {
                Stomp(boss);
                EXPECT_EQ(rig.Num(boss, "hitpoints"), 3 - hit) << "immune";
            }
            if (s < walk) {
                ASSERT_EQ(rig.Num(boss, "hardness"), 99) << trace.Table();
            }
        }
        EXPECT_EQ(rig.Num(boss, "hardness"), 2) << trace.Table();
        EXPECT_EQ(boss->sprite_index, R::spr_vumbavumba);
        rig.Step(20);
    }
    const Ref ref(boss);
    const double direct = rig.Num(boss, "direct");
    const double bx = std::round(boss->x), by = std::round(boss->y + 32);
    const int mark = enemykit::Mark(rig);
    Stomp(boss);
    EXPECT_FALSE(Alive(ref));
    const std::vector<enemykit::Made> bodies = enemykit::Of(enemykit::Inventory(rig, mark), "obj_enemy_dead");
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0].x, bx);
    EXPECT_EQ(bodies[0].y, by);
    EXPECT_EQ(bodies[0].sprite, R::spr_vumbavumba_misc);
    EXPECT_EQ(bodies[0].frame, 0);
    EXPECT_EQ(bodies[0].xscale, direct);
    EXPECT_EQ(bodies[0].yscale, -1) << "upside down";
    EXPECT_EQ(rig.Num(bodies[0].instance, "image_speed"), 0);
}

}  // namespace

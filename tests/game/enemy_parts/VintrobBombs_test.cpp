// The vintrob's bombs, the thrown one made as the boss throws it (hspeed = direct × (2.5 +
// random(2.5)) written after its Create), the lying one as the thrown one leaves it: where a throw
// ends, the fuse, the solid block, and the pull that hands the fuse on to a carried grass bomb.
#include <cmath>

#include "EnemyKit.h"

namespace ZK_UNITY_ID {

using enemykit::Ref;

class VintrobBombsTest : public enemykit::SectionTest {
protected:
    void Section(std::vector<std::string> rows = enemykit::Flat(24), int playerAt = 2) {
        rows[11][playerAt] = 'P';
        ASSERT_NE(Build(rows), nullptr);
        enemykit::PlaceView(rig, 0, 0);
    }
    CInstance* Thrown(double x, double y, double direct) {
        const double h = direct * (2.5 + kit::Call(B::random, player, player, 2.5).Real());
        return enemykit::Spawn(rig, R::obj_vintrob_thrownbomb, x, y, [&](CInstance* i) { rig.Set(i, "hspeed", h); });
    }
    CInstance* Lying(double x, double y) { return enemykit::Spawn(rig, R::obj_vintrob_bomb, x, y); }
    // Steps until `ref` is gone (at most n): the steps run.
    int StepUntilGone(const Ref& ref, int n) {
        int steps = 0;
        while (Alive(ref) && steps < n) {
            rig.Set(player, "invincible", 1);
            rig.Step();
            ++steps;
        }
        return steps;
    }
};

// Seeded throws: onto the floor a lying bomb at (x, round(y)) where it landed; into a wall it stops
// at the wall and lies at its foot; touching the player, a blast where it is; off view, gone
// without a blast.
TEST_F(VintrobBombsTest, AThrowEndsOnTheFloorAtAWallOnThePlayerOrOffView) {
    struct Case {
        const char* what;
        double x, y, direct;
        int wall;        // a wall column, or -1
        int playerAt;
        const char* left;  // what it leaves
    } const cases[] = {
        {"floor", 120, 150, 1, -1, 2, "obj_vintrob_bomb"},
        {"wall", 120, 150, 1, 10, 2, "obj_vintrob_bomb"},
        {"player", 120, 160, -1, -1, 5, "obj_explosion"},
        {"off view", 340, 60, 1, -1, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> rows = enemykit::Flat(48);
        if (c.wall >= 0)
            for (int r = 0; r < 12; ++r) rows[r][c.wall] = '#';
        Section(rows, c.playerAt);
        rig.Seed(5);
        CInstance* bomb = Thrown(c.x, c.y, c.direct);
        const Ref ref(bomb);
        EXPECT_EQ(rig.Num(bomb, "vspeed"), -1);
        EXPECT_EQ(rig.Num(bomb, "image_speed"), 0);
        const int mark = enemykit::Mark(rig);
        double x = bomb->x, h = rig.Num(bomb, "hspeed");
        bool stopped = false;
        while (Alive(ref) && rig.StepNumber() < 400) {
            x = bomb->x;
            h = rig.Num(bomb, "hspeed");
            // The engine's gravity leaves a trace of sideways speed on a stopped bomb.
            if (!stopped) stopped = std::fabs(h) < 1e-6;
            rig.Set(player, "invincible", 1);
            rig.Step();
        }
        ASSERT_FALSE(Alive(ref));
        const std::vector<enemykit::Made> made = enemykit::Inventory(rig, mark);
        const std::vector<enemykit::Made> lying = enemykit::Of(made, "obj_vintrob_bomb");
        const std::vector<enemykit::Made> blasts = enemykit::Of(made, "obj_explosion");
        if (std::string(c.left) == "obj_vintrob_bomb") {
            ASSERT_EQ(lying.size(), 1u);
            EXPECT_TRUE(blasts.empty());
            EXPECT_EQ(lying[0].y, 176) << "on the floor, a whole row";
            if (c.wall >= 0) {
                EXPECT_EQ(stopped, c.wall >= 0) << "dropped straight down after the wall";
                EXPECT_EQ(rig.Num(lying[0].instance, "bbox_right"), 16 * c.wall - 1) << "at the wall's foot";
            } else {
                EXPECT_EQ(lying[0].x, x) << "where its Step found it, before that step's move";
            }
        } else if (std::string(c.left) == "obj_explosion") {
            EXPECT_TRUE(lying.empty());
            ASSERT_EQ(blasts.size(), 1u);
            EXPECT_NEAR(rig.Num(blasts[0].instance, "xstart"), x + h, 1e-3);
        } else {
            EXPECT_TRUE(lying.empty());
            EXPECT_TRUE(blasts.empty());
            EXPECT_GT(x, 384) << "went off the right of the view";
        }
    }
}

// Falling onto the boss, it is sent up at -1 (-0.75 after the step's gravity) on every step it rests
// on the boss's head, hovering there, and never lies down.
TEST_F(VintrobBombsTest, OnTheBossItKeepsRising) {
    Section();
    // The real boss standing on the floor, kept asleep (its wake-up alarm cleared) so it neither
    // paces nor throws, and without the one-way top it carries, so the bomb meets the boss's own box
    // (rows 160 to 191) rather than landing on the top.
    CInstance* boss = enemykit::Spawn(rig, R::obj_vintrob, 200, 160, [&](CInstance* i) { rig.Set(i, "alarm", -1, 10); });
    ASSERT_NE(boss, nullptr);
    ASSERT_EQ(rig.Num(boss, "bbox_top"), 160);
    Remove(Ref(R::obj_solidtop, static_cast<int>(rig.Num(boss, "mytop"))));
    ASSERT_TRUE(rig.Instances(R::obj_solidtop).empty());
    CInstance* bomb = enemykit::Spawn(rig, R::obj_vintrob_thrownbomb, 200, 120, [&](CInstance* i) { rig.Set(i, "hspeed", 0); });
    const Ref ref(bomb);
    const int mark = enemykit::Mark(rig);
    int lifts = 0;
    enemykit::Trace trace{{bomb, boss}, {"y", "vspeed", "gravity", "bbox_bottom", "bbox_top"}};
    for (int step = 0; step < 60; ++step) {
        trace.Step(rig);
        ASSERT_TRUE(Alive(ref));
        ASSERT_LE(rig.Num(bomb, "bbox_bottom"), 160) << "never into the boss" << trace.Table();
        if (rig.Num(bomb, "vspeed") == -0.75 && rig.Num(bomb, "bbox_bottom") >= 158) ++lifts;
        if (step >= 20) {
            ASSERT_GE(rig.Num(bomb, "bbox_bottom"), 156) << "hovering on its head";
        }
    }
    EXPECT_GE(lifts, 4) << trace.Table();
    EXPECT_TRUE(enemykit::Of(enemykit::Inventory(rig, mark), "obj_vintrob_bomb").empty());
}

// Lying, it is a 16-px solid block the player stands on; its fuse is quiet for 100 steps, flashes
// from step 100 and blasts at step 199, taking the block with it. Off view it goes quietly.
TEST_F(VintrobBombsTest, TheLyingFuseFlashesThenBlasts) {
    Section();
    const Ref bomb(Lying(160, 176));
    CInstance* b = Live(bomb);
    const Ref solid(R::obj_solid, static_cast<int>(rig.Num(b, "mysolid")));
    ASSERT_TRUE(Alive(solid));
    EXPECT_EQ(Live(solid)->x, 160);
    EXPECT_EQ(Live(solid)->y, 176);
    EXPECT_EQ(rig.Num(Live(solid), "bbox_right") - rig.Num(Live(solid), "bbox_left"), 15);
    // The player on it, standing.
    rig.Set(player, "x", 168);
    rig.Set(player, "y", 176 - 32);
    rig.Set(player, "vspeed", 0);
    rig.Step(99);
    EXPECT_EQ(player->y, 144) << "stood on";
    EXPECT_EQ(rig.Num(b, "image_speed"), 0);
    rig.Step();
    EXPECT_NEAR(rig.Num(b, "image_speed"), 0.3, 1e-6) << "flashing from step 100";
    const int mark = enemykit::Mark(rig);
    rig.Set(player, "invincible", 1);
    rig.Step(98);
    ASSERT_TRUE(Alive(bomb));
    rig.Set(player, "invincible", 1);
    rig.Step();
    EXPECT_FALSE(Alive(bomb)) << "blast at step 199";
    EXPECT_FALSE(Alive(solid));
    const std::vector<enemykit::Made> blast = enemykit::Of(enemykit::Inventory(rig, mark), "obj_explosion");
    ASSERT_EQ(blast.size(), 1u);
    EXPECT_EQ(blast[0].x, 160);
    EXPECT_EQ(blast[0].y, 176);

    const Ref away(Lying(600, 176));
    const Ref awaySolid(R::obj_solid, static_cast<int>(rig.Num(Live(away), "mysolid")));
    const int mark2 = enemykit::Mark(rig);
    rig.Step();
    EXPECT_FALSE(Alive(away)) << "off view";
    EXPECT_FALSE(Alive(awaySolid));
    EXPECT_TRUE(enemykit::Of(enemykit::Inventory(rig, mark2), "obj_explosion").empty());
}

// Pulled up, the carried grass bomb in the player's hands takes the fuse as it stands: quiet with
// its remaining quiet steps, or flashing with its remaining burning steps.
TEST_F(VintrobBombsTest, APullHandsTheFuseOnToTheCarriedBomb) {
    struct Case {
        int at;
        double alarm0, alarm1, imageSpeed;
    } const cases[] = {{40, 60, -1, 0}, {150, -1, 49, 0.3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        Section();
        const Ref bomb(Lying(160, 176));
        const Ref solid(R::obj_solid, static_cast<int>(rig.Num(Live(bomb), "mysolid")));
        for (int i = 0; i < c.at; ++i) {
            rig.Set(player, "invincible", 1);
            rig.Step();
        }
        const int mark = enemykit::Mark(rig);
        enemykit::PerformUser(Live(bomb), player, 7);
        EXPECT_FALSE(Alive(bomb));
        EXPECT_FALSE(Alive(solid));
        const std::vector<enemykit::Made> carried = enemykit::Of(enemykit::Inventory(rig, mark), "obj_grassbomb");
        ASSERT_EQ(carried.size(), 1u);
        EXPECT_EQ(carried[0].x, player->x - 8);
        EXPECT_EQ(carried[0].y, player->y - 5);
        EXPECT_EQ(rig.Num(carried[0].instance, "alarm", 0), c.alarm0);
        EXPECT_EQ(rig.Num(carried[0].instance, "alarm", 1), c.alarm1);
        EXPECT_NEAR(rig.Num(carried[0].instance, "image_speed"), c.imageSpeed, 1e-6);
        EXPECT_EQ(rig.Num(player, "holding"), 1);
    }
}

}  // namespace

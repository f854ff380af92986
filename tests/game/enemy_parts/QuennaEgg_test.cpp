// The quenna's egg, made as the boss spits it (hspeed written after its Create): its level flight
// through walls, the ride on its top, the contacts, and its ends, its top going with it each time.
#include <cmath>

#include "EnemyKit.h"

namespace ZK_UNITY_ID {

using enemykit::Ref;

class QuennaEggTest : public enemykit::SectionTest {
protected:
    void Section(std::vector<std::string> rows = enemykit::Flat(24)) {
        rows[11][2] = 'P';
        ASSERT_NE(Build(rows), nullptr);
        enemykit::PlaceView(rig, 0, 0);
    }
    CInstance* Egg(double x, double y, double h) {
        return enemykit::Spawn(rig, R::obj_quenna_egg, x, y, [&](CInstance* i) { rig.Set(i, "hspeed", h); });
    }
    Ref Top(CInstance* egg) { return Ref(R::obj_solidtop, static_cast<int>(rig.Num(egg, "mytop"))); }
    size_t Hurts() { return UserEvents("ue 0 " + PlayerTag() + " by obj_quenna_egg"); }
};

// Level at 2 px a step either way, through a wall, its one-way top kept at its left edge on a whole
// row; once its box is more than 16 px outside the view it is gone, and its top with it.
TEST_F(QuennaEggTest, FliesLevelThroughWallsUntilOffView) {
    for (const double h : {2.0, -2.0}) {
        SCOPED_TRACE(h);
        std::vector<std::string> rows = enemykit::Flat(24);
        for (int r = 0; r < 12; ++r) rows[r][12] = '#';
        Section(rows);
        CInstance* egg = Egg(h > 0 ? 150 : 230, 100.4, h);
        const Ref ref(egg), top = Top(egg);
        EXPECT_EQ(rig.Num(egg, "hardness"), 1);
        EXPECT_EQ(rig.Num(egg, "stomp"), 4);
        EXPECT_EQ(rig.Num(egg, "isheavy"), 0);
        ASSERT_TRUE(Alive(top));
        EXPECT_EQ(Live(top)->x, egg->x - 8);
        EXPECT_EQ(Live(top)->y, egg->y);
        int steps = 0;
        while (Alive(ref) && steps < 300) {
            const double x = egg->x;
            rig.Step();
            ++steps;
            if (!Alive(ref)) {
                const double edge = h > 0 ? x + 2 - 8 : x - 2 + 7;  // the far edge of its box
                EXPECT_TRUE(h > 0 ? edge > 384 + 16 : edge < -16) << "gone only beyond the margin";
                break;
            }
            ASSERT_EQ(egg->x, x + h);
            ASSERT_NEAR(egg->y, 100.4, 1e-4) << "never falls";
            ASSERT_EQ(Live(top)->x, rig.Num(egg, "bbox_left"));
            ASSERT_EQ(Live(top)->y, 100);
        }
        EXPECT_FALSE(Alive(ref));
        EXPECT_FALSE(Alive(top));
    }
}

// A player on its top is carried 2 px a step, its feet on the top's row, unless a wall stands just
// ahead of its leading edge; either way the player is not hurt and the egg flies on.
TEST_F(QuennaEggTest, CarriesTheRiderUnlessAWallBlocksIt) {
    for (const bool wall : {false, true}) {
        SCOPED_TRACE(wall ? "a wall ahead" : "open");
        std::vector<std::string> rows = enemykit::Flat(24);
        if (wall)
            for (int r = 0; r < 7; ++r) rows[r][14] = '#';  // x 224 on, down to y 111
        Section(rows);
        // Against the wall the player's right edge is 2 px short of it: a step's carry away.
        const double x0 = wall ? 224 - 2 - (rig.Num(player, "bbox_right") - player->x) : 200;
        CInstance* egg = Egg(x0, 112, 2);
        rig.Set(player, "x", x0);
        rig.Set(player, "y", 112 - 32);
        rig.Set(player, "vspeed", 0);
        rig.Set(player, "state", 0);
        rig.ClearUserEvents();
        for (int step = 1; step <= 5; ++step) {
            rig.Step();
            SCOPED_TRACE(step);
            EXPECT_EQ(player->y, 80);
            EXPECT_EQ(player->x, wall ? x0 : x0 + 2 * step);
            EXPECT_EQ(egg->x, x0 + 2 * step);
        }
        EXPECT_EQ(Hurts(), 0u);
    }
}

// The side and the underside hurt and the egg flies on; a plain landing does nothing; a spin ends it
// in a spin puff, its top gone.
TEST_F(QuennaEggTest, SidesHurtPlainLandingsDoNothingSpinsEndIt) {
    struct Case {
        const char* what;
        double dx, dy;  // the player's place from the egg's
        double vspeed, spin;
        bool hurt, ends;
    } const cases[] = {
        {"side", -10, -16, 0, 0, true, false},
        {"below", 0, 10, -2, 0, true, false},
        {"plain landing", 0, -30, 2, 0, false, false},
        {"spin", 0, -30, 2, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Section();
        CInstance* egg = Egg(200, 100, 2);
        const Ref ref(egg), top = Top(egg);
        rig.Set(player, "x", egg->x + c.dx);
        rig.Set(player, "y", egg->y + c.dy);
        rig.Set(player, "vspeed", c.vspeed);
        rig.Set(player, "stompstyle", c.spin);
        rig.Set(player, "invincible", 0);
        ASSERT_LE(rig.Num(player, "bbox_top"), rig.Num(egg, "bbox_bottom"));
        ASSERT_GE(rig.Num(player, "bbox_bottom"), rig.Num(egg, "bbox_top"));
        rig.ClearUserEvents();
        const int mark = enemykit::Mark(rig);
        enemykit::PerformCollision(egg, player);
        EXPECT_EQ(Hurts(), c.hurt ? 1u : 0u);
        EXPECT_EQ(Alive(ref), !c.ends);
        EXPECT_EQ(Alive(top), !c.ends);
        EXPECT_EQ(enemykit::Of(enemykit::Inventory(rig, mark), "obj_spinsmoke").size(), c.ends ? 1u : 0u);
        if (!c.ends) {
            rig.Step();
            EXPECT_EQ(egg->x, 202) << "flies on";
        }
    }
}

// A fireball leaves it as it is; pulled up it becomes the carried enemy in the player's hands with
// its look, its top gone.
TEST_F(QuennaEggTest, AFireballLeavesItAPullTakesIt) {
    Section();
    CInstance* egg = Egg(200, 100, -2);
    const Ref ref(egg), top = Top(egg);
    CInstance* fireball = rig.Create(R::obj_fireball, egg->x, egg->y + 4);
    ASSERT_NE(fireball, nullptr);
    enemykit::PerformCollision(fireball, egg);
    EXPECT_TRUE(Alive(ref)) << "too hard for a fireball";
    EXPECT_TRUE(Alive(top));

    const int mark = enemykit::Mark(rig);
    enemykit::PerformUser(egg, player, 7);
    EXPECT_FALSE(Alive(ref));
    EXPECT_FALSE(Alive(top));
    const std::vector<enemykit::Made> carried = enemykit::Of(enemykit::Inventory(rig, mark), "obj_vegenemy");
    ASSERT_EQ(carried.size(), 1u);
    EXPECT_EQ(carried[0].sprite, R::spr_quenna_egg);
    EXPECT_EQ(rig.Num(player, "holding"), 1);
}

}  // namespace

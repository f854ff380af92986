// The harnob beetle and its lifted brick: which bricks in its path it takes and where the lifted
// brick starts; the whole road from a brick in the level to the flying brick; and, with the lifted
// brick made as the beetle makes it, the wait for a player too high, the throw to the left at a
// level x, and the smoke when the beetle is gone.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "GroundSection.h"

namespace ZK_UNITY_ID {

using enemykit::Made;

const std::map<char, gamerig::Cell> kCells = {
    {'H', {"HARNOB BEETLE", "", "", ""}},
    {'B', {"BLUE BRICK", "", "", ""}},
};

class HarnobTest : public groundtest::Section {
protected:
    HarnobTest() : Section(kCells) {}
    // A beetle standing (its start off), facing left as it is made.
    CInstance* Beetle(double x, double y) {
        return enemykit::Spawn(rig, R::obj_harnobbeetle, x, y, [&](CInstance* i) { rig.Set(i, "alarm", -1, 10); });
    }
    // The lifted brick as the beetle makes it: one box ahead, moving back toward the beetle.
    CInstance* Lifted(CInstance* beetle) {
        const double direct = rig.Num(beetle, "direct");
        return enemykit::Spawn(rig, R::obj_harnobpickup, beetle->x + 16 * direct - 8, beetle->y, [&](CInstance* i) {
            rig.Set(i, "hspeed", -direct);
            rig.Set(i, "parent", beetle->id);
        });
    }
};

// A beetle walking right at a brick standing two cells ahead on the floor: a blue brick or one of
// its children is taken (the beetle stops and shows its throwing picture, the lifted brick starts
// over the brick's cell in the brick's thrown picture and the brick is gone); an ordinary brick, or
// a blue brick under its feet or above its head, is not.
TEST_F(HarnobTest, TakesOnlyAThrowableBrickInItsPath) {
    std::vector<std::string> rows = enemykit::Flat(30);
    rows[11][27] = 'P';
    Build(rows);
    struct Row {
        const char* what;
        int brick;
        double dy;     // the brick's top from the beetle's
        int sprite;    // the lifted brick's, -1 when nothing is taken
    };
    const Row table[] = {
        {"blue", R::obj_bluebrick, 0, R::spr_bluebrick_th},
        {"red", R::obj_redbrick, 0, R::spr_redbrick_th},
        {"green", R::obj_greenbrick, 0, R::spr_greenbrick_th},
        {"bomb", R::obj_bombbrick, 0, R::spr_bombbrick_th},
        {"ordinary", R::obj_brick, 0, -1},
        {"blue underfoot", R::obj_bluebrick, 16, -1},
        {"blue overhead", R::obj_bluebrick, -16, -1},
    };
    const double Y = 176;
    for (const Row& row : table) {
        SCOPED_TRACE(row.what);
        CInstance* brick = rig.Create(row.brick, 224, Y + row.dy);
        const enemykit::Ref brickRef(brick);
        CInstance* beetle = Beetle(184, Y);
        rig.Set(beetle, "hspeed", 0.5);
        rig.Set(beetle, "direct", 1);
        const int mark = enemykit::Mark(rig);
        double x = beetle->x;
        for (int k = 0; k < 80 && !One(R::obj_harnobpickup); ++k) {
            x = beetle->x;
            rig.Step();
        }
        CInstance* lifted = One(R::obj_harnobpickup);
        if (row.sprite < 0) {
            EXPECT_EQ(lifted, nullptr);
            EXPECT_TRUE(Alive(brickRef));
            EXPECT_EQ(beetle->sprite_index, R::spr_harnobbeetle);
        } else {
            ASSERT_NE(lifted, nullptr);
            EXPECT_FALSE(Alive(brickRef));
            EXPECT_EQ(beetle->x, x) << "stopped";
            EXPECT_EQ(rig.Num(beetle, "hspeed"), 0);
            EXPECT_EQ(rig.Num(beetle, "direct"), 1);
            EXPECT_EQ(beetle->sprite_index, R::spr_harnobbeetle_throw);
            EXPECT_EQ(lifted->sprite_index, row.sprite);
            const std::vector<Made> made = enemykit::Of(enemykit::Inventory(rig, mark), "obj_harnobpickup");
            ASSERT_EQ(made.size(), 1u);
            // Made at (x + 16 - 8, y), it has made its first move back and up in the same step.
            EXPECT_EQ(made[0].x, static_cast<float>(x + 8 - 1));
            EXPECT_EQ(made[0].y, static_cast<float>(Y - 1));
            EXPECT_EQ(made[0].hspeed, -1);
            EXPECT_EQ(rig.Num(lifted, "parent"), beetle->id);
            kit::Call(B::instance_destroy, lifted, lifted);
        }
        kit::Call(B::instance_destroy, beetle, beetle);
        if (CInstance* b = Live(brickRef)) kit::Call(B::instance_destroy, b, b);
    }
}

// From the level: the beetle walks right to a blue brick, takes it, lifts it 16 px over 16 steps to
// right over its own box, and throws it 20 steps after the take at the player lower down to the
// right: a flying blue brick at 3 px a step right and 3 up, the beetle walking on toward the player.
TEST_F(HarnobTest, FromTheBrickInTheLevelToTheFlyingBrick) {
    std::vector<std::string> rows = enemykit::Flat(30);
    rows[11][10] = 'H';
    rows[11][14] = 'B';
    rows[11][24] = 'P';
    Build(rows);
    CInstance* beetle = One(R::obj_harnobbeetle);
    ASSERT_NE(beetle, nullptr);
    enemykit::Trace trace{{beetle}, {"x", "hspeed", "direct"}};
    int taken = -1;
    for (int k = 1; k < 200 && taken < 0; ++k) {
        trace.Step(rig);
        if (One(R::obj_harnobpickup)) taken = k;
    }
    ASSERT_GT(taken, 0) << trace.Table();
    EXPECT_EQ(rig.Instances(R::obj_bluebrick).size(), 0u);
    CInstance* lifted = One(R::obj_harnobpickup);
    const double bx = beetle->x;
    const double lx = lifted->x + 1, ly = lifted->y + 1;  // where it was made
    rig.Step(15);
    EXPECT_EQ(lifted->x, lx - 16);
    EXPECT_EQ(lifted->y, ly - 16);
    EXPECT_EQ(lifted->x, bx - 8) << "right over the beetle's box";
    const int mark = enemykit::Mark(rig);
    rig.Step(4);
    EXPECT_EQ(lifted->x, bx - 8) << "still";
    EXPECT_EQ(enemykit::Of(enemykit::Inventory(rig, mark), "obj_thrownbrick").size(), 0u);
    rig.Step();  // step 20 after the take
    const std::vector<Made> thrown = enemykit::Of(enemykit::Inventory(rig, mark), "obj_thrownbrick");
    ASSERT_EQ(thrown.size(), 1u);
    EXPECT_EQ(thrown[0].sprite, R::spr_bluebrick_th);
    EXPECT_EQ(thrown[0].hspeed, 3);
    EXPECT_EQ(thrown[0].vspeed, -3 + 0.25) << "thrown up at 3, its first step's pull taken";
    EXPECT_EQ(rig.Instances(R::obj_harnobpickup).size(), 0u);
    EXPECT_EQ(beetle->sprite_index, R::spr_harnobbeetle);
    EXPECT_EQ(rig.Num(beetle, "direct"), 1);
    EXPECT_EQ(rig.Num(beetle, "hspeed"), 0.5);
}

// The lifted brick made as the beetle (facing left) makes it, each row through its own alarms (made
// between steps, it rises 15 px before its stop): a player 48 px above it is waited for (no throw
// until the player comes lower, then in the next step); a player at its very x gets a brick thrown
// to the left and turns the beetle left; a beetle gone by the check leaves smoke where the brick
// was and no flying brick.
TEST_F(HarnobTest, WaitsForAPlayerInReachThrowsLeftAtALevelXSmokesWithoutItsBeetle) {
    std::vector<std::string> rows = enemykit::Flat(30);
    rows[9].replace(20, 2, "##");
    rows[8][20] = 'P';
    Build(rows);
    ASSERT_EQ(rig.Num(player, "y"), 112);
    const double standX = rig.Num(player, "x"), standY = rig.Num(player, "y");
    const double X = 120, Y = 176;
    {
        SCOPED_TRACE("too high");
        CInstance* beetle = Beetle(X, Y);
        CInstance* lifted = Lifted(beetle);
        rig.Step(19);
        ASSERT_EQ(lifted->y, Y - 15);
        rig.Set(player, "y", lifted->y - 48);
        rig.Step();
        EXPECT_EQ(rig.Instances(R::obj_thrownbrick).size(), 0u) << "48 px above";
        rig.Step(10);
        EXPECT_EQ(rig.Instances(R::obj_thrownbrick).size(), 0u);
        EXPECT_EQ(One(R::obj_harnobpickup), lifted);
        rig.Set(player, "y", lifted->y - 47);
        rig.Step();
        ASSERT_EQ(rig.Instances(R::obj_thrownbrick).size(), 1u) << "47 px above: thrown";
        EXPECT_EQ(rig.Num(beetle, "direct"), 1);
        EXPECT_EQ(rig.Num(beetle, "hspeed"), 0.5);
        for (CInstance* t : rig.Instances(R::obj_thrownbrick)) kit::Call(B::instance_destroy, t, t);
        kit::Call(B::instance_destroy, beetle, beetle);
        rig.Set(player, "y", standY);
    }
    {
        SCOPED_TRACE("level x");
        CInstance* beetle = Beetle(X, Y);
        rig.Set(beetle, "direct", 1);
        CInstance* lifted = Lifted(beetle);
        rig.Step(19);
        rig.Set(player, "x", lifted->x);
        rig.Set(player, "y", 160);
        const int mark = enemykit::Mark(rig);
        rig.Step();
        const std::vector<Made> thrown = enemykit::Of(enemykit::Inventory(rig, mark), "obj_thrownbrick");
        ASSERT_EQ(thrown.size(), 1u);
        EXPECT_EQ(thrown[0].hspeed, -3);
        EXPECT_EQ(rig.Num(beetle, "direct"), -1);
        EXPECT_EQ(rig.Num(beetle, "hspeed"), -0.5);
        kit::Call(B::instance_destroy, thrown[0].instance, thrown[0].instance);
        kit::Call(B::instance_destroy, beetle, beetle);
        rig.Set(player, "x", standX);
        rig.Set(player, "y", standY);
    }
    {
        SCOPED_TRACE("beetle gone");
        CInstance* beetle = Beetle(X, Y);
        CInstance* lifted = Lifted(beetle);
        rig.Step(10);
        enemykit::PerformUser(beetle, beetle, 0);  // killed while holding
        rig.Step(9);
        const double lx = lifted->x, ly = lifted->y;
        const int mark = enemykit::Mark(rig);
        rig.Step();
        const std::vector<Made> made = enemykit::Inventory(rig, mark);
        const std::vector<Made> smoke = enemykit::Of(made, "obj_smoke");
        ASSERT_EQ(smoke.size(), 1u);
        EXPECT_EQ(smoke[0].x, lx);
        EXPECT_EQ(smoke[0].y, ly);
        EXPECT_EQ(enemykit::Of(made, "obj_thrownbrick").size(), 0u);
        EXPECT_EQ(rig.Instances(R::obj_harnobpickup).size(), 0u);
    }
}

}  // namespace

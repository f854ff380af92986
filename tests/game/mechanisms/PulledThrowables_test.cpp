// The things pulled up and carried over the head, thrown with the control key: the grass bomb's
// fuse and its blasts, the upside-down shell that becomes a sliding shell, the mushroom block that
// lands as a placed block again; and the blue spring left behind at a section change.
#include "ThrowTest.h"

namespace ZK_UNITY_ID {

using enemykit::AlarmStep;
using enemykit::Armed;
using enemykit::Ref;
using throwtest::kControl;

constexpr double kFloorY = 176;
constexpr double kCarryRise = 11;   // a carried item's y below the player's

class PulledThrowables : public throwtest::ThrowTest {
protected:
    // Pulled out of the item at the cell right of the player, carried over the head for a step.
    CInstance* Carry(int pullItem, int into) {
        CInstance* item = Pulled(pullItem, rig.Num(player, "x") + 24, kFloorY, into);
        if (!item) return nullptr;
        Step();
        return item;
    }
};

// Carried all along, the bomb burns from step 100 (its fuse lit by alarm 0) and blasts 8 px left of
// where it is held at the step alarm 1 then sets (counted down in the same pass), emptying the hands.
TEST_F(PulledThrowables, ACarriedGrassBombBlastsOverTheHead) {
    Section(enemykit::Flat(24), 6);
    const int pulled = rig.StepNumber();
    CInstance* bomb = Carry(R::obj_veggie_bomb, R::obj_grassbomb);
    ASSERT_NE(bomb, nullptr);
    const Ref ref(bomb);
    EXPECT_EQ(rig.Num(player, "holding"), 1);
    EXPECT_EQ(rig.Num(bomb, "x"), rig.Num(player, "x") - 8) << "over the head";
    const int lit = AlarmStep(pulled, 100, Armed::Later);
    const int blast = AlarmStep(lit, 100, Armed::ThisStep);
    while (rig.StepNumber() < lit - 1) Step();
    EXPECT_EQ(rig.Num(bomb, "image_speed"), 0);
    Step();
    EXPECT_NEAR(rig.Num(bomb, "image_speed"), 0.3, 1e-6);
    while (rig.StepNumber() < blast - 1) Step();
    ASSERT_TRUE(Alive(ref));
    const double x = rig.Num(bomb, "x"), y = rig.Num(bomb, "y");
    const int mark = enemykit::Mark(rig);
    Step();
    EXPECT_FALSE(Alive(ref));
    const std::vector<enemykit::Made> blasts = MadeSince(mark, "obj_explosion");
    ASSERT_EQ(blasts.size(), 1u);
    EXPECT_EQ(rig.Num(blasts[0].instance, "xstart"), x - 8);
    EXPECT_EQ(rig.Num(blasts[0].instance, "ystart"), y);
    EXPECT_EQ(rig.Num(player, "holding"), 0);
}

// Pulled out of the vintrob's lying bomb, the carried bomb blasts when that bomb's fuse runs out,
// not after a fresh one.
TEST_F(PulledThrowables, ABombHandedOnKeepsTheRemainingFuse) {
    Section(enemykit::Flat(24), 6);
    for (int quiet : {40, 150}) {
        SCOPED_TRACE(quiet);
        const int laid = rig.StepNumber();
        const Ref lying(enemykit::Spawn(rig, R::obj_vintrob_bomb, 300, kFloorY));
        Step(quiet);
        const int pulled = rig.StepNumber();
        enemykit::PerformUser(Live(lying), player, 7);
        ASSERT_EQ(rig.Instances(R::obj_grassbomb).size(), 1u);
        const Ref bomb(rig.Instances(R::obj_grassbomb)[0]);
        // The lying bomb's own fuse: lit at 100, out 99 steps later.
        const int due = AlarmStep(AlarmStep(laid, 100, Armed::Later), 100, Armed::ThisStep);
        ASSERT_GT(due, pulled);
        while (Alive(bomb) && rig.StepNumber() < pulled + 300) Step();
        EXPECT_EQ(rig.StepNumber(), due);
        Clear();
    }
}

// Thrown, the bomb blasts where it is on its first step on a floor or turned by a wall, or where it
// meets an enemy it can harm; a hard enemy lets it fly on to the floor.
TEST_F(PulledThrowables, AThrownGrassBombBlastsAtTheFirstFloorWallOrEnemy) {
    Section(enemykit::Flat(24), 6);
    Controls();
    const StopCase cases[] = {{"floor", kFloor, -1}, {"wall", kWall, -1}, {"enemy", kEnemy, 0}, {"hard enemy", kFloor, 99}};
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Ref> walls = PutInTheWay(c, kFloorY);
        CInstance* bomb = Carry(R::obj_veggie_bomb, R::obj_grassbomb);
        ASSERT_NE(bomb, nullptr);
        Throw(bomb);
        EXPECT_EQ(rig.Num(bomb, "hspeed"), 2);
        const int mark = enemykit::Mark(rig);
        const auto [x, y, v] = FollowToItsEnd(bomb);
        const std::vector<enemykit::Made> blasts = MadeSince(mark, "obj_explosion");
        ASSERT_EQ(blasts.size(), 1u);
        const double bx = rig.Num(blasts[0].instance, "xstart"), by = rig.Num(blasts[0].instance, "ystart");
        switch (c.stop) {
            case kFloor:   // set down on the floor in the step, before it moves
                EXPECT_EQ(bx, x);
                EXPECT_EQ(by, kFloorY);
                break;
            case kWall:    // in mid-air where the step found the wall
                EXPECT_EQ(bx, x);
                EXPECT_EQ(by, y);
                EXPECT_LT(by, kFloorY);
                break;
            case kEnemy:   // after the step's move, in the collision
                EXPECT_FLOAT_EQ(bx, static_cast<float>(x + 2));
                EXPECT_FLOAT_EQ(by, static_cast<float>(y + static_cast<float>(v + 0.25)));
                EXPECT_LT(by, kFloorY);
                break;
        }
        for (const Ref& w : walls) Remove(w);
        Clear();
        Step();
    }
}

// Carried, the upside-down shell stays on the carry point, 11 px below the player's y, drawn from
// there up. Thrown, it is at once a sliding shell at (x, y − 16), where the carried one was drawn,
// moving 3 px a step the way the player faces whatever the player's own speed, set going by its
// user event 15.
TEST_F(PulledThrowables, AThrownShellSlidesOffAtItsOwnSpeed) {
    Section(enemykit::Flat(30), 12);
    Controls();
    struct Case {
        double direct, playerSpeed;
    };
    for (const Case& c : {Case{1, 0}, Case{1, 2}, Case{-1, 0}, Case{-1, -2}}) {
        SCOPED_TRACE(std::to_string(c.direct) + " at " + std::to_string(c.playerSpeed));
        CInstance* carried = Carry(R::obj_veggie_shell, R::obj_vexo2shellup);
        ASSERT_NE(carried, nullptr);
        const Ref ref(carried);
        EXPECT_EQ(rig.Num(carried, "image_yscale"), -1);
        const double carriedY = rig.Num(carried, "y");
        rig.Set(player, "direct", c.direct);
        rig.Set(player, "hspeed", c.playerSpeed);
        rig.ClearUserEvents();
        const int mark = enemykit::Mark(rig);
        rig.Press(kControl);
        Step();
        rig.Release(kControl);
        EXPECT_FALSE(Alive(ref));
        const std::vector<enemykit::Made> shells = MadeSince(mark, "obj_shell");
        ASSERT_EQ(shells.size(), 1u);
        CInstance* shell = shells[0].instance;
        // The carry point; the sliding shell starts 16 px above it, over the player's head where the
        // carried shell's picture was.
        EXPECT_EQ(rig.Num(shell, "xstart"), rig.Num(player, "x") - 8);
        EXPECT_EQ(carriedY, rig.Num(player, "y") + kCarryRise);
        EXPECT_EQ(rig.Num(shell, "ystart"), rig.Num(player, "y") + kCarryRise - 16);
        EXPECT_EQ(rig.Num(shell, "hspeed"), 3 * c.direct);
        EXPECT_EQ(shell->sprite_index, R::spr_vexo2shell);
        EXPECT_NEAR(rig.Num(shell, "image_speed"), 0.15, 1e-6);
        EXPECT_EQ(UserEvents("ue 15 obj_shell#"), 1u);
        Clear();
        rig.Set(player, "x", 200);
        rig.Set(player, "hspeed", 0);
        Step();
    }
}

// The throw of a mushroom block sunk into a solid at its side: put out on the solid's near side,
// unless the middle of its top edge is inside a solid or nothing overlaps it; then the usual throw.
TEST_F(PulledThrowables, AMushroomBlockIsPutOutOfASideWallAtTheThrow) {
    Section(enemykit::Flat(24), 2);
    rig.Set(player, "hspeed", 0);
    rig.Set(player, "direct", 1);
    struct Case {
        const char* name;
        double solidX, solidY;   // a solid cell near the block whose box is (100..115, 84..99); solidX < 0: none
        double x;                // the block's x after the throw
    };
    const Case cases[] = {
        {"solid to the right", 110, 84, 94},
        {"solid to the left", 90, 84, 106},
        {"top middle inside a solid", 104, 70, 100},
        {"nothing there", -1, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInstance* block = enemykit::Spawn(rig, R::obj_mblockup, 100, 100);
        ASSERT_EQ(rig.Num(block, "bbox_top"), 84);
        CInstance* solid = c.solidX >= 0 ? rig.Create(R::obj_solid, c.solidX, c.solidY) : nullptr;
        enemykit::PerformUser(block, block, 2);
        EXPECT_EQ(rig.Num(block, "x"), c.x);
        EXPECT_EQ(rig.Num(block, "hspeed"), 2) << "then the usual throw";
        EXPECT_EQ(rig.Num(block, "vspeed"), 0);
        Remove(Ref(block));
        if (solid) Remove(Ref(solid));
    }
}

// A thrown mushroom block stops dead at a wall and drops beside it; landed clear of the player it is
// a placed block at (x, round(y − 16)); landed on the player it slides on and becomes a block on its
// first step clear.
TEST_F(PulledThrowables, AThrownMushroomBlockLandsAsABlock) {
    std::vector<std::string> rows = enemykit::Flat(24);
    for (int r = 4; r <= 11; ++r) rows[r][12] = '#';   // a wall whose face is at x 192
    Section(rows, 2);
    const auto thrown = [&](double x, double y, double h) {
        return enemykit::Spawn(rig, R::obj_mblockup, x, y, [&](CInstance* i) {
            rig.Set(i, "held", 1);
            rig.Set(i, "hspeed", h);
            rig.Set(i, "gravity", 0.25);
        });
    };
    CInstance* b = thrown(150, 100, 2);
    Ref block(b);
    bool stopped = false;
    double x = 0;
    int mark = enemykit::Mark(rig);
    for (int k = 0; k < 80 && Alive(block); ++k) {
        x = rig.Num(b, "x");
        Step();
        if (!Alive(block)) break;
        // Stopped by the game's rule: within the comparison epsilon of 0 (the single-precision
        // velocity leaves a trace of the old speed as gravity turns it).
        const bool still = std::fabs(rig.Num(b, "hspeed")) < 1e-5;
        if (!stopped && still) {
            stopped = true;
            EXPECT_LT(rig.Num(b, "bbox_bottom"), 150) << "stopped in mid-air";
        }
        if (stopped) {
            EXPECT_TRUE(still) << "no bounce back";
        }
    }
    EXPECT_TRUE(stopped);
    ASSERT_FALSE(Alive(block));
    std::vector<enemykit::Made> placed = MadeSince(mark, "obj_mblock");
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(rig.Num(placed[0].instance, "xstart"), x);
    EXPECT_EQ(rig.Num(placed[0].instance, "ystart"), kFloorY);
    EXPECT_EQ(rig.Num(placed[0].instance, "bbox_right") + 1, 192) << "against the wall";
    Clear();
    for (CInstance* i : rig.Instances(R::obj_solid))
        if (i->y == kFloorY && i->x == x) Remove(Ref(i));

    // Dropped onto the player: it lands on the floor inside the player, slides on at 1 px a step and
    // settles on its first step clear.
    const double px = rig.Num(player, "x");
    b = thrown(px - 8, 180, 1);
    block = Ref(b);
    mark = enemykit::Mark(rig);
    bool landed = false;
    for (int k = 0; k < 60 && Alive(block); ++k) {
        x = rig.Num(b, "x");
        Step();
        if (Alive(block) && rig.Num(b, "gravity") == 0) landed = true;
    }
    EXPECT_TRUE(landed) << "slid along the floor first";
    ASSERT_FALSE(Alive(block));
    placed = MadeSince(mark, "obj_mblock");
    ASSERT_EQ(placed.size(), 1u);
    const double left = rig.Num(placed[0].instance, "xstart");
    EXPECT_EQ(left, x);
    EXPECT_GT(left, rig.Num(player, "bbox_right")) << "clear of the player";
    EXPECT_LE(left - 1, rig.Num(player, "bbox_right")) << "on the first step clear";
    EXPECT_EQ(rig.Num(placed[0].instance, "ystart"), kFloorY);
}

// Held through a section change, an ordinary spring arrives in the player's hands; a blue spring
// stays behind.
TEST_F(PulledThrowables, ABlueSpringIsNotCarriedIntoTheNextSection) {
    struct Case {
        int object;
        size_t arrives;
    };
    for (const Case& c : {Case{R::obj_spring, 1}, Case{R::obj_spring_blue, 0}}) {
        SCOPED_TRACE(c.object);
        Section(enemykit::Flat(24), 6);
        Controls();
        CInstance* spring = rig.Create(c.object, rig.Num(player, "x") + 2, kFloorY);
        rig.Set(spring, "held", 1);
        rig.Press(kControl);
        Step();
        ASSERT_EQ(rig.Num(player, "holding"), 2);
        rig.GoTo(R::rm_template);
        rig.Step();
        size_t arrived = 0;
        for (CInstance* i : rig.Instances(c.object)) arrived += i->object_index == c.object;
        EXPECT_EQ(arrived, c.arrives);
        rig.Release(kControl);
        rig.Step();
    }
}

}  // namespace

// The thrown brick: what each kind does at a wall, after a kill and after a hit on the player; when
// it may hurt its thrower; its 500-step life with the blink at the end; the combo of a brick flying
// through a row of enemies; and the lift out of a slope at the throw.
#include "ThrowTest.h"

namespace ZK_UNITY_ID {

using enemykit::AlarmStep;
using enemykit::Armed;
using enemykit::Ref;
using throwtest::kControl;

constexpr double kFloorY = 176;   // a 16-px thing standing on the floor of enemykit::Flat

class ThrownBrick : public throwtest::ThrowTest {
protected:
    // A free brick of `kind` sliding at `h` px a step, as the beetle makes one.
    CInstance* Free(int kind, double x, double h, double y = kFloorY) {
        return enemykit::Spawn(rig, R::obj_thrownbrick, x, y, [&](CInstance* b) {
            rig.Set(b, "sprite_index", kind);
            rig.Set(b, "hspeed", h);
        });
    }
    // The player takes the brick out of the brick block just right of it with a press of the
    // control key, and keeps the key down: the brick is in its hands.
    CInstance* TakeBrick(int block) {
        const double right = rig.Num(player, "bbox_right");
        rig.Create(block, right + 1, kFloorY);
        rig.Press(kControl);
        Step();
        const std::vector<CInstance*> bricks = rig.Instances(R::obj_thrownbrick);
        return bricks.size() == 1 ? bricks[0] : nullptr;
    }
};

// Every kind against a wall, an enemy and the player. At a wall the speed before the move places
// the bump and the flash; the blue, red and bomb bricks break there, the green one turns back. After
// a kill or a hit only the red and the bomb bricks break.
TEST_F(ThrownBrick, EachKindAtAWallAnEnemyAndThePlayer) {
    std::vector<std::string> rows = enemykit::Flat(24);
    for (int r = 9; r <= 11; ++r) rows[r][3] = rows[r][20] = '#';   // walls: right edge 63, left edge 320
    Section(rows, 10);
    enum Target { kWall, kEnemy, kPlayer };
    struct Case {
        const char* name;
        int kind;
        Target target;
        double h;
        bool breaks;
    };
    const int blue = R::spr_bluebrick_th, red = R::spr_redbrick_th, green = R::spr_greenbrick_th, bomb = R::spr_bombbrick_th;
    const Case cases[] = {
        {"blue, wall", blue, kWall, 3, true},       {"red, wall", red, kWall, 3, true},
        {"green, wall", green, kWall, 3, false},    {"bomb, wall", bomb, kWall, 3, true},
        {"blue, wall on the left", blue, kWall, -3, true}, {"green, wall on the left", green, kWall, -3, false},
        {"blue, enemy", blue, kEnemy, 3, false},    {"red, enemy", red, kEnemy, 3, true},
        {"green, enemy", green, kEnemy, 3, false},  {"bomb, enemy", bomb, kEnemy, 3, true},
        {"blue, player", blue, kPlayer, 3, false},  {"red, player", red, kPlayer, 3, true},
        {"green, player", green, kPlayer, 3, false}, {"bomb, player", bomb, kPlayer, 3, true},
    };
    const double px = rig.Num(player, "x");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Three steps from the wall; well short of the enemy or the player otherwise.
        const double start = c.target != kWall ? px - 72 : c.h > 0 ? 320 - 16 - 6 : 64 + 6;
        if (c.target == kEnemy) Enemy(px - 24, kFloorY);
        const Ref brick(Free(c.kind, start, c.h));
        const int mark = enemykit::Mark(rig);
        const size_t line = rig.Log().size();
        const double score = Score();
        rig.ClearUserEvents();
        // Until the brick breaks or has passed what it was thrown at.
        double x = start;
        int steps = 0;
        for (; steps < 40 && Alive(brick); ++steps) {
            x = rig.Num(Live(brick), "x");
            Step();
            if (c.target == kWall && (!Alive(brick) || rig.Num(Live(brick), "hspeed") != c.h)) break;
            if (c.target != kWall && Alive(brick) && rig.Num(Live(brick), "x") > px + 40) break;
        }
        EXPECT_EQ(Alive(brick), !c.breaks);
        if (c.target == kWall) {
            // x: where the brick stood when the wall turned it.
            const std::vector<enemykit::Made> bumpers = MadeSince(mark, "obj_blockbumper");
            ASSERT_EQ(bumpers.size(), 1u);
            EXPECT_EQ(rig.Num(bumpers[0].instance, "xstart"), x + c.h);
            EXPECT_EQ(rig.Num(bumpers[0].instance, "ystart"), kFloorY);
            const std::vector<enemykit::Made> flash = MadeSince(mark, "obj_smoke");
            ASSERT_EQ(flash.size(), 1u);
            EXPECT_EQ(rig.Num(flash[0].instance, "xstart"), c.h > 0 ? x + 19 : x - 3);
            EXPECT_EQ(rig.Num(flash[0].instance, "ystart"), kFloorY + 8);
            EXPECT_EQ(flash[0].sprite, R::spr_shellbump);
            std::vector<std::string> sounds = {"snd_bump"};
            if (c.breaks) sounds.push_back("snd_break");
            if (c.kind == bomb) sounds.push_back("snd_explode");
            EXPECT_EQ(Sounds(line), sounds);
            if (!c.breaks) {
                EXPECT_EQ(rig.Num(Live(brick), "hspeed"), -c.h) << "turned back";
            }
        } else {
            // Broken in the collision phase, after the step's move.
            if (c.breaks) x += c.h;
            EXPECT_TRUE(MadeSince(mark, "obj_blockbumper").empty());
        }
        if (c.target == kEnemy) {
            EXPECT_EQ(Score(), score + 100) << "one kill";
            EXPECT_EQ(rig.Instances(R::obj_test_enemy).size(), 0u);
        }
        if (c.target == kPlayer) {
            EXPECT_GE(UserEvents("ue 0 " + PlayerTag()), 1u) << "the player is hit";
        }
        if (c.breaks) {
            ExpectShards(mark, x, kFloorY);
            const std::vector<enemykit::Made> blasts = MadeSince(mark, "obj_explosion");
            ASSERT_EQ(blasts.size(), c.kind == bomb ? 1u : 0u);
            if (c.kind == bomb) {
                EXPECT_EQ(rig.Num(blasts[0].instance, "xstart"), x);
                EXPECT_EQ(rig.Num(blasts[0].instance, "ystart"), kFloorY);
            }
        } else {
            EXPECT_TRUE(MadeSince(mark, "obj_shard").empty());
            EXPECT_EQ(std::fabs(rig.Num(Live(brick), "hspeed")), 3) << "never slowed";
        }
        Clear();
        Step();
    }
}

// Thrown out of the hands, the brick does not hurt the player while it still overlaps it; its first
// free step clear of the player makes it harmful, and a green brick coming back from a wall hits the
// thrower.
TEST_F(ThrownBrick, HarmsItsThrowerOnlyOnceItHasComeClear) {
    std::vector<std::string> rows = enemykit::Flat(24);
    for (int r = 9; r <= 11; ++r) rows[r][16] = '#';
    Section(rows, 4);
    Controls();
    CInstance* b = TakeBrick(R::obj_greenbrick);
    ASSERT_NE(b, nullptr);
    const Ref brick(b);
    EXPECT_EQ(rig.Num(b, "held"), 1);
    EXPECT_EQ(rig.Num(player, "holding"), 2);
    rig.Release(kControl);
    Step();   // let go in the end step: thrown at 3 px a step the way the player faces
    ASSERT_EQ(rig.Num(b, "held"), 0);
    EXPECT_EQ(rig.Num(b, "hspeed"), 3);
    EXPECT_EQ(rig.Num(player, "holding"), 0);
    rig.ClearUserEvents();
    // The player keeps up with the brick for five steps: no hit, not yet harmful.
    for (int k = 0; k < 5; ++k) {
        rig.Set(player, "x", rig.Num(b, "x") + 8);
        Step();
        EXPECT_EQ(rig.Num(b, "harmvorlo"), 0) << k;
    }
    EXPECT_EQ(UserEvents("ue 0 " + PlayerTag()), 0u);
    // One step apart: harmful from then on.
    const double home = rig.Num(b, "x") - 40;
    rig.Set(player, "x", home);
    Step();
    EXPECT_EQ(rig.Num(b, "harmvorlo"), 1);
    // On to the wall and back into the thrower, whom it hits and flies past.
    int steps = 0;
    while (UserEvents("ue 0 " + PlayerTag()) == 0 && Alive(brick) && steps++ < 200) {
        rig.Set(player, "x", home);
        Step();
    }
    EXPECT_EQ(UserEvents("ue 0 " + PlayerTag()), 1u);
    ASSERT_TRUE(Alive(brick));
    EXPECT_EQ(rig.Num(b, "hspeed"), -3) << "came back from the wall, flies on";
    Clear();
}

// A free green brick shuttles between two walls, blinks from step 400 (the faint half set by alarm 1
// is counted down in the same alarm pass) and breaks at step 500.
TEST_F(ThrownBrick, AFreeBrickShuttlesBlinksAndBreaksAtStep500) {
    std::vector<std::string> rows = enemykit::Flat(24);
    for (int r = 9; r <= 11; ++r) rows[r][4] = rows[r][12] = '#';
    Section(rows, 20);
    const int made = rig.StepNumber();
    const Ref brick(Free(R::spr_greenbrick_th, 120, 3));
    // The blink's expected alpha: faint from alarm 1, full again from alarm 2, in turns.
    std::vector<int> faint, full;
    for (int on = AlarmStep(made, 400, Armed::Later); on < made + 500;) {
        faint.push_back(on);
        const int off = AlarmStep(on, 4, Armed::ThisStep);
        full.push_back(off);
        on = AlarmStep(off, 4, Armed::Later);
    }
    const int end = AlarmStep(made, 500, Armed::Later);
    int turns = 0, mark = 0;
    size_t line = 0;
    double last = 3, alpha = 1, x = 0;
    while (Alive(brick) && rig.StepNumber() < end + 5) {
        if (rig.StepNumber() == end - 1) {
            mark = enemykit::Mark(rig);
            line = rig.Log().size();
            x = rig.Num(Live(brick), "x");
        }
        Step();
        if (!Alive(brick)) break;
        const int s = rig.StepNumber();
        const double h = rig.Num(Live(brick), "hspeed");
        if (h != last) ++turns;
        last = h;
        if (std::find(faint.begin(), faint.end(), s) != faint.end()) alpha = 0.4;
        if (std::find(full.begin(), full.end(), s) != full.end()) alpha = 1;
        ASSERT_NEAR(rig.Num(Live(brick), "image_alpha"), alpha, 1e-6) << "step " << s - made;
    }
    EXPECT_EQ(rig.StepNumber(), end) << "broke at step 500";
    EXPECT_GT(turns, 10) << "back and forth all its life";
    EXPECT_EQ(Sounds(line), std::vector<std::string>{"snd_break"});
    ExpectShards(mark, x, kFloorY);
}

// Kept in the hands all along, a brick breaks there at step 500 and the hands are empty again.
TEST_F(ThrownBrick, AHeldBrickBreaksInTheHandsAtStep500) {
    Section(enemykit::Flat(24), 4);
    Controls();
    const int made = rig.StepNumber() + 1;   // taken in the block's step
    CInstance* b = TakeBrick(R::obj_redbrick);
    ASSERT_NE(b, nullptr);
    const Ref brick(b);
    Step(AlarmStep(made, 500, Armed::Later) - made - 1);
    ASSERT_TRUE(Alive(brick));
    EXPECT_EQ(rig.Num(b, "held"), 1);
    EXPECT_EQ(rig.Num(player, "holding"), 2);
    const double x = rig.Num(b, "x"), y = rig.Num(b, "y");
    const int mark = enemykit::Mark(rig);
    Step();
    EXPECT_FALSE(Alive(brick));
    EXPECT_EQ(rig.Num(player, "holding"), 0);
    ExpectShards(mark, x, y);
    rig.Release(kControl);
}

// Out of the view the break is silent, but the shards and a bomb brick's blast still come.
TEST_F(ThrownBrick, OutOfViewTheBreakIsSilentButLeavesItsPieces) {
    std::vector<std::string> rows = enemykit::Flat(60);
    for (int r = 9; r <= 11; ++r) rows[r][20] = rows[r][50] = '#';
    Section(rows, 2);
    struct Case {
        const char* name;
        double wall;   // the wall's left edge
        std::vector<std::string> sounds;
    };
    const Case cases[] = {{"in view", 320, {"snd_bump", "snd_break", "snd_explode"}}, {"out of view", 800, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ref brick(Free(R::spr_bombbrick_th, c.wall - 16 - 6, 3));
        const int mark = enemykit::Mark(rig);
        const size_t line = rig.Log().size();
        Step(3);
        EXPECT_FALSE(Alive(brick));
        EXPECT_EQ(Sounds(line), c.sounds);
        ExpectShards(mark, c.wall - 16, kFloorY);
        EXPECT_EQ(MadeSince(mark, "obj_explosion").size(), 1u);
        Clear();
    }
}

// A blue brick through three enemies of one object: 100, 200, 400 points with the rising kick
// notes, and it flies on. A brick in the hands kills the first enemy it touches and breaks.
TEST_F(ThrownBrick, CombosThroughARowAndBreaksOnAKillInTheHands) {
    Section(enemykit::Flat(30), 2);
    for (double x : {160, 200, 240}) Enemy(x, kFloorY);
    const Ref brick(Free(R::spr_bluebrick_th, 100, 3));
    const size_t line = rig.Log().size();
    std::vector<double> gains;
    double score = Score();
    for (int k = 0; k < 60 && gains.size() < 3; ++k) {
        Step();
        if (Score() != score) gains.push_back(Score() - score);
        score = Score();
    }
    EXPECT_EQ(gains, (std::vector<double>{100, 200, 400}));
    EXPECT_EQ(Sounds(line), (std::vector<std::string>{"snd_kick", "snd_kick2", "snd_kick3"}));
    ASSERT_TRUE(Alive(brick));
    EXPECT_EQ(rig.Num(Live(brick), "hitpoint"), 3);
    Clear();

    Controls();
    CInstance* b = TakeBrick(R::obj_bluebrick);
    ASSERT_NE(b, nullptr);
    const Ref held(b);
    Enemy(rig.Num(b, "x"), rig.Num(b, "y"));
    Enemy(rig.Num(b, "x") + 4, rig.Num(b, "y"));
    const int mark = enemykit::Mark(rig);
    Step();
    EXPECT_FALSE(Alive(held));
    EXPECT_EQ(rig.Instances(R::obj_test_enemy).size(), 1u) << "one kill, then the brick is gone";
    EXPECT_EQ(rig.Num(player, "holding"), 0);
    EXPECT_EQ(MadeSince(mark, "obj_shard").size(), 4u);
    rig.Release(kControl);
}

// Let go with its bottom row in a slope, the brick is first lifted until that row is clear (and no
// further), facing either way.
TEST_F(ThrownBrick, AThrowOutOfASlopeLiftsTheBrickClear) {
    Section(enemykit::Flat(24), 2);
    CInstance* slope = rig.Create(R::obj_slope_sr, 160, kFloorY);
    for (double direct : {1.0, -1.0}) {
        for (double sunk : {2.0, 9.0}) {
            SCOPED_TRACE(std::to_string(direct) + " sunk " + std::to_string(sunk));
            CInstance* b = Free(R::spr_bluebrick_th, 160, 0, kFloorY - 16 + sunk);
            rig.Set(player, "direct", direct);
            enemykit::PerformUser(b, b, 2);
            EXPECT_EQ(rig.Num(b, "hspeed"), 3 * direct);
            const auto row = [&](double dy) {
                const double y = rig.Num(b, "bbox_bottom") + dy;
                return kit::Cond(kit::Call(B::collision_rectangle, b, b, rig.Num(b, "bbox_left"), y, rig.Num(b, "bbox_right"), y,
                                           R::obj_slopeparent, 1, 0));
            };
            EXPECT_FALSE(row(0)) << "clear";
            EXPECT_TRUE(row(1)) << "lifted no further than clear";
            EXPECT_LT(rig.Num(b, "y"), kFloorY - 16 + sunk);
            Remove(Ref(b));
        }
    }
    Remove(Ref(slope));
}

}  // namespace

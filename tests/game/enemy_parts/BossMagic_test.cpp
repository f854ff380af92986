// The casting bosses' shots and wobrin's ball, made as their casters make them: the circle's aim and
// copies, the ring's bounces in a walled room and its lifetime, the ball's hops, stomps and end, and
// wobrin's ball following a stand-in for its boss.
#include <cmath>

#include "EnemyKit.h"

namespace ZK_UNITY_ID {

using enemykit::Ref;

class BossMagicTest : public enemykit::SectionTest {
protected:
    // A room walled on every side (columns 0 and 23, row 0 and the floor's row 12) with a one-way
    // cell at (5, 8) and the player standing far right; the view shows all of it.
    void Box(bool oneWay = false) {
        std::vector<std::string> rows = enemykit::Flat(24);
        for (std::string& r : rows) r[0] = r[23] = '#';
        rows[0] = std::string(24, '#');
        if (oneWay) rows[8][5] = '=';
        rows[11][21] = 'P';
        ASSERT_NE(Build(rows), nullptr);
        enemykit::PlaceView(rig, 0, 0);
    }
    // A ring as the lisquet casts it (hspeed written after its Create), here with its vspeed too.
    CInstance* Ring(double x, double y, double h, double v) {
        return enemykit::Spawn(rig, R::obj_magicring, x, y, [&](CInstance* i) {
            rig.Set(i, "hspeed", h);
            rig.Set(i, "vspeed", v);
        });
    }
    // Whether any instance of `object` meets the ring's box.
    bool Meets(CInstance* ring, int object) {
        return kit::Ne(kit::Call(B::collision_rectangle, ring, ring, rig.Num(ring, "bbox_left"), rig.Num(ring, "bbox_top"),
                                 rig.Num(ring, "bbox_right"), rig.Num(ring, "bbox_bottom"), object, 1, 1),
                       kit::kNoone);
    }
};

// Each speed turns back in the step its leading edge would pass into a wall, the floor or the
// ceiling, the other speed kept: the ring comes to touch the obstacle and never enters it.
TEST_F(BossMagicTest, RingBouncesOffWallsFloorAndCeiling) {
    struct Case {
        const char* what;
        double x, y, h, v;
        const char* edge;  // the leading edge
        double touching;   // its value when the ring touches the obstacle
        bool horizontal;
    } const cases[] = {
        {"right wall", 340, 100, 2, 0, "bbox_right", 367, true},
        {"left wall", 30, 100, -2, 0, "bbox_left", 16, true},
        {"floor", 100, 160, 0, 2, "bbox_bottom", 191, false},
        {"ceiling", 100, 30, 0, -2, "bbox_top", 16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Box();
        CInstance* ring = Ring(c.x, c.y, c.h, c.v);
        const char* along = c.horizontal ? "hspeed" : "vspeed";
        const char* across = c.horizontal ? "vspeed" : "hspeed";
        const double speed = c.horizontal ? c.h : c.v, other = c.horizontal ? c.v : c.h;
        double edge = rig.Num(ring, c.edge);
        int step = 0;
        while (rig.Num(ring, along) == speed && step < 40) {
            edge = rig.Num(ring, c.edge);
            rig.Step();
            ++step;
            ASSERT_FALSE(Meets(ring, R::obj_solid)) << "step " << step;
        }
        ASSERT_EQ(rig.Num(ring, along), -speed) << "turned back";
        EXPECT_EQ(rig.Num(ring, across), other);
        EXPECT_EQ(edge, c.touching) << "touching when it turned";
    }
}

// A ring rising passes up through a one-way top; falling back (from the ceiling) it bounces on it.
TEST_F(BossMagicTest, RingPassesUpThroughAOneWayTopAndBouncesDownOnIt) {
    Box(true);
    CInstance* ring = Ring(80, 160, 0, -2);  // under the one-way cell, whose top row is 128
    std::vector<double> turns;               // bbox_top where vspeed flipped
    double v = -2;
    bool above = false;
    for (int step = 0; step < 200 && turns.size() < 2; ++step) {
        rig.Step();
        if (rig.Num(ring, "bbox_bottom") < 128) above = true;
        if (rig.Num(ring, "vspeed") != v) {
            v = rig.Num(ring, "vspeed");
            turns.push_back(rig.Num(ring, "bbox_top"));
        }
    }
    EXPECT_TRUE(above) << "went up through it";
    ASSERT_EQ(turns.size(), 2u);
    EXPECT_LE(turns[0], 18) << "the first turn at the ceiling";
    EXPECT_GE(turns[1] + 15, 124) << "the second on the one-way top";
    EXPECT_LE(turns[1] + 15, 127);
}

// Falling onto a slope both speeds turn back in the same step.
TEST_F(BossMagicTest, RingFallingIntoASlopeTurnsBothWays) {
    Box();
    CInstance* slope = rig.Create(R::obj_slope_r, 192, 160);  // rising to the right, under open air
    ASSERT_NE(slope, nullptr);
    CInstance* ring = Ring(150, 100, 2, 2);
    int step = 0;
    while (rig.Num(ring, "vspeed") > 0 && step < 60) {
        rig.Step();
        ++step;
        ASSERT_FALSE(Meets(ring, R::obj_slopeparent)) << "step " << step;
    }
    EXPECT_EQ(rig.Num(ring, "vspeed"), -2);
    EXPECT_EQ(rig.Num(ring, "hspeed"), -2) << "both at once";
    EXPECT_LT(rig.Num(ring, "bbox_bottom"), 190) << "above the floor: the slope turned it";
}

// It lives 200 steps and leaves a puff of smoke where it ends.
TEST_F(BossMagicTest, RingEndsInSmokeAfterItsLifetime) {
    Box();
    const Ref ring(Ring(100, 100, 2, -2));
    rig.Step(199);
    ASSERT_TRUE(Alive(ring));
    const double x = Live(ring)->x, y = Live(ring)->y;
    const int mark = enemykit::Mark(rig);
    rig.Step();
    EXPECT_FALSE(Alive(ring));
    const std::vector<enemykit::Made> smoke = enemykit::Of(enemykit::Inventory(rig, mark), "obj_smoke");
    ASSERT_EQ(smoke.size(), 1u);
    EXPECT_EQ(rig.Num(smoke[0].instance, "xstart"), x) << "made in the alarm pass, before its move";
    EXPECT_EQ(rig.Num(smoke[0].instance, "ystart"), y);
}

// ---- The circle ----

// Cast between steps (its caster's writes, then its aim), its first copy leaves the cast point 4
// steps later and the second, armed by the first copy's alarm, 3 after that (the runner still ticks
// a higher alarm armed in a lower one's event), each 6 px behind the one before on the same line;
// aimed at the player, or to the right with no player. Each stops on its last frame after one pass.
// (Cast in a caster's Animation End the copies come 3 and 6 steps after: the casters' tests show it.)
TEST_F(BossMagicTest, CircleSendsTwoCopiesAlongItsLine) {
    for (const bool withPlayer : {true, false}) {
        SCOPED_TRACE(withPlayer ? "aimed at the player" : "no player");
        Box();
        if (!withPlayer) Remove(Ref(player));
        const double cx = 120, cy = 60;
        const int mark = enemykit::Mark(rig);
        CInstance* circle = enemykit::Spawn(rig, R::obj_magiccircle, cx, cy);
        enemykit::PerformUser(circle, circle, 0);
        const double aim = withPlayer ? kit::Call(B::point_direction, circle, circle, cx, cy, player->x, player->y).Real() : 0;
        EXPECT_NEAR(rig.Num(circle, "direction"), aim, 1e-4);
        std::vector<int> born;
        for (int step = 1; step <= 30; ++step) {
            const size_t before = enemykit::Of(enemykit::Inventory(rig, mark), "obj_magiccircle").size();
            rig.Step();
            if (enemykit::Of(enemykit::Inventory(rig, mark), "obj_magiccircle").size() > before) born.push_back(step);
        }
        const int firstCopy = enemykit::AlarmStep(0, 4, enemykit::Armed::Later);
        EXPECT_EQ(born, (std::vector<int>{firstCopy, enemykit::AlarmStep(firstCopy, 4, enemykit::Armed::ThisStep)}));
        const std::vector<enemykit::Made> circles = enemykit::Of(enemykit::Inventory(rig, mark), "obj_magiccircle");
        ASSERT_EQ(circles.size(), 3u);
        for (const enemykit::Made& c : circles) {
            EXPECT_EQ(rig.Num(c.instance, "xstart"), cx);
            EXPECT_EQ(rig.Num(c.instance, "ystart"), cy);
            EXPECT_NEAR(rig.Num(c.instance, "direction"), aim, 1e-4) << "on one line";
            EXPECT_NEAR(rig.Num(c.instance, "speed"), 2, 1e-6);
            EXPECT_EQ(rig.Num(c.instance, "image_speed"), 0) << "stopped after one pass";
            EXPECT_EQ(rig.Num(c.instance, "image_index"), 2);
            if (!withPlayer) {
                EXPECT_EQ(c.y, cy);
                EXPECT_GT(c.x, cx);
            }
        }
        for (int i = 0; i < 2; ++i) {
            EXPECT_NEAR(std::hypot(circles[i].x - circles[i + 1].x, circles[i].y - circles[i + 1].y), 6, 1e-3)
                << "6 px apart";
        }
    }
}

// ---- The ball ----

// Seeded: its hop speed is the generator's random_range(-7, -4), drawn once; it hops again in the
// very step it lands, always as high, and turns back at walls. Two balls cast in a row hop to
// different heights.
TEST_F(BossMagicTest, BallHopsAtItsOwnHeightAndTurnsAtWalls) {
    Box();
    rig.Seed(9);
    const double first = kit::Call(B::random_range, player, player, -7, -4).Real();
    rig.Seed(9);
    auto cast = [&](double x) {
        return enemykit::Spawn(rig, R::obj_magicball, x, 160, [&](CInstance* i) { rig.Set(i, "hspeed", 2); });
    };
    CInstance* ball = cast(200);
    CInstance* second = cast(60);
    const double hop = rig.Num(ball, "hopamount");
    EXPECT_EQ(hop, first);
    EXPECT_FLOAT_EQ(rig.Num(ball, "vspeed"), hop) << "kept in single precision";
    EXPECT_NE(rig.Num(second, "hopamount"), hop) << "drawn afresh";
    EXPECT_EQ(rig.Num(ball, "hardness"), 99);
    EXPECT_EQ(rig.Num(ball, "stomp"), 5);
    std::vector<double> tops;  // the highest box top of each hop
    double top = 1e9;
    int landings = 0, turns = 0;
    double h = 2;
    for (int step = 0; step < 300; ++step) {
        rig.Set(player, "invincible", 1);
        rig.Step();
        top = std::min(top, rig.Num(ball, "bbox_top"));
        if (rig.Num(ball, "gravity") == 0) {
            ++landings;
            EXPECT_FLOAT_EQ(rig.Num(ball, "vspeed"), hop) << "hops again in its landing step";
            tops.push_back(top);
            top = 1e9;
        }
        if (rig.Num(ball, "hspeed") != h) {
            h = rig.Num(ball, "hspeed");
            ++turns;
        }
        ASSERT_GT(rig.Num(ball, "bbox_right"), 16) << "kept inside the walls";
        ASSERT_LT(rig.Num(ball, "bbox_left"), 367);
    }
    EXPECT_GE(landings, 3);
    EXPECT_GE(turns, 2) << "back and forth between the walls";
    ASSERT_GE(tops.size(), 3u);
    for (size_t i = 2; i < tops.size(); ++i) EXPECT_NEAR(tops[i], tops[1], 1) << "as high each time";
}

// A plain stomp only plays the stomp (the player bounces); a fireball leaves it; after 750 steps
// it ends in a puff of smoke.
TEST_F(BossMagicTest, BallShrugsOffStompsAndFireballsAndEndsInSmoke) {
    Box();
    const Ref ball(enemykit::Spawn(rig, R::obj_magicball, 200, 176, [&](CInstance* i) { rig.Set(i, "hspeed", -2); }));
    CInstance* b = Live(ball);
    const double hop = rig.Num(b, "hopamount");
    rig.Set(player, "x", b->x);
    rig.Set(player, "y", rig.Num(b, "bbox_top") - 30);
    rig.Set(player, "vspeed", 2);
    rig.Set(player, "stompstyle", 0);
    const size_t log = rig.Log().size();
    int mark = enemykit::Mark(rig);
    enemykit::PerformCollision(b, player);
    EXPECT_EQ(rig.PlayedSince(log), std::vector<std::string>{"snd_stomp"});
    EXPECT_TRUE(Alive(ball));
    EXPECT_EQ(rig.Num(b, "hopamount"), hop);
    EXPECT_EQ(rig.Num(b, "hspeed"), -2);
    for (const char* left : {"obj_enemy_stomped", "obj_enemy_dead", "obj_score"})
        EXPECT_TRUE(enemykit::Of(enemykit::Inventory(rig, mark), left).empty()) << left;

    CInstance* fireball = rig.Create(R::obj_fireball, b->x, b->y + 4);
    ASSERT_NE(fireball, nullptr);
    enemykit::PerformCollision(fireball, b);
    EXPECT_TRUE(Alive(ball)) << "too hard for a fireball";

    for (int step = 1; step < 750; ++step) {
        rig.Set(player, "invincible", 1);
        rig.Step();
    }
    ASSERT_TRUE(Alive(ball));
    const double x = b->x, y = b->y;
    mark = enemykit::Mark(rig);
    rig.Step();
    EXPECT_FALSE(Alive(ball));
    const std::vector<enemykit::Made> smoke = enemykit::Of(enemykit::Inventory(rig, mark), "obj_smoke");
    ASSERT_EQ(smoke.size(), 1u);
    EXPECT_EQ(rig.Num(smoke[0].instance, "xstart"), x);
    EXPECT_EQ(rig.Num(smoke[0].instance, "ystart"), y);
}

// ---- Wobrin's ball ----

// Under a stand-in for its boss (x, direct, ready and hspeed written): 8 px left of the boss and 6
// more behind it while the boss is awake, rolling at a sixth of its speed, its one-way top on its
// own x and whole row. With the boss gone it keeps its last place and roll; destroyed, its top goes.
TEST_F(BossMagicTest, WobrinBallFollowsItsBossCarryingItsTop) {
    struct Case {
        double ready, direct;
    } const cases[] = {{0, 1}, {0, -1}, {1, 1}, {1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ready) + " " + std::to_string(c.direct));
        Box();
        // A stand-in that only holds what the ball reads: the castle backdrop has no events at all.
        CInstance* boss = rig.Create(R::obj_incastle, 200, 100);
        rig.Set(boss, "direct", c.direct);
        rig.Set(boss, "ready", c.ready);
        rig.Set(boss, "hspeed", 1.5 * c.direct);
        const Ref bossRef(boss);
        const Ref ball(enemykit::Spawn(rig, R::obj_wobrinball, 192, 114.5,
                                       [&](CInstance* i) { rig.Set(i, "follow", boss->id); }));
        CInstance* b = Live(ball);
        const Ref top(R::obj_solidtop, static_cast<int>(rig.Num(b, "mytop")));
        ASSERT_TRUE(Alive(top));
        for (int step = 0; step < 12; ++step) {
            rig.Step();
            ASSERT_EQ(b->x, boss->x - 8 - (c.ready == 0 ? 6 * c.direct : 0));
            ASSERT_NEAR(rig.Num(b, "image_speed"), 1.5 * c.direct / 6, 1e-6);
            ASSERT_EQ(Live(top)->x, b->x);
            ASSERT_EQ(Live(top)->y, std::round(b->y));
        }
        const double x = b->x, roll = rig.Num(b, "image_speed");
        Remove(bossRef);
        rig.Step(5);
        EXPECT_EQ(b->x, x) << "keeps its last place";
        EXPECT_EQ(rig.Num(b, "image_speed"), roll);
        ASSERT_TRUE(Alive(top));
        EXPECT_EQ(Live(top)->x, x);
        EXPECT_EQ(Live(top)->y, std::round(b->y));
        Remove(ball);
        EXPECT_FALSE(Alive(top));
    }
}

}  // namespace

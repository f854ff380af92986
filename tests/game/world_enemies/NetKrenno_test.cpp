// The net crawlers on nets built from the level's net tiles: the start way by the grid and the
// markers; the climber's and the spark's cycle off the edge, through the net and back (the crawl
// back before the edge test resumes is 9 runner steps, 6.75 px); the punch through the net; the
// stomp; the red kind's turn one pixel before the edge; the hyper kind's chase.
#include "Castle.h"

#include <algorithm>
#include <cmath>

namespace ZK_UNITY_ID {

using castletest::CastleTest;
using enemykit::AlarmStep;
using enemykit::Armed;
using enemykit::Ref;

constexpr int kAction = 'Z';

// What a crawler shows after a step.
struct Row {
    int step;
    double y, hspeed, vspeed, depth, sprite, frame, hardness, stomp, turnaround, top, bottom;
};
Row Read(gamerig::GameRig& rig, CInstance* c) {
    return {rig.StepNumber(),          c->y,
            rig.Num(c, "hspeed"),      rig.Num(c, "vspeed"),
            rig.Num(c, "depth"),       rig.Num(c, "sprite_index"),
            rig.Num(c, "image_index"), rig.Num(c, "hardness"),
            rig.Num(c, "stomp"),       rig.Num(c, "turnaround"),
            rig.Num(c, "bbox_top"),    rig.Num(c, "bbox_bottom")};
}

// Four crawlers without markers on cells (2, 4), (2, 5), (3, 4), (3, 5) start down, right, up and
// left: exactly one speed component, 0.75 with its sign. A LEFT marker on a cell that would go down
// sends it left.
TEST_F(CastleTest, CrawlersStartByTheGridOrTheirMarker) {
    std::vector<std::string> rows = enemykit::Flat();
    castletest::Fill(rows, 1, 3, 5, 4, 'N');
    castletest::Fill(rows, 2, 4, 2, 2, '1');
    rows[4][4] = '6';
    rows[11][20] = 'P';
    ASSERT_NE(Build(rows), nullptr);
    struct Case {
        double x, y, ready, hspeed, vspeed;
    } const cases[] = {{32, 64, 0, 0, 0.75}, {32, 80, 1, 0.75, 0}, {48, 64, 2, 0, -0.75}, {48, 80, 3, -0.75, 0}, {64, 64, 3, -0.75, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        CInstance* k = At(R::obj_netkrenno, c.x, c.y);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(rig.Num(k, "ready"), c.ready);
        EXPECT_EQ(rig.Num(k, "hspeed"), c.hspeed);
        EXPECT_EQ(rig.Num(k, "vspeed"), c.vspeed);
    }
}

// Two markers on one cell: the first of up, down, right, left wins; Create alone sets no speed.
TEST_F(CastleTest, TwoMarkersOnACellTakeTheFirstOfUpDownRightLeft) {
    ASSERT_NE(Build(enemykit::Flat()), nullptr);
    struct Case {
        int a, b;
        double ready;
    } const cases[] = {{R::obj_left, R::obj_down, 0}, {R::obj_right, R::obj_up, 2}, {R::obj_left, R::obj_right, 1}, {R::obj_down, R::obj_up, 2}};
    double x = 272;  // odd columns and rows: left by the grid
    for (const Case& c : cases) {
        SCOPED_TRACE(x);
        CInstance* k = enemykit::Spawn(rig, R::obj_netkrenno, x, 48);
        EXPECT_EQ(rig.Num(k, "ready"), 3);
        EXPECT_EQ(rig.Num(k, "speed"), 0) << "no speed before room start";
        rig.Create(c.a, x, 48);
        rig.Create(c.b, x, 48);
        enemykit::Perform(k, k, 7, 4);
        EXPECT_EQ(rig.Num(k, "ready"), c.ready);
        EXPECT_EQ(rig.Num(k, "speed"), 0.75);
        x += 32;
    }
}

// A climber and a net spark on 3 × 3 nets, both starting down: each crawls until its whole box is
// off the net, stops 10 steps (the climber showing its turn, frame 0 going down and 1 going up),
// comes back on the other side, crawls back 9 steps (6.75 px) before the edge test resumes, and
// turns at the top; the second turn brings it back to the front. It never leaves the net by more
// than its box over 600 steps. A climber placed off any net shuttles on the spot changing sides.
TEST_F(CastleTest, ClimberAndSparkCycleThroughTheNet) {
    std::vector<std::string> rows = enemykit::Flat();
    castletest::Fill(rows, 4, 2, 3, 3, 'N');
    castletest::Fill(rows, 12, 2, 3, 3, 'N');
    rows[2][4] = '1';
    rows[2][12] = '4';
    rows[8][18] = '5';
    rows[11][21] = 'P';
    ASSERT_NE(Build(rows), nullptr);
    CInstance* climber = At(R::obj_netkrenno, 64, 32);
    CInstance* spark = At(R::obj_netspark, 192, 32);
    CInstance* lost = At(R::obj_netkrenno, 288, 128);
    ASSERT_TRUE(climber && spark && lost);
    EXPECT_EQ(rig.Num(spark, "hardness"), 1);
    EXPECT_EQ(rig.Num(spark, "stomp"), 2);
    const double netTop = 32, netBottom = 79;

    enemykit::Trace trace{{climber, spark, lost}, {"y", "vspeed", "depth", "turnaround", "bbox_top"}};
    std::vector<Row> c, s;
    std::vector<double> lostDepth, lostX, lostY;
    for (int k = 0; k < 600; ++k) {
        trace.Step(rig);
        c.push_back(Read(rig, climber));
        s.push_back(Read(rig, spark));
        lostDepth.push_back(rig.Num(lost, "depth"));
        lostX.push_back(lost->x);
        lostY.push_back(lost->y);
    }
    for (const std::vector<Row>* run : {&c, &s}) {
        const bool isSpark = run == &s;
        SCOPED_TRACE(isSpark ? "spark" : "climber");
        const std::vector<Row>& r = *run;
        for (const Row& row : r) {
            ASSERT_LE(row.top, netBottom + 1) << row.step << trace.Table();
            ASSERT_GE(row.bottom, netTop - 1) << row.step << trace.Table();
        }
        // The first stop: the box left the net in the step before.
        size_t stop = 0;
        while (stop < r.size() && r[stop].vspeed != 0) ++stop;
        ASSERT_LT(stop, r.size() - 30) << trace.Table();
        ASSERT_GE(stop, 2u);
        EXPECT_GT(r[stop - 1].top, netBottom) << "off the net before it stops" << trace.Table();
        EXPECT_LE(r[stop - 2].top, netBottom) << trace.Table();
        const int s0 = r[stop].step;
        const int side = AlarmStep(s0, 10, Armed::Later), resume = AlarmStep(side, 10, Armed::ThisStep);
        ASSERT_EQ(side - s0, 10);
        ASSERT_EQ(resume - side, 9);
        for (size_t k = stop; r[k].step < side; ++k) {
            ASSERT_EQ(r[k].vspeed, 0) << r[k].step << trace.Table();
            ASSERT_EQ(r[k].depth, 0);
            ASSERT_EQ(r[k].y, r[stop].y);
            if (!isSpark) {
                ASSERT_EQ(r[k].sprite, R::spr_netkrennoturn);
                ASSERT_EQ(r[k].frame, 0) << "going down";
            }
        }
        const size_t turned = stop + (side - s0);
        const Row& back = r[turned];
        EXPECT_EQ(back.depth, 10);
        EXPECT_EQ(back.hardness, 100);
        EXPECT_EQ(back.stomp, -1);
        EXPECT_EQ(back.vspeed, -0.75);
        EXPECT_EQ(back.sprite, isSpark ? R::spr_spark : R::spr_netkrenno2);
        const size_t resumed = stop + (resume - s0);
        EXPECT_EQ(r[resumed - 1].turnaround, 1);
        EXPECT_EQ(r[resumed].turnaround, 0) << trace.Table();
        EXPECT_EQ(r[resumed - 1].y, static_cast<float>(r[stop].y - 6.75)) << "9 steps back" << trace.Table();
        // The turn at the top, then the front side again.
        size_t stop2 = resumed;
        while (stop2 < r.size() && r[stop2].vspeed != 0) ++stop2;
        ASSERT_LT(stop2 + 10, r.size()) << trace.Table();
        EXPECT_LT(r[stop2 - 1].bottom, netTop) << trace.Table();
        if (!isSpark) {
            EXPECT_EQ(r[stop2].frame, 1) << "going up";
        }
        const Row& front = r[stop2 + 10];
        EXPECT_EQ(front.depth, 0);
        EXPECT_EQ(front.vspeed, 0.75);
        EXPECT_EQ(front.hardness, isSpark ? 1 : 0);
        EXPECT_EQ(front.stomp, isSpark ? 1 : 0);
        EXPECT_EQ(front.sprite, isSpark ? R::spr_spark : R::spr_netkrenno);
    }
    // Off any net: a turn every 19 steps on the spot, the side changing each time.
    int changes = 0;
    for (size_t k = 1; k < lostDepth.size(); ++k) {
        changes += lostDepth[k] != lostDepth[k - 1];
        ASSERT_EQ(lostX[k], 288) << trace.Table();
        ASSERT_LE(std::fabs(lostY[k] - 128), 7.5) << trace.Table();
    }
    EXPECT_GE(changes, 30) << trace.Table();
}

// The player climbing the net and punching (the real action key) over a climber behind the net:
// the combo step (a score popup), then the falling shell at (round(x), round(y + 16)). The same punch
// over one in front does nothing, nor does touching one behind without punching.
class NetPunchTest : public CastleTest {
protected:
    NetPunchTest() { stillPlayer = false; }
};

TEST_F(NetPunchTest, OnlyThePunchReachesAClimberBehindTheNet) {
    std::vector<std::string> rows = enemykit::Flat();
    castletest::Fill(rows, 2, 2, 18, 8, 'N');
    rows[11][22] = 'P';
    CInstance* ctrl = Build(rows);
    ASSERT_NE(ctrl, nullptr);
    rig.LiftStartBarrier(ctrl);
    rig.LogCalls({"instance_create"});
    rig.Step(5);
    struct Case {
        const char* what;
        bool behind, punch, killed;
    } const cases[] = {{"behind, touched", true, false, false}, {"in front, punched", false, true, false}, {"behind, punched", true, true, true}};
    double x = 64.5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInstance* k = enemykit::Spawn(rig, R::obj_netkrenno, x, 80.25, [&](CInstance* i) {
            if (!c.behind) return;
            rig.Set(i, "depth", 10);
            rig.Set(i, "sprite_index", R::spr_netkrenno2);
            rig.Set(i, "hardness", 100);
            rig.Set(i, "stomp", -1);
        });
        const Ref ref(k);
        for (const char* v : {"hspeed", "vspeed", "gravity", "hitpoint", "netsmack"}) rig.Set(player, v, 0);
        rig.Set(player, "state", 3);
        rig.Set(player, "x", x + 8);
        rig.Set(player, "y", 72);
        rig.Set(player, "invincible", c.behind ? 0 : -1);  // in front, the contact would hurt it
        rig.Step();
        ASSERT_EQ(rig.Num(player, "state"), 3) << "on the net";
        ASSERT_LE(rig.Num(player, "bbox_left"), rig.Num(k, "bbox_right"));
        ASSERT_GE(rig.Num(player, "bbox_right"), rig.Num(k, "bbox_left"));
        const double kx = k->x, ky = k->y;
        const int mark = enemykit::Mark(rig);
        const size_t from = rig.Log().size();
        if (c.punch) rig.Press(kAction);
        rig.Step();
        rig.Release(kAction);
        EXPECT_EQ(rig.Num(player, "netsmack"), c.punch ? 1 : 0);
        rig.Step(2);
        EXPECT_EQ(Alive(ref), !c.killed);
        const auto made = enemykit::Inventory(rig, mark);
        const auto bodies = enemykit::Of(made, "obj_enemy_dead");
        EXPECT_EQ(enemykit::Of(made, "obj_score").size(), c.killed ? 1u : 0u);
        EXPECT_EQ(rig.Num(player, "hitpoint"), c.killed ? 1 : 0) << "the player's chain";
        ASSERT_EQ(bodies.size(), c.killed ? 1u : 0u);
        if (c.killed) {
            EXPECT_EQ(bodies[0].sprite, R::spr_shell);
            // Where it was made: the body has moved since.
            const std::vector<double> at = {std::nearbyint(kx), std::nearbyint(ky + 16), R::obj_enemy_dead};
            const auto made = Calls(from, "instance_create");
            EXPECT_NE(std::find(made.begin(), made.end(), at), made.end()) << testing::PrintToString(made);
        }
        Remove(ref);
        x += 64;
    }
}

// A stomp on a front-side crawler of each kind leaves the stomped body wearing its shell at
// (round(x), round(y + 16)); the net spark keeps its own sprite.
TEST_F(CastleTest, AStompLeavesTheKindsShell) {
    ASSERT_NE(Build(worldtest::Floor({{20, 'P'}})), nullptr);
    struct Case {
        int object, sprite;
    } const cases[] = {{R::obj_netkrenno, R::spr_shell}, {R::obj_netkrenno_red, R::spr_shell_red}, {R::obj_netkrenno_hyper, R::spr_shell_hyper}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        CInstance* k = enemykit::Spawn(rig, c.object, 100.5, 150.5);
        rig.Set(player, "x", 108);
        rig.Set(player, "y", 120);
        rig.Set(player, "vspeed", 2);
        rig.Set(player, "stompstyle", 0);
        const int mark = enemykit::Mark(rig);
        const Ref ref(k);
        enemykit::PerformCollision(k, player);
        EXPECT_FALSE(Alive(ref));
        const auto bodies = enemykit::Of(enemykit::Inventory(rig, mark), "obj_enemy_stomped");
        ASSERT_EQ(bodies.size(), 1u);
        EXPECT_EQ(bodies[0].x, 100);
        EXPECT_EQ(bodies[0].y, 166);
        EXPECT_EQ(bodies[0].sprite, c.sprite);
    }
}

// The red kind on a 3 × 3 net reverses while its box is still wholly on the net (the probe 1 px
// outside it finds the edge) and never leaves it.
TEST_F(CastleTest, RedKindTurnsBeforeTheEdge) {
    std::vector<std::string> rows = enemykit::Flat();
    castletest::Fill(rows, 4, 2, 3, 3, 'N');
    castletest::Fill(rows, 10, 2, 3, 3, 'N');
    rows[2][4] = '2';   // down
    rows[3][10] = '2';  // right
    rows[11][20] = 'P';
    ASSERT_NE(Build(rows), nullptr);
    CInstance* down = At(R::obj_netkrenno_red, 64, 32);
    CInstance* right = At(R::obj_netkrenno_red, 160, 48);
    ASSERT_TRUE(down && right);
    enemykit::Trace trace{{down, right}, {"x", "y", "hspeed", "vspeed", "bbox_left", "bbox_right", "bbox_top", "bbox_bottom"}};
    int turnsDown = 0, turnsRight = 0;
    double v = 0.75, h = 0.75;
    for (int k = 0; k < 600; ++k) {
        trace.Step(rig);
        ASSERT_GE(rig.Num(down, "bbox_top"), 32) << trace.Table();
        ASSERT_LE(rig.Num(down, "bbox_bottom"), 79) << trace.Table();
        ASSERT_GE(rig.Num(right, "bbox_left"), 160) << trace.Table();
        ASSERT_LE(rig.Num(right, "bbox_right"), 207) << trace.Table();
        ASSERT_EQ(rig.Num(down, "hspeed"), 0);
        ASSERT_EQ(rig.Num(right, "vspeed"), 0);
        turnsDown += rig.Num(down, "vspeed") != v;
        turnsRight += rig.Num(right, "hspeed") != h;
        v = rig.Num(down, "vspeed");
        h = rig.Num(right, "hspeed");
        ASSERT_EQ(std::fabs(v), 0.75);
        ASSERT_EQ(std::fabs(h), 0.75);
    }
    // 32 px a leg at 0.75 px a step.
    EXPECT_GE(turnsDown, 13) << trace.Table();
    EXPECT_GE(turnsRight, 13) << trace.Table();
}

// The hyper kind with the player beyond the net's right edge presses against it: a bounce sends it
// off at -1.5 (the same step's steer makes it -1.45), it slows by 0.05 a step and comes back; its
// legs move at a quarter of its speed. With no player it stays at rest.
TEST_F(CastleTest, HyperKindChasesAndBouncesOffTheEdge) {
    std::vector<std::string> rows = enemykit::Flat();
    castletest::Fill(rows, 4, 6, 5, 6, 'N');
    rows[8][5] = '3';
    rows[11][20] = 'P';
    ASSERT_NE(Build(rows), nullptr);
    CInstance* hyper = One(R::obj_netkrenno_hyper);
    ASSERT_NE(hyper, nullptr);
    EXPECT_EQ(rig.Num(hyper, "speed"), 0) << "no start way";
    enemykit::Trace trace{{hyper}, {"x", "y", "hspeed", "vspeed", "image_speed"}};
    double h = 0;
    int bounces = 0, returns = 0;
    for (int k = 0; k < 400; ++k) {
        trace.Step(rig);
        const double now = rig.Num(hyper, "hspeed");
        ASSERT_LE(std::fabs(now), 1.5) << trace.Table();
        ASSERT_LE(std::fabs(rig.Num(hyper, "vspeed")), 1.5) << trace.Table();
        ASSERT_NEAR(rig.Num(hyper, "image_speed"), rig.Num(hyper, "speed") / 4, 1e-6) << trace.Table();
        ASSERT_LE(rig.Num(hyper, "bbox_right"), 143 + 2) << "it never gets off the net" << trace.Table();
        if (h > 0 && now < 0) {
            ++bounces;
            EXPECT_NEAR(now, -1.45, 1e-6) << trace.Table();
        }
        if (h < 0 && now > 0) ++returns;
        if (h < 0 && now < 0) {
            ASSERT_NEAR(now - h, 0.05, 1e-6) << "slowing toward the player" << trace.Table();
        }
        h = now;
    }
    EXPECT_GE(bounces, 3) << trace.Table();
    EXPECT_GE(returns, 3) << trace.Table();

    NoPlayer();
    CInstance* still = enemykit::Spawn(rig, R::obj_netkrenno_hyper, 96, 128);
    rig.Step(60);
    EXPECT_EQ(still->x, 96);
    EXPECT_EQ(still->y, 128);
    EXPECT_EQ(rig.Num(still, "speed"), 0);
}

}  // namespace

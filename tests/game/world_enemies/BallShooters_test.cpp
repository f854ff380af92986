// The ball shooters over 600 steps: the walkers' stop, shot and walk on by the runner's alarm
// counts (each alarm armed by a lower-numbered one counts down in the same step, so the cycle is
// 178 steps), the way they shoot with the player behind them, the grey kind's shots, and balls that
// outlive their shooter.
#include "WorldEnemies.h"

#include <cmath>

namespace ZK_UNITY_ID {

using enemykit::AlarmStep;
using enemykit::Armed;
using worldtest::Floor;
using BallShooterTest = worldtest::WorldTest;

struct Shot {
    int step;
    double x, y, hspeed;
};

// Runs `steps` steps, noting every ball made in each of them, with the step counted from `base`
// and where it is at the end of that step (it has moved once).
std::vector<Shot> ShotsOver(gamerig::GameRig& rig, int steps, enemykit::Trace* trace, int base) {
    std::vector<Shot> shots;
    for (int k = 0; k < steps; ++k) {
        const int mark = enemykit::Mark(rig);
        trace->Step(rig);
        for (const enemykit::Made& m : enemykit::Of(enemykit::Inventory(rig, mark), "obj_puffnikball"))
            shots.push_back({rig.StepNumber() - base, m.x, m.y, m.hspeed});
    }
    return shots;
}

// The walker's cycle as the runner counts it: stop at 150 (Create's alarm 1), the ball when the
// stop's alarm 2 runs out, walking on when the shot's alarm 0 does, the next stop from there.
struct Cycle {
    int stop, shot, walk;
};
std::vector<Cycle> Cycles(int until) {
    std::vector<Cycle> out;
    int stop = AlarmStep(0, 150, Armed::Later);
    while (stop <= until) {
        const int shot = AlarmStep(stop, 15, Armed::ThisStep);
        const int walk = AlarmStep(shot, 15, Armed::Later);
        out.push_back({stop, shot, walk});
        stop = AlarmStep(walk, 150, Armed::ThisStep);
    }
    return out;
}

// A wall between the shooter and the player turns it away from the player before its first stop:
// it stands, shoots away from the player from 10 px below its top, and walks on that way. The
// frame stays as it was while it stands.
TEST_F(BallShooterTest, WalkersStopShootTheWayTheyWalkAndWalkOn) {
    const std::vector<Cycle> cycles = Cycles(600);
    ASSERT_EQ(cycles.size(), 3u);
    EXPECT_EQ(cycles[0].stop, 150);
    EXPECT_EQ(cycles[0].shot, 164);
    EXPECT_EQ(cycles[0].walk, 179);
    EXPECT_EQ(cycles[1].stop, 328);
    for (char kind : {'n', 'N'}) {
        SCOPED_TRACE(kind);
        std::vector<std::string> map = Floor({{12, kind}, {2, 'P'}}, 64);
        map[10][9] = map[11][9] = '#';
        ASSERT_NE(Build(map), nullptr);
        CInstance* e = One(kind == 'n' ? R::obj_puffnik : R::obj_puffnik_b);
        ASSERT_NE(e, nullptr);
        enemykit::PlaceView(rig, 0, 0);
        rig.Set(nullptr, "view_wview", 16 * 64, 0);  // none of it sleeps
        enemykit::Trace trace{{e}, {"x", "y", "hspeed", "direct", "image_speed", "image_index"}};
        const int base = rig.StepNumber();

        std::vector<Shot> shots;
        double frozen = -1;
        int step = 0;
        for (const Cycle& c : cycles) {
            // Walking up to the stop.
            shots = ShotsOver(rig, c.stop - 1 - step, &trace, base);
            EXPECT_TRUE(shots.empty()) << trace.Table();
            ASSERT_NE(rig.Num(e, "hspeed"), 0) << trace.Table();
            const double way = rig.Num(e, "direct");
            EXPECT_EQ(way, 1) << "turned by the wall, away from the player" << trace.Table();
            ShotsOver(rig, 1, &trace, base);
            EXPECT_EQ(rig.Num(e, "hspeed"), 0) << c.stop << trace.Table();
            EXPECT_EQ(rig.Num(e, "image_speed"), 0) << trace.Table();
            frozen = rig.Num(e, "image_index");
            // Standing: one ball, then walking on the same way.
            shots = ShotsOver(rig, c.walk - 1 - c.stop, &trace, base);
            ASSERT_EQ(shots.size(), 1u) << trace.Table();
            EXPECT_EQ(shots[0].step, c.shot);
            EXPECT_EQ(shots[0].x, e->x + 1.5f * static_cast<float>(way));
            EXPECT_EQ(shots[0].y, e->y + 10);
            EXPECT_EQ(shots[0].hspeed, 1.5 * way);
            EXPECT_EQ(rig.Num(e, "hspeed"), 0) << trace.Table();
            EXPECT_EQ(rig.Num(e, "image_index"), frozen) << trace.Table();
            ShotsOver(rig, 1, &trace, base);
            EXPECT_EQ(rig.Num(e, "hspeed"), 0.5 * way) << c.walk << trace.Table();
            EXPECT_EQ(rig.Num(e, "image_speed"), 0.15f) << trace.Table();
            step = c.walk;
        }
    }
}

// The grey kind shoots at 150 and every 180 steps after (its alarm re-arms itself), facing the
// player. At 150 its hop comes first in the same step, so that ball starts 1 px higher than the
// one at 330, shot standing.
TEST_F(BallShooterTest, GreyShooterShootsEvery180StepsTowardThePlayer) {
    // The player on shelves out of the balls' way: right of it first, then left.
    std::vector<std::string> map = Floor({{8, 'G'}, {13, 'P'}});
    for (int c : {1, 2, 3, 4, 12, 13, 14, 15}) map[8][static_cast<size_t>(c)] = '#';
    std::swap(map[11][13], map[7][13]);
    ASSERT_NE(Build(map), nullptr);
    ASSERT_NE(player, nullptr);
    CInstance* e = One(R::obj_puffnik_g);
    ASSERT_NE(e, nullptr);
    const double ground = e->y;
    enemykit::Trace trace{{e, player}, {"x", "y", "vspeed", "direct", "image_index"}};
    const int base = rig.StepNumber();
    std::vector<Shot> shots = ShotsOver(rig, 200, &trace, base);
    rig.Set(player, "x", 3 * 16 + 8);
    const std::vector<Shot> later = ShotsOver(rig, 320, &trace, base);
    shots.insert(shots.end(), later.begin(), later.end());
    ASSERT_EQ(shots.size(), 3u) << trace.Table();
    const int at[] = {150, 330, 510};
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(at[k]);
        EXPECT_EQ(shots[k].step, at[k]);
        EXPECT_EQ(shots[k].hspeed, k == 0 ? 1.5 : -1.5);
        EXPECT_EQ(shots[k].x, e->x + static_cast<float>(shots[k].hspeed));
    }
    EXPECT_EQ(shots[0].y, ground - 1 + 10) << "lifted by the hop of the same step";
    EXPECT_EQ(shots[1].y, ground + 10);
}

// A shooter pulled up leaves its balls flying at their speed.
TEST_F(BallShooterTest, BallsOutliveTheirShooter) {
    ASSERT_NE(Build(Floor({{2, 'P'}})), nullptr);
    ASSERT_NE(player, nullptr);
    const int kinds[] = {R::obj_puffnik, R::obj_puffnik_b, R::obj_puffnik_g};
    const int alarms[] = {2, 2, 1};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(kinds[k]);
        CInstance* e = enemykit::Spawn(rig, kinds[k], 200, 176);
        rig.Set(e, "direct", 1);
        rig.Set(e, "alarm", 1, alarms[k]);
        const int mark = enemykit::Mark(rig);
        rig.Step();
        const auto balls = enemykit::Of(enemykit::Inventory(rig, mark), "obj_puffnikball");
        ASSERT_EQ(balls.size(), 1u);
        const enemykit::Ref ball(balls[0].instance);
        const float x = balls[0].instance->x;
        enemykit::PerformUser(e, player, 7);
        EXPECT_TRUE(rig.Instances(kinds[k]).empty()) << "pulled up";
        rig.Step(4);
        ASSERT_TRUE(Alive(ball));
        EXPECT_EQ(Live(ball)->x, x + 4 * 1.5f);
        Remove(ball);
        for (CInstance* v : rig.Instances(R::obj_vegenemy)) kit::Call(B::instance_destroy, v, v);
        rig.Set(player, "holding", 0);
    }
}

}  // namespace

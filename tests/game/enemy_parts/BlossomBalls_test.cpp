// The blossoms' balls, thrown as the blossoms throw them: four at (x + 12, y) with the directions 135,
// 45, 120 and 60 written in this order. Their flight against the single-precision replay, with the
// view kept on the watched ball; the end above the view; the hurt on every step of contact.
#include <cmath>
#include <vector>

#include "EnemyKit.h"

namespace ZK_UNITY_ID {

using enemykit::Ref;

struct Kind {
    int object;
    double speed, gravity, slowDown, band;
};
const Kind kSlow{R::obj_lavablossomball, 1.5, 0.03375, 0.003125, 0.000015625};
const Kind kFast{R::obj_blossomball, 3, 0.0675, 0.05, 0.00025};
constexpr double kFan[] = {135, 45, 120, 60};

// A ball's flight in single precision: its step's sideways slow-down, then the engine's motion.
struct BallReplay {
    gamerig::Float32Motion m;
    const Kind& k;
    BallReplay(const Kind& kind, double x, double y, double direction) : k(kind) {
        m.x = static_cast<float>(x);
        m.y = static_cast<float>(y);
        m.SetSpeed(k.speed);
        m.gravity = static_cast<float>(k.gravity);
        m.SetDirection(direction);
    }
    void Step() {
        const double h = m.hspeed;
        if (kit::Gt(h, -k.band) && kit::Lt(h, k.band)) m.SetH(0);
        else if (kit::Gt(h, 0)) m.SetH(h - k.slowDown);
        else if (kit::Lt(h, 0)) m.SetH(h + k.slowDown);
        m.Step();
    }
};

class BlossomBallsTest : public enemykit::SectionTest {
protected:
    void Section() {
        std::vector<std::string> rows = enemykit::Flat(40);
        rows[11][2] = 'P';
        ASSERT_NE(Build(rows), nullptr);
        enemykit::PlaceView(rig, 100, 0);
    }
    // A throw from a blossom at (x, y): the four balls.
    std::vector<CInstance*> Throw(const Kind& k, double x, double y) {
        std::vector<CInstance*> balls;
        for (const double d : kFan)
            balls.push_back(enemykit::Spawn(rig, k.object, x + 12, y, [&](CInstance* i) { rig.Set(i, "direction", d); }));
        return balls;
    }
};

// The sideways speed step by step as the replay has it: the 60° balls stop dead (slow after about
// 240 steps, fast after about 30) and fall straight from then on; the fast 45° ball never stops but
// swings round 0, changing sign every step, without entering its band.
TEST_F(BlossomBallsTest, SidewaysSpeedRunsDownAsTheReplay) {
    struct Row {
        const char* what;
        const Kind& kind;
        int ball;           // in the throw
        int steps;
        int stopFrom, stopTo;  // the first step at 0 lies here; 0: never
    } const rows[] = {
        {"slow 60", kSlow, 3, 300, 230, 250},
        {"fast 60", kFast, 3, 80, 25, 35},
        {"fast 45", kFast, 1, 150, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Section();
        CInstance* ball = Throw(r.kind, 240, 120)[r.ball];
        const Ref ref(ball);
        BallReplay replay(r.kind, 252, 120, kFan[r.ball]);
        ASSERT_EQ(static_cast<float>(rig.Num(ball, "hspeed")), replay.m.hspeed);
        int stopped = 0, swings = 0;
        double last = replay.m.hspeed;
        for (int step = 1; step <= r.steps; ++step) {
            SCOPED_TRACE(step);
            enemykit::PlaceView(rig, ball->x - 150, ball->y - 100);
            rig.Step();
            replay.Step();
            ASSERT_TRUE(Alive(ref));
            const double h = rig.Num(ball, "hspeed");
            ASSERT_EQ(static_cast<float>(h), replay.m.hspeed);
            ASSERT_EQ(static_cast<float>(rig.Num(ball, "vspeed")), replay.m.vspeed);
            ASSERT_NEAR(ball->x, replay.m.x, 1e-3);
            ASSERT_NEAR(ball->y, replay.m.y, 1e-2);
            // Stopped by the band, the step's gravity leaves a trace of sideways speed (its angle
            // in single precision) that the next band test takes away again.
            const bool still = std::abs(h) < 1e-6;
            if (still && !stopped) stopped = step;
            if (stopped) {
                ASSERT_TRUE(still) << h << " stays stopped";
            }
            if (h * last < 0) ++swings;
            last = h;
        }
        if (r.stopFrom) {
            EXPECT_GE(stopped, r.stopFrom);
            EXPECT_LE(stopped, r.stopTo);
        } else {
            EXPECT_EQ(stopped, 0);
            EXPECT_GT(swings, 90) << "a sign change on nearly every step once below the slow-down";
            EXPECT_GT(std::abs(last), r.kind.band);
        }
    }
}

// A ball whose box lies more than 16 px above the view is gone on its next step, though it would
// fall back; one just inside that margin flies on.
TEST_F(BlossomBallsTest, GoneOnceWellAboveTheView) {
    for (const Kind* k : {&kSlow, &kFast}) {
        Section();
        const double top = 0;  // the view's top
        CInstance* out = enemykit::Spawn(rig, k->object, 200, top - 8 - 18, [&](CInstance* i) { rig.Set(i, "direction", 60); });
        CInstance* in = enemykit::Spawn(rig, k->object, 240, top - 8 - 14, [&](CInstance* i) { rig.Set(i, "direction", 120); });
        const Ref o(out), n(in);
        rig.Step();
        EXPECT_FALSE(Alive(o));
        EXPECT_TRUE(Alive(n));
    }
}

// On the player, the ball hurts on every step of the overlap and flies on.
TEST_F(BlossomBallsTest, HurtsOnEveryStepAndStays) {
    for (const Kind* k : {&kSlow, &kFast}) {
        Section();
        rig.Set(player, "x", 200);
        enemykit::PlaceView(rig, 100, 0);
        CInstance* ball = enemykit::Spawn(rig, k->object, player->x - 4, player->y + 12, [&](CInstance* i) { rig.Set(i, "direction", 120); });
        const Ref ref(ball);
        rig.ClearUserEvents();
        rig.Step(2);
        EXPECT_EQ(UserEvents("ue 0 " + PlayerTag() + " by " + (k == &kSlow ? "obj_lavablossomball" : "obj_blossomball")), 2u);
        EXPECT_TRUE(Alive(ref));
    }
}

}  // namespace

// The circling parts, made as their hazards make them: a fire bar's five balls stay in one line
// through the centre lap after lap, each on its own circle; the turning sense; the fire bar's ball
// hurts on every step of overlap; the spindral's trail and the chain links keep their circles.
#include <cmath>

#include "EnemyKit.h"

namespace ZK_UNITY_ID {

using enemykit::Ref;

class OrbitersTest : public enemykit::SectionTest {
protected:
    void SetUp() override {
        SectionTest::SetUp();
        std::vector<std::string> rows = enemykit::Flat();
        rows[11][2] = 'P';
        ASSERT_NE(Build(rows), nullptr);
        ASSERT_NE(player, nullptr);
    }
    // As a fire bar at (x, y) with turning sense `ready` makes its balls at room start.
    std::vector<CInstance*> FireBar(double x, double y, double ready, int balls = 5) {
        std::vector<CInstance*> out;
        for (int k = 1; k <= balls; ++k)
            out.push_back(enemykit::Spawn(rig, R::obj_firebarball, x, y - 8 * k, [&](CInstance* i) {
                rig.Set(i, "hspeed", 0.25 * k * ready);
                rig.Set(i, "ready", ready);
            }));
        return out;
    }
};

double Radius(const CInstance* part, double cx, double cy) { return std::hypot(part->x - cx, part->y - cy); }

// The balls keep to one line through the centre (each within a pixel of the line from the centre
// to the outermost) and to circles of 8, 16, ... px, at steps 50, 100 and 200 and after ten laps.
TEST_F(OrbitersTest, FireBarBallsStayInLineOnTheirCircles) {
    const double cx = 192, cy = 104;
    const std::vector<CInstance*> balls = FireBar(cx, cy, 1);
    int done = 0;
    for (const int at : {50, 100, 200, 2008}) {
        SCOPED_TRACE("step " + std::to_string(at));
        rig.Step(at - done);
        done = at;
        const double ux = balls[4]->x - cx, uy = balls[4]->y - cy;
        const double len = std::hypot(ux, uy);
        for (int k = 0; k < 5; ++k) {
            const double rx = balls[k]->x - cx, ry = balls[k]->y - cy;
            EXPECT_LT(std::fabs(rx * uy - ry * ux) / len, 1.0) << "ball " << k + 1 << " off the line";
            EXPECT_GT(rx * ux + ry * uy, 0) << "ball " << k + 1 << " on the far side";
            EXPECT_NEAR(Radius(balls[k], cx, cy), 8.0 * (k + 1), 1.0) << "ball " << k + 1;
        }
    }
    EXPECT_NEAR(rig.Num(balls[0], "image_speed"), 0.3, 1e-6);
}

// ready 1 turns clockwise on screen (a quarter lap from the top: right of the centre), -1 and any
// other value anticlockwise (left of it, or above the start for a part sent right).
TEST_F(OrbitersTest, ReadyOneTurnsClockwiseAnythingElseAnticlockwise) {
    const double cx = 192, cy = 120;
    struct Row {
        const char* what;
        double ready, hspeed;
        double qx, qy;  // where a quarter lap (50 steps) takes the part, about
    };
    const Row rows[] = {
        {"ready 1", 1, 0.75, cx + 24, cy},
        {"ready -1", -1, -0.75, cx - 24, cy},
        {"ready 0, sent right", 0, 0.75, cx + 24, cy - 48},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CInstance* part = enemykit::Spawn(rig, R::obj_firebarball, cx, cy - 24, [&](CInstance* i) {
            rig.Set(i, "hspeed", row.hspeed);
            rig.Set(i, "ready", row.ready);
        });
        rig.Step(50);
        EXPECT_NEAR(part->x, row.qx, 1.5);
        EXPECT_NEAR(part->y, row.qy, 1.5);
        Remove(part);
    }
}

// A ball on the player hurts it in every step they overlap and stays where its circle takes it.
TEST_F(OrbitersTest, FireBarBallHurtsOnEveryStepOfOverlap) {
    const double px = player->x, py = player->y;
    const Ref ball(enemykit::Spawn(rig, R::obj_firebarball, px, py + 12, [&](CInstance* i) {
        rig.Set(i, "hspeed", 0.0);
        rig.Set(i, "ready", 1);
    }));
    rig.ClearUserEvents();
    for (int step = 0; step < 5; ++step) {
        rig.Set(player, "invincible", 1);  // mercy time: the hits are taken, none counts
        rig.Step();
    }
    EXPECT_EQ(UserEvents("ue 0 " + PlayerTag() + " by obj_firebarball"), 5u);
    EXPECT_TRUE(Alive(ball));
}

// The spinning disc's trail (2.5 px a step: a circle of about 80 px, faded) and the ball and chain's
// two links (16 and 32 px) keep their circles; none of them touches the player.
TEST_F(OrbitersTest, TrailAndChainLinksKeepTheirCircles) {
    const double cx = 192, cy = 104;
    rig.Set(player, "x", cx - 8);
    rig.Set(player, "y", cy - 96);
    rig.Set(player, "invincible", 1);
    CInstance* trail = enemykit::Spawn(rig, R::obj_spindral_path, cx, cy - 80, [&](CInstance* i) {
        rig.Set(i, "ready", -1);
        rig.Set(i, "hspeed", -2.5);
    });
    CInstance* links[2];
    for (int k = 0; k < 2; ++k)
        links[k] = enemykit::Spawn(rig, R::obj_chains, cx, cy - 16 * (k + 1), [&](CInstance* i) {
            rig.Set(i, "ready", 1);
            rig.Set(i, "hspeed", 0.5 * (k + 1));
        });
    EXPECT_NEAR(rig.Num(trail, "image_alpha"), 0.25, 1e-6);
    EXPECT_NEAR(rig.Num(trail, "image_speed"), 0.3, 1e-6);
    EXPECT_EQ(rig.Num(links[0], "image_index"), 1);
    EXPECT_EQ(rig.Num(links[0], "image_speed"), 0);
    rig.ClearUserEvents();
    for (int step = 1; step <= 400; ++step) {
        rig.Step();
        if (step % 25) continue;
        SCOPED_TRACE("step " + std::to_string(step));
        // Its 2.5-px chords, turned before each move, put its circle's centre a pixel or so
        // beside the start's column: about 80 px.
        EXPECT_NEAR(Radius(trail, cx, cy), 80, 2.0);
        EXPECT_NEAR(Radius(links[0], cx, cy), 16, 1.0);
        EXPECT_NEAR(Radius(links[1], cx, cy), 32, 1.0);
    }
    EXPECT_EQ(UserEvents("ue 0 " + PlayerTag()), 0u);
}

}  // namespace

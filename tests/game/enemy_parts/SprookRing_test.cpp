// The ghost ring's members, made as the ring's Room Start makes them (ten at its place, each given
// its angle and the ring's turning sense), against the single-precision replay of their circle; and
// the ghost snake's trail, made as the snake leaves it (its facing written).
#include <cmath>
#include <vector>

#include "EnemyKit.h"

namespace ZK_UNITY_ID {

using enemykit::Ref;

constexpr double kTrig[] = {0, 0.523598775598299, 1.0471975511966, 1.5707963267949, 2.0943951023932,
                            2.61799387799149, 3.14159265358979, 3.66519142918809, 4.18879020478639,
                            4.71238898038469};
constexpr double kCx = 200, kCy = 96;

// The runner's sin and cos: the angle and the result in single precision, tiny results 0.
double Trig32(double (*fn)(double), double a) {
    const float r = static_cast<float>(fn(static_cast<double>(static_cast<float>(a))));
    return std::fabs(r) < 0.00001f ? 0.0 : r;
}

class SprookRingTest : public enemykit::SectionTest {
protected:
    void Section() {
        std::vector<std::string> rows = enemykit::Flat(30);
        rows[11][2] = 'P';
        ASSERT_NE(Build(rows), nullptr);
        enemykit::PlaceView(rig, 0, 0);
    }
    std::vector<CInstance*> Ring(double ready) {
        std::vector<CInstance*> ghosts;
        for (const double t : kTrig)
            ghosts.push_back(enemykit::Spawn(rig, R::obj_sprookcircle_sprook, kCx, kCy, [&](CInstance* i) {
                rig.Set(i, "trig", t);
                rig.Set(i, "ready", ready);
            }));
        return ghosts;
    }
};

// Each ghost stands at the centre until its first step, then on the 72-px circle: after 1 and after
// 314 steps within half a pixel of the ideal point and on the replay's, the angle growing (or, for
// a ring turning the other way, shrinking) by 0.02 a step, never wrapped (the last ghost's passes
// 2π turning one way).
TEST_F(SprookRingTest, GhostsCircleTheCentre) {
    for (const double ready : {1.0, -1.0}) {
        SCOPED_TRACE(ready);
        Section();
        const std::vector<CInstance*> ghosts = Ring(ready);
        for (CInstance* g : ghosts) {
            ASSERT_EQ(g->x, kCx);
            ASSERT_EQ(g->y, kCy);
            EXPECT_EQ(rig.Num(g, "hardness"), 1);
            EXPECT_EQ(rig.Num(g, "stomp"), 2);
        }
        std::vector<double> trig(std::begin(kTrig), std::end(kTrig));
        int step = 0;
        for (const int until : {1, 314}) {
            for (; step < until; ++step) {
                rig.Step();
                for (double& t : trig) t += 0.02 * ready;
            }
            SCOPED_TRACE(step);
            for (size_t i = 0; i < ghosts.size(); ++i) {
                CInstance* g = ghosts[i];
                EXPECT_NEAR(rig.Num(g, "trig"), trig[i], 1e-9);
                EXPECT_NEAR(g->x, kCx + std::cos(trig[i]) * 72, 0.5);
                EXPECT_NEAR(g->y, kCy + std::sin(trig[i]) * 72, 0.5);
                EXPECT_NEAR(g->x, kCx + Trig32(std::cos, rig.Num(g, "trig")) * 72, 1e-4);
                EXPECT_NEAR(g->y, kCy + Trig32(std::sin, rig.Num(g, "trig")) * 72, 1e-4);
            }
        }
    }
}

// A ghost looks right only while the player's x lies strictly beyond its middle (x + 8); without a
// player it keeps its facing.
TEST_F(SprookRingTest, GhostsLookAtThePlayerAcrossTheirMiddle) {
    Section();
    CInstance* g = Ring(1)[0];
    rig.Step();
    const double gx = kCx + Trig32(std::cos, 0.04) * 72;  // where it stands after the next step
    struct Row {
        double dx;  // the player's x from the ghost's next x
        double direct;
    } const rows[] = {{8.5, 1}, {8, -1}, {4, -1}, {-20, -1}, {40, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.dx);
        rig.Set(g, "trig", 0.02);
        rig.Set(player, "x", gx + r.dx);
        rig.Step();
        EXPECT_NEAR(g->x, gx, 1e-4);
        EXPECT_EQ(rig.Num(g, "direct"), r.direct);
    }
    Remove(Ref(player));
    rig.Set(g, "trig", 0.02);
    rig.Step();
    EXPECT_EQ(rig.Num(g, "direct"), 1) << "kept";
}

// The trail stays where it was left, hurts the player on each of its 28 steps and is gone at 28;
// it is drawn mirrored across its middle by the snake's facing, at alpha 0.6.
TEST_F(SprookRingTest, TrailHurtsForItsWholeLife) {
    Section();
    rig.Set(player, "x", 200);
    rig.Step();
    const int from = rig.StepNumber();
    CInstance* t = enemykit::Spawn(rig, R::obj_sprooksnake_trail, player->x, player->y + 8, [&](CInstance* i) {
        rig.Set(i, "direct", -1);
    });
    const Ref ref(t);
    const double x = t->x;
    const int gone = enemykit::AlarmStep(from, 28, enemykit::Armed::Later);
    // Mercy time keeps the player alive through the hits; the hit is given on every step all the same.
    rig.Set(player, "invincible", 1000);
    const std::string hurt = "ue 0 " + PlayerTag() + " by obj_sprooksnake_trail";
    rig.ClearUserEvents();
    for (int step = from + 1; step < gone; ++step) {
        rig.Step();
        ASSERT_TRUE(Alive(ref)) << step;
        ASSERT_EQ(t->x, x);
        ASSERT_EQ(UserEvents(hurt), static_cast<size_t>(step - from)) << step;
    }
    rig.Step();
    EXPECT_FALSE(Alive(ref));
    EXPECT_EQ(gone - from, 28);

    rig.LogCalls({"draw_sprite_ext"});
    rig.Step();
    for (const double direct : {-1.0, 1.0}) {
        CInstance* d = enemykit::Spawn(rig, R::obj_sprooksnake_trail, 100.4, 50, [&](CInstance* i) { rig.Set(i, "direct", direct); });
        const size_t line = rig.Log().size();
        enemykit::Perform(d, d, 8 /* draw */, 0);
        ASSERT_GT(rig.Log().size(), line);
        const std::string at = direct < 0 ? ", 1, 116, 50, -1, 1, 0, " : ", 1, 100, 50, 1, 1, 0, ";
        EXPECT_NE(rig.Log().back().find(at), std::string::npos) << rig.Log().back();
        EXPECT_NE(rig.Log().back().find(", 0.6)"), std::string::npos) << rig.Log().back();
    }
}

}  // namespace

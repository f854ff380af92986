// The ice slider against the single-precision replay: at rest for two steps, then pushed 0.05 a
// step toward the player's side up to 1.5 (thirty pushes reach 1.4999996, which the clamp takes
// for 1.5 and leaves), past the player, braking and back; thrown back at 1.5 by a wall; coasting
// without a player. The spiky walker and the bomb walker stop fireballs and a spin jump bounces
// off the spiky one unless the player rides a shoe.
#include "WorldEnemies.h"

#include <cmath>

namespace ZK_UNITY_ID {

using worldtest::Floor;
using SliderTest = worldtest::WorldTest;

constexpr double kEpsilon = 0.00001;

// The slider's step on flat open ground as the game runs it, in single precision: the push toward
// the player's side (left when the player's x is at most its own), then the clamp at 1.5.
struct SliderReplay {
    gamerig::Float32Motion m;
    bool chasing = false;
    void Step(double playerX) {
        if (chasing) {
            const bool left = playerX < m.x || std::fabs(playerX - m.x) <= kEpsilon;
            m.AddH(left ? -0.05 : 0.05);
            if (m.hspeed > 1.5 + kEpsilon) m.SetH(1.5);
            else if (m.hspeed < -1.5 - kEpsilon) m.SetH(-1.5);
        }
        m.Step();
    }
};

// From rest with the player 100 px to its right: no push in step 1, the first in step 2 (its own
// walk start only starts the chase), top speed after 30 pushes, past the player, braking and back,
// facing the player all along and never faster than 1.5; the walk cycle runs at a third of the speed.
TEST_F(SliderTest, ChasesThePlayerWithInertia) {
    // The player on a shelf over the floor, out of the slider's way.
    std::vector<std::string> map = Floor({{4, 'I'}}, 40);
    map[7][10] = 'P';
    for (int c : {9, 10, 11}) map[8][static_cast<size_t>(c)] = '#';
    ASSERT_NE(Build(map), nullptr);
    ASSERT_NE(player, nullptr);
    CInstance* e = One(R::obj_glazzo);
    ASSERT_NE(e, nullptr);
    rig.Set(player, "x", e->x + 100);
    const double px = player->x;
    SliderReplay replay;
    replay.m.x = e->x;
    enemykit::Trace trace{{e}, {"x", "hspeed", "direct", "image_speed", "chargenow"}};
    int top = -1, passed = -1, back = -1;
    for (int step = 1; step <= 220; ++step) {
        SCOPED_TRACE(step);
        trace.Step(rig);
        replay.chasing = step >= 2;
        const double before = replay.m.x;
        replay.Step(px);
        ASSERT_EQ(e->x, replay.m.x) << trace.Table();
        ASSERT_EQ(rig.Num(e, "hspeed"), replay.m.hspeed) << trace.Table();
        ASSERT_LE(std::fabs(rig.Num(e, "hspeed")), 1.5) << trace.Table();
        ASSERT_EQ(rig.Num(e, "image_speed"), static_cast<float>(replay.m.speed / 3)) << trace.Table();
        if (step >= 2) {
            ASSERT_EQ(rig.Num(e, "direct"), px > before + kEpsilon ? 1 : -1) << trace.Table();
        }
        if (top < 0 && std::fabs(rig.Num(e, "hspeed") - 1.5) <= kEpsilon) top = step;
        if (passed < 0 && e->x > px) passed = step;
        if (passed > 0 && back < 0 && rig.Num(e, "hspeed") < 0) back = step;
    }
    EXPECT_EQ(top, 31) << "30 pushes from step 2";
    EXPECT_GT(passed, top);
    EXPECT_GT(back, passed);
}

// Turned by a wall at 0.3 it leaves at 1.5 the other way, then takes the step's push toward the
// player; without a player it keeps its speed, still rebounds at 1.5 and faces its way.
TEST_F(SliderTest, AWallThrowsItBackAtFullSpeed) {
    std::vector<std::string> map = Floor({{2, 'P'}}, 24);
    map[10][20] = map[11][20] = '#';
    ASSERT_NE(Build(map), nullptr);
    ASSERT_NE(player, nullptr);
    struct Row {
        const char* what;
        double playerX;  // NaN: no player
        double after;     // hspeed after the step that meets the wall
        double direct;
    };
    const Row rows[] = {{"player left", 40, -1.5, -1}, {"player right", 360, -1.45, 1}, {"no player", NAN, -1.5, -1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        if (std::isnan(r.playerX)) NoPlayer();
        else {
            rig.Set(player, "x", r.playerX);
            rig.Set(player, "y", 40);
            rig.Set(player, "vspeed", 0);
        }
        // Its box 1 px short of the wall (x 320), coming at 0.3.
        CInstance* e = enemykit::Spawn(rig, R::obj_glazzo, 311, 176, [&](CInstance* i) {
            rig.Set(i, "hspeed", 0.3);
            rig.Set(i, "chargenow", 1);
            rig.Set(i, "alarm", -1, 10);
        });
        enemykit::Trace trace{{e}, {"x", "hspeed", "direct", "prevhspeed"}};
        double h = 0.3;
        int steps = 0;
        while (h > 0 && steps < 20) {
            if (!player) {
                trace.Step(rig);
                h = rig.Num(e, "hspeed");
                ++steps;
                continue;
            }
            // Held at 0.3 until it meets the wall, so the turn is the wall's.
            rig.Set(e, "hspeed", 0.3);
            trace.Step(rig);
            h = rig.Num(e, "hspeed");
            ++steps;
        }
        ASSERT_LT(h, 0) << trace.Table();
        EXPECT_EQ(h, static_cast<float>(r.after)) << trace.Table();
        EXPECT_EQ(rig.Num(e, "direct"), r.direct) << trace.Table();
        if (!player) {
            // Coasting: the speed stays, the facing follows the way it goes.
            trace.Step(rig, 10);
            EXPECT_EQ(rig.Num(e, "hspeed"), -1.5) << trace.Table();
            EXPECT_EQ(rig.Num(e, "direct"), -1) << trace.Table();
        }
        Remove(enemykit::Ref(e));
    }
}

// Standing still it does not animate; falling does, since the fall is part of its speed.
TEST_F(SliderTest, AnimatesWithItsSpeedFallingToo) {
    ASSERT_NE(Build(Floor({{2, 'P'}})), nullptr);
    CInstance* resting = enemykit::Spawn(rig, R::obj_glazzo, 200, 176);
    CInstance* falling = enemykit::Spawn(rig, R::obj_glazzo, 264, 40);
    rig.Step();
    EXPECT_EQ(rig.Num(resting, "image_speed"), 0);
    rig.Step(5);
    EXPECT_GT(rig.Num(falling, "vspeed"), 1);
    EXPECT_GT(rig.Num(falling, "image_speed"), 1.0 / 3);
}

// Hardness 1: a fireball bursts on the spiky walker and on the bomb walker without harming them. A
// spin jump bounces off the spiky walker, and kills it while the player rides a shoe.
TEST_F(SliderTest, SpikyAndBombWalkersStopFireballs) {
    ASSERT_NE(Build(Floor({{18, 'P'}})), nullptr);
    ASSERT_NE(player, nullptr);
    for (int object : {R::obj_quillop, R::obj_bombguy}) {
        SCOPED_TRACE(object);
        CInstance* enemy = enemykit::Spawn(rig, object, 170.5, 150.75);
        CInstance* ball = enemykit::Spawn(rig, R::obj_fireball, 166, 152, [&](CInstance* i) { rig.Set(i, "hspeed", 3); });
        const enemykit::Ref e(enemy), b(ball);
        const double score = rig.Get(nullptr, "score").Real();
        enemykit::PerformCollision(ball, enemy);
        EXPECT_TRUE(Alive(e));
        EXPECT_FALSE(Alive(b)) << "the ball bursts";
        EXPECT_EQ(rig.Get(nullptr, "score").Real(), score);
        Remove(e);
    }
    for (double pallik : {0.0, 2.0}) {
        SCOPED_TRACE(pallik);
        CInstance* enemy = enemykit::Spawn(rig, R::obj_quillop, 170.5, 150.75);
        const enemykit::Ref e(enemy);
        kit::SetGlobal(V::pallik, pallik);
        rig.Set(player, "x", 172);
        rig.Set(player, "y", 110);
        rig.Set(player, "vspeed", 2);
        rig.Set(player, "stompstyle", 1);
        rig.ClearUserEvents();
        const int mark = enemykit::Mark(rig);
        enemykit::PerformCollision(enemy, player);
        const auto made = enemykit::Inventory(rig, mark);
        if (pallik == 2) {
            EXPECT_FALSE(Alive(e));
            EXPECT_EQ(enemykit::Of(made, "obj_spinsmoke").size(), 1u);
        } else {
            EXPECT_TRUE(Alive(e));
            EXPECT_EQ(UserEvents("ue 1 " + PlayerTag()), 1u) << "bounced";
            EXPECT_EQ(UserEvents("ue 0 " + PlayerTag()), 0u) << "not hurt";
            Remove(e);
        }
        kit::SetGlobal(V::pallik, 0);
    }
}

}  // namespace

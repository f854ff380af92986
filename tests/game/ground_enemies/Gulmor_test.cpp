// The gulmor over a lava pool the level controller built: the eyes' five phases in the runner's
// alarm counts, the leaps they start, the pause outside the view; and the leaping body as the eyes
// make it: its side, its arc against the single-precision replay, its end at the pool's edge or out
// of view, what fireballs do to it and where it is drawn.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "GroundSection.h"

namespace ZK_UNITY_ID {

using enemykit::Made;

const std::map<char, gamerig::Cell> kCells = {{'G', {"GULMOR", "", "", ""}}};

constexpr double kSurface = 160;  // the lava's top row

// Lava three rows deep (rows 10 to 12) from column `from` to column `to`, ground elsewhere from
// row 10 down; the player far right on the ground.
std::vector<std::string> LavaPool(int columns, int from, int to) {
    std::vector<std::string> rows = enemykit::Flat(columns);
    for (int r = 10; r <= 11; ++r) rows[r] = std::string(static_cast<size_t>(columns), '#');
    for (int r = 10; r <= 12; ++r)
        for (int c = from; c <= to; ++c) rows[r][c] = 'L';
    rows[9][columns - 3] = 'P';
    return rows;
}

class GulmorTest : public groundtest::Section {
protected:
    GulmorTest() : Section(kCells) {}
};

// The eyes hidden 20 px down, then (steps from the build, the player away): the rise at step 60, the
// peek 4 px down at 75, the sink at 104, back down at 119, the leap at 148 and every 288 steps after;
// at each phase's start the eyes are exactly at its height, ten cycles on. Each leap makes one body
// under the middle of the eyes, 20 px below their place, and is heard once.
TEST_F(GulmorTest, TheEyesCycleAndEachLeapMakesOneBody) {
    auto rows = LavaPool(30, 6, 14);
    rows[10][10] = 'G';
    Build(rows);
    CInstance* eyes = One(R::obj_gulmor);
    ASSERT_NE(eyes, nullptr);
    const double x = eyes->x, ystart = rig.Num(eyes, "ystart");
    ASSERT_EQ(ystart, kSurface);
    EXPECT_EQ(eyes->y, ystart + 20);
    EXPECT_EQ(rig.Num(eyes, "image_speed"), 0);
    struct Phase {
        int step;
        double y, vspeed, imageSpeed;
    };
    for (int cycle = 0; cycle < 10; ++cycle) {
        SCOPED_TRACE(testing::Message() << "cycle " << cycle);
        const int base = 288 * cycle;
        const Phase phases[] = {
            {base + 59, ystart + 20, 0, 0},    {base + 60, ystart + 19, -1, 0},  {base + 74, ystart + 5, -1, 0},
            {base + 75, ystart + 4, 0, 0.05},  {base + 103, ystart + 4, 0, 0.05}, {base + 104, ystart + 5, 1, 0},
            {base + 119, ystart + 20, 0, 0},   {base + 147, ystart + 20, 0, 0},
        };
        for (const Phase& p : phases) {
            To(p.step);
            EXPECT_EQ(eyes->y, p.y) << "step " << p.step;
            EXPECT_EQ(rig.Num(eyes, "vspeed"), p.vspeed) << "step " << p.step;
            EXPECT_FLOAT_EQ(rig.Num(eyes, "image_speed"), p.imageSpeed) << "step " << p.step;
        }
        ASSERT_EQ(rig.Instances(R::obj_gulmor_jump).size(), 0u) << "the last body has gone";
        const int mark = enemykit::Mark(rig);
        const size_t sounds = rig.Log().size();
        To(base + 148);
        const std::vector<Made> bodies = enemykit::Of(enemykit::Inventory(rig, mark), "obj_gulmor_jump");
        ASSERT_EQ(bodies.size(), 1u);
        EXPECT_EQ(Played(sounds, "snd_gulmor"), 1u);
        EXPECT_EQ(eyes->x, x) << "the eyes stay";
        EXPECT_EQ(eyes->y, ystart + 20);
        // Made at (x + 8, ystart + 20); the inventory reads it after its first move.
        EXPECT_EQ(bodies[0].x, static_cast<float>(x + 8 + 1.5));
        EXPECT_EQ(bodies[0].hspeed, 1.5) << "toward the player on the right";
    }
}

// Outside the view (and its 32-px band) the eyes sleep, their alarms held, and go on where they
// stopped once the view is back.
TEST_F(GulmorTest, CulledEyesPauseAndResume) {
    auto rows = LavaPool(70, 6, 14);
    rows[10][10] = 'G';
    Build(rows);
    CInstance* eyes = One(R::obj_gulmor);
    ASSERT_NE(eyes, nullptr);
    const int id = eyes->id;
    To(30);
    const double left = rig.Num(eyes, "alarm", 0);
    ASSERT_EQ(left, 30);
    enemykit::PlaceView(rig, 700, 0);
    rig.Step(100);
    EXPECT_FALSE(Alive({R::obj_gulmor, id})) << "asleep";
    enemykit::PlaceView(rig, 0, 0);
    rig.Step();
    ASSERT_TRUE(Alive({R::obj_gulmor, id}));
    const double after = rig.Num(eyes, "alarm", 0);
    EXPECT_GE(after, left - 2) << "at most the steps of falling asleep and waking";
    EXPECT_EQ(eyes->y, kSurface + 20);
    int rise = -1;
    for (int k = 0; k < 40 && rise < 0; ++k) {
        rig.Step();
        if (rig.Num(eyes, "vspeed") < 0) rise = k;
    }
    EXPECT_GE(rise, 0) << "the rise comes once its alarm runs out";
}

// The body as the eyes make it (nothing set on it): to the right when the player's x is at least
// its own, to the left otherwise or with no player; 1.5 px a step sideways, -3.2 up, pull 0.15.
TEST_F(GulmorTest, TheBodyLeapsTowardThePlayersSide) {
    Build(LavaPool(30, 6, 14));
    struct Row {
        const char* what;
        double dx;  // the player's x from the body's
        double direct;
    };
    const Row table[] = {{"player right", 40, 1}, {"player level", 0, 1}, {"player a hair left", -0.5, -1}, {"player left", -40, -1}};
    const double x = 168, y = kSurface + 20;
    for (const Row& row : table) {
        SCOPED_TRACE(row.what);
        rig.Set(player, "x", x + row.dx);
        CInstance* body = enemykit::Spawn(rig, R::obj_gulmor_jump, x, y);
        EXPECT_EQ(rig.Num(body, "direct"), row.direct);
        EXPECT_EQ(rig.Num(body, "hspeed"), 1.5 * row.direct);
        EXPECT_FLOAT_EQ(rig.Num(body, "vspeed"), -3.2);
        EXPECT_FLOAT_EQ(rig.Num(body, "gravity"), 0.15);
        EXPECT_EQ(rig.Num(body, "hardness"), 2);
        EXPECT_EQ(rig.Num(body, "stomp"), 2);
        kit::Call(B::instance_destroy, body, body);
    }
    kit::Call(B::instance_destroy, player, player);
    CInstance* alone = enemykit::Spawn(rig, R::obj_gulmor_jump, x, y);
    EXPECT_EQ(rig.Num(alone, "direct"), -1) << "no player";
}

// The arc is the single-precision replay (the fall held at 4 before each move); the body ends in the
// first step whose start finds no lava 4 px under its box: past the pool's edge that is in mid-air,
// and sunk below the pool's bottom otherwise.
TEST_F(GulmorTest, TheArcAndItsEndOutOfTheLava) {
    Build(LavaPool(30, 4, 12));  // lava from x 64 to 207, y 160 to 207
    rig.Set(player, "x", 400);
    struct Row {
        const char* what;
        double x;
        bool edge;  // it leaves past the right edge, else through the bottom
    };
    const Row table[] = {{"past the edge", 186, true}, {"sinking", 96, false}};
    for (const Row& row : table) {
        SCOPED_TRACE(row.what);
        CInstance* body = enemykit::Spawn(rig, R::obj_gulmor_jump, row.x, kSurface + 20);
        const int id = body->id;
        enemykit::Trace trace{{body}, {"x", "y", "vspeed", "bbox_left", "bbox_top"}};
        gamerig::Float32Motion m;
        m.x = static_cast<float>(row.x);
        m.y = static_cast<float>(kSurface + 20);
        m.hspeed = 1.5f;
        m.vspeed = -3.2f;
        m.gravity = 0.15f;
        bool pastEdge = false, sunk = false;
        for (int steps = 1; steps < 200; ++steps) {
            // Where the box starts the step: past the lava's right edge, or its top 4 px lower below
            // the lava's bottom row.
            pastEdge = rig.Num(body, "bbox_left") > 207;
            sunk = rig.Num(body, "bbox_top") + 4 > 207;
            const float y = m.y;
            if (m.vspeed > 4) m.SetV(4);
            m.Step();
            trace.Step(rig);
            if (pastEdge || sunk) {
                EXPECT_FALSE(Alive({R::obj_gulmor_jump, id})) << "step " << steps << trace.Table();
                if (row.edge) { EXPECT_LT(y, kSurface) << "gone in mid-air"; }
                break;
            }
            ASSERT_TRUE(Alive({R::obj_gulmor_jump, id})) << "step " << steps << trace.Table();
            ASSERT_EQ(body->x, m.x) << trace.Table();
            ASSERT_EQ(body->y, m.y) << trace.Table();
        }
        EXPECT_EQ(pastEdge, row.edge);
        EXPECT_EQ(sunk, !row.edge);
        if (CInstance* b = Live({R::obj_gulmor_jump, id})) kit::Call(B::instance_destroy, b, b);
    }
}

// Out of view it goes at its first step; fireballs do nothing to it; it is drawn at
// round(x) + 8 - 8·direct, mirrored by its side.
TEST_F(GulmorTest, OutOfViewFireproofAndDrawnBesideItsBox) {
    Build(LavaPool(60, 6, 50));
    CInstance* far = enemykit::Spawn(rig, R::obj_gulmor_jump, 700, kSurface + 20);
    const int farId = far->id;
    rig.Step();
    EXPECT_FALSE(Alive({R::obj_gulmor_jump, farId}));

    CInstance* body = enemykit::Spawn(rig, R::obj_gulmor_jump, 170.4, kSurface + 20);
    CInstance* ball = enemykit::Spawn(rig, R::obj_fireball, 160, kSurface + 24, [&](CInstance* i) { rig.Set(i, "hspeed", 3); });
    const int mark = enemykit::Mark(rig);
    enemykit::PerformCollision(ball, body);
    EXPECT_TRUE(Alive(enemykit::Ref(body))) << "fireproof";
    EXPECT_EQ(enemykit::Of(enemykit::Inventory(rig, mark), "obj_enemy_dead").size(), 0u);

    rig.LogCalls({"draw_sprite_ext"});
    rig.Step();  // the call log is on from this step
    rig.Set(body, "x", 170.4);
    rig.Set(body, "y", kSurface + 20);
    for (const double direct : {1.0, -1.0}) {
        rig.Set(body, "direct", direct);
        const size_t from = rig.Log().size();
        enemykit::Perform(body, body, 8 /* draw */, 0);
        const std::string at = direct > 0 ? ", 170, 180, 1, 1, 0," : ", 186, 180, -1, 1, 0,";
        EXPECT_EQ(Logged(from, "call draw_sprite_ext(" + std::to_string(R::spr_gulmor) + ", "), 1u);
        EXPECT_EQ(Logged(from, at), 1u) << rig.Log().back();
    }
}

}  // namespace

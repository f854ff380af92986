// The shelled walkers, the jumping krenno and the sauvro in sections built by the level controller:
// ledges, the hyper kind's charge against its single-precision replay, and what each defeat leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "EnemyKit.h"
#include "Object/Instance.h"

namespace ZK_UNITY_ID {

using enemykit::Made;

class KrennoTest : public enemykit::SectionTest {
protected:
    // `rows` as the section; the player kept still (controls off) and held where it stands.
    void Build(const std::vector<std::string>& rows) {
        ASSERT_NE(SectionTest::Build(rows), nullptr);
        ASSERT_NE(player, nullptr);
    }
    void Clear(const std::vector<Made>& made) {
        for (const Made& m : made)
            if (m.object != "obj_vorlo") kit::Call(B::instance_destroy, m.instance, m.instance);
    }
};

std::vector<std::string> Blank(int columns = 30) { return std::vector<std::string>(13, std::string(columns, '.')); }

// Each row starts a krenno walking right at 0.5 where its ledge lies ahead and watches it for 100
// steps: whether it ever turned and whether it went down. Rows run one after the other in one
// section, the view placed over the row's place.
TEST_F(KrennoTest, OnlyTheRedOneTurnsAtLedgesWhileStandingOnFlatGround) {
    std::vector<std::string> rows = Blank();
    rows[7].replace(2, 6, "######");   // six-cell platform, top y 112
    rows[12] = std::string(30, '#');   // floor, top y 192, with a one-cell gap at column 10
    rows[12][10] = '.';
    rows[9].replace(13, 4, "####");    // a step down of one cell: top 144, then 160
    rows[10].replace(17, 3, "###");
    rows[5].replace(21, 3, "###");     // a platform (top 80) ended by a placed solid
    rows[11][28] = 'P';
    Build(rows);

    struct Row {
        const char* what;
        int object;
        double x, y;      // start, standing on its ground
        int solidTop;     // a solid placed at x 384 with this top, 0 none
        int slope;        // a slope (rising to the right) placed at this x, 0 none
        bool turns, falls;
    };
    const Row table[] = {
        {"green off the platform", R::obj_krenno, 104, 96, 0, 0, false, true},
        {"red on the platform", R::obj_krenno_red, 104, 96, 0, 0, true, false},
        {"red at a one-cell gap", R::obj_krenno_red, 136, 176, 0, 0, true, false},
        {"green over a one-cell gap", R::obj_krenno, 136, 176, 0, 0, false, true},
        {"red at a one-cell step down", R::obj_krenno_red, 248, 128, 0, 0, true, false},
        {"red down to a top 15 below its feet", R::obj_krenno_red, 360, 64, 79 + 15, 0, false, true},
        {"red before a top 16 below its feet", R::obj_krenno_red, 360, 64, 79 + 16, 0, true, false},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.what);
        enemykit::PlaceView(rig, std::max(0.0, row.x - 120), 0);
        CInstance* solid = nullptr;
        if (row.solidTop) {
            solid = rig.Create(R::obj_solid, 384, row.solidTop);
            solid->SetImageXScale(3);
        }
        CInstance* k = enemykit::Spawn(rig, row.object, row.x, row.y, [&](CInstance* i) { rig.Set(i, "hspeed", 0.5); });
        const int id = k->id;
        enemykit::Trace trace{{k}, {"x", "y", "hspeed", "gravity"}};
        bool turned = false;
        double lowest = row.y;
        for (int s = 0; s < 100 && Alive({row.object, id}); ++s) {
            trace.Step(rig);
            turned |= rig.Num(k, "hspeed") < 0;
            lowest = std::max<double>(lowest, k->y);
        }
        EXPECT_EQ(turned, row.turns) << trace.Table();
        EXPECT_EQ(lowest > row.y, row.falls) << trace.Table();
        if (row.solidTop && row.falls) { EXPECT_EQ(k->y, row.solidTop - 16) << "walks on the lower solid\n" << trace.Table(); }
        if (Alive({row.object, id})) kit::Call(B::instance_destroy, k, k);
        if (solid) kit::Call(B::instance_destroy, solid, solid);
    }
}

// On a slope the ledge probe is not used (nothing standable lies under the slope), and in the air
// a red krenno never turns: it keeps its speed down to the floor.
TEST_F(KrennoTest, RedOneDoesNotProbeOnSlopesOrInTheAir) {
    std::vector<std::string> rows = Blank();
    rows[12] = std::string(30, '#');
    rows[11][28] = 'P';
    Build(rows);
    enemykit::PlaceView(rig, 0, 0);
    // A 32 × 16 slope rising to the right, alone in the air; the krenno walks down it to the left.
    rig.Create(R::obj_slope_r, 160, 96);
    CInstance* onSlope = enemykit::Spawn(rig, R::obj_krenno_red, 184, 72, [&](CInstance* i) { rig.Set(i, "hspeed", -0.5); });
    CInstance* falling = enemykit::Spawn(rig, R::obj_krenno_red, 64, 16, [&](CInstance* i) { rig.Set(i, "hspeed", 0.5); });
    enemykit::Trace trace{{onSlope, falling}, {"x", "y", "hspeed", "gravity"}};
    bool stoodOnSlope = false;
    for (int s = 0; s < 60; ++s) {
        trace.Step(rig);
        stoodOnSlope |= rig.Num(onSlope, "gravity") == 0;
        ASSERT_EQ(rig.Num(onSlope, "hspeed"), -0.5) << trace.Table();
        ASSERT_EQ(rig.Num(falling, "hspeed"), 0.5) << trace.Table();
    }
    EXPECT_TRUE(stoodOnSlope) << trace.Table();
    EXPECT_LT(onSlope->x, 184 - 10) << trace.Table();
    EXPECT_EQ(falling->y, 176) << "landed on the floor\n" << trace.Table();
}

// The hyper krenno against its replay in single precision: still in step 1, the charge on from
// step 2, 0.05 more each step up to 1.5, the legs at speed / 3. Past the player it still faces
// the player and needs about 30 steps to stop.
TEST_F(KrennoTest, HyperChargesAsTheReplay) {
    std::vector<std::string> rows = Blank(40);
    rows[12] = std::string(40, '#');
    rows[6].replace(14, 6, "######");  // the player waits above the krenno's way
    rows[5][17] = 'P';
    rows[11][10] = 'h';
    Build(rows);
    const auto hypers = rig.Instances(R::obj_krenno_hyper);
    ASSERT_EQ(hypers.size(), 1u);
    CInstance* k = hypers[0];
    ASSERT_EQ(k->x, 168);
    ASSERT_EQ(k->y, 176);
    rig.Set(player, "x", 268);
    enemykit::PlaceView(rig, 100, 0);
    enemykit::Trace trace{{k}, {"x", "hspeed", "direct", "image_speed", "chargenow"}};
    float h = 0;
    int passed = -1, stopped = -1;
    for (int step = 1; step <= 140; ++step) {
        SCOPED_TRACE(step);
        trace.Step(rig);
        if (passed < 0) {
            if (step >= 2) h = std::min(1.5f, static_cast<float>(static_cast<double>(h) + 0.05));
            ASSERT_EQ(rig.Num(k, "chargenow"), step >= 2 ? 1 : 0) << trace.Table();
            ASSERT_EQ(static_cast<float>(rig.Num(k, "hspeed")), h) << trace.Table();
            ASSERT_NEAR(rig.Num(k, "image_speed"), h / 3.0, 1e-6) << trace.Table();
            if (step == 31) { ASSERT_EQ(static_cast<float>(rig.Num(k, "hspeed")), 1.4999996f); }
            if (step == 32) { ASSERT_EQ(rig.Num(k, "hspeed"), 1.5); }
            if (k->x > rig.Num(player, "x")) passed = step;
        } else if (stopped < 0) {
            if (rig.Num(k, "hspeed") > 0) { EXPECT_EQ(rig.Num(k, "direct"), -1) << "faces the player while moving away"; }
            if (rig.Num(k, "hspeed") <= 0) stopped = step;
        }
    }
    ASSERT_GT(passed, 32) << trace.Table();
    ASSERT_GT(stopped, 0) << trace.Table();
    EXPECT_GE(stopped - passed, 29) << trace.Table();
    EXPECT_LE(stopped - passed, 31) << trace.Table();
}

// A rebound leaves at full speed before the step's pull toward the player: against a wall with the
// player behind it, −1.5 then −1.45; with the player on its side, −1.5 after the clamp. Two hypers
// meeting without a player part at 1.5 each, and a hyper alone never starts.
TEST_F(KrennoTest, HyperReboundsAtFullSpeed) {
    std::vector<std::string> rows = Blank();
    rows[12] = std::string(30, '#');
    rows[11][28] = 'P';
    Build(rows);
    enemykit::PlaceView(rig, 0, 0);
    rig.Create(R::obj_solid, 176, 160)->SetImageYScale(2);  // a wall whose face is at x 176
    const std::pair<double, double> sides[] = {{300, -1.45}, {40, -1.5}};
    for (const auto& [px, after] : sides) {
        SCOPED_TRACE(px);
        rig.Set(player, "x", px);
        CInstance* k = enemykit::Spawn(rig, R::obj_krenno_hyper, 168, 176, [&](CInstance* i) {
            rig.Set(i, "hspeed", 0.3);
            rig.Set(i, "chargenow", 1);
        });
        rig.Set(k, "alarm", -1, 10);
        rig.Step();
        EXPECT_EQ(static_cast<float>(rig.Num(k, "hspeed")), static_cast<float>(after));
        kit::Call(B::instance_destroy, k, k);
    }

    for (CInstance* p : rig.Instances(R::obj_vorlo)) kit::Call(B::instance_destroy, p, p);
    CInstance* a = enemykit::Spawn(rig, R::obj_krenno_hyper, 240, 176, [&](CInstance* i) { rig.Set(i, "hspeed", 1.0); });
    CInstance* b = enemykit::Spawn(rig, R::obj_krenno_hyper, 300, 176, [&](CInstance* i) { rig.Set(i, "hspeed", -1.0); });
    CInstance* alone = enemykit::Spawn(rig, R::obj_krenno_hyper, 40, 176);
    enemykit::Trace trace{{a, b, alone}, {"x", "hspeed", "chargenow"}};
    for (int s = 0; s < 40; ++s) trace.Step(rig);
    EXPECT_EQ(rig.Num(a, "hspeed"), -1.5) << trace.Table();
    EXPECT_EQ(rig.Num(b, "hspeed"), 1.5) << trace.Table();
    EXPECT_EQ(rig.Num(alone, "chargenow"), 1) << trace.Table();
    EXPECT_EQ(rig.Num(alone, "hspeed"), 0) << trace.Table();
    EXPECT_EQ(alone->x, 40) << trace.Table();
}

// What each defeat leaves, by direct event calls on walkers and winged walkers at (168.5, 150.75)
// moving right: the shell where the walker's box was (unrounded), the walking kind of a winged one
// freshly placed, the upside-down shell thrown up after the bump's kick and popup, the falling
// shell at the rounded point (half to even), nothing but smoke after a spin.
TEST_F(KrennoTest, DefeatLeavesTheShellOfItsKind) {
    std::vector<std::string> rows = Blank();
    rows[12] = std::string(30, '#');
    rows[11][28] = 'P';
    Build(rows);
    CInstance* plain = rig.Create(R::obj_shell, 0, 0);
    const int ownShell = plain->sprite_index;
    kit::Call(B::instance_destroy, plain, plain);

    enum Kind { kStomp, kBump, kKill, kSpin };
    struct Row {
        const char* what;
        int object;
        Kind kind;
        const char* left;
        double x, y, hspeed, vspeed;
        int sprite;  // -2: don't care
    };
    const double X = 168.5, Y = 150.75;
    const Row table[] = {
        {"green stomped", R::obj_krenno, kStomp, "obj_shell", X - 8, Y, 0, 0, ownShell},
        {"red stomped", R::obj_krenno_red, kStomp, "obj_shell", X - 8, Y, 0, 0, R::spr_shell_red},
        {"hyper stomped", R::obj_krenno_hyper, kStomp, "obj_shell", X - 8, Y, 0, 0, R::spr_shell_hyper},
        {"green bumped", R::obj_krenno, kBump, "obj_shell", X - 8, Y - 2, 0, -3, R::spr_shell_down},
        {"red bumped", R::obj_krenno_red, kBump, "obj_shell", X - 8, Y - 2, 0, -3, R::spr_shell_red_down},
        {"hyper bumped", R::obj_krenno_hyper, kBump, "obj_shell", X - 8, Y - 2, 0, -3, R::spr_shell_hyper_down},
        {"green killed", R::obj_krenno, kKill, "obj_enemy_dead", 160, 167, 0, -6, R::spr_shell},
        {"red killed", R::obj_krenno_red, kKill, "obj_enemy_dead", 160, 167, 0, -6, R::spr_shell_red},
        {"hyper killed", R::obj_krenno_hyper, kKill, "obj_enemy_dead", 160, 167, 0, -6, R::spr_shell_hyper},
        {"green spun", R::obj_krenno, kSpin, "obj_spinsmoke", 0, Y, 0, 0, -2},
        {"hyper spun", R::obj_krenno_hyper, kSpin, "obj_spinsmoke", 0, Y, 0, 0, -2},
        {"jumping stomped", R::obj_jumpingkrenno, kStomp, "obj_krenno", X, Y, 0.5, 0, R::spr_krenno},
        {"jumping bumped", R::obj_jumpingkrenno, kBump, "obj_shell", X - 8, Y - 2, 0, -3, R::spr_shell_down},
        {"jumping killed", R::obj_jumpingkrenno, kKill, "obj_enemy_dead", 160, 167, 0, -6, R::spr_shell},
        // The winged kinds flying right: a stomp leaves the walking kind freshly placed, standing.
        {"fluvrek stomped", R::obj_fluvrek, kStomp, "obj_krenno", X, Y, 0, 0, R::spr_krenno},
        {"red fluvrek stomped", R::obj_fluvrek_red, kStomp, "obj_krenno_red", X, Y, 0, 0, R::spr_krenno_red},
        {"hyper fluvrek stomped", R::obj_fluvrek_hyper, kStomp, "obj_krenno_hyper", X, Y, 0, 0, R::spr_krenno_hyper},
        {"fluvrek bumped", R::obj_fluvrek, kBump, "obj_shell", X - 8, Y - 2, 0, -3, R::spr_shell_down},
        {"red fluvrek bumped", R::obj_fluvrek_red, kBump, "obj_shell", X - 8, Y - 2, 0, -3, R::spr_shell_red_down},
        {"hyper fluvrek bumped", R::obj_fluvrek_hyper, kBump, "obj_shell", X - 8, Y - 2, 0, -3, R::spr_shell_hyper_down},
        {"fluvrek killed", R::obj_fluvrek, kKill, "obj_enemy_dead", 160, 167, 0, -6, R::spr_shell},
        {"red fluvrek killed", R::obj_fluvrek_red, kKill, "obj_enemy_dead", 160, 167, 0, -6, R::spr_shell_red},
        {"hyper fluvrek killed", R::obj_fluvrek_hyper, kKill, "obj_enemy_dead", 160, 167, 0, -6, R::spr_shell_hyper},
        {"fluvrek spun", R::obj_fluvrek, kSpin, "obj_spinsmoke", 0, Y, 0, 0, -2},
        {"red fluvrek spun", R::obj_fluvrek_red, kSpin, "obj_spinsmoke", 0, Y, 0, 0, -2},
        {"hyper fluvrek spun", R::obj_fluvrek_hyper, kSpin, "obj_spinsmoke", 0, Y, 0, 0, -2},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.what);
        rig.Set(player, "x", 170);
        rig.Set(player, "y", 110);
        rig.Set(player, "vspeed", 2);
        rig.Set(player, "stompstyle", row.kind == kSpin ? 1 : 0);
        rig.Set(player, "invincible", 0);
        rig.Set(player, "isswim", 0);
        CInstance* enemy = enemykit::Spawn(rig, row.object, X, Y, [&](CInstance* i) { rig.Set(i, "hspeed", 0.5); });
        rig.Set(enemy, "image_index", 1);
        const int id = enemy->id;
        const double bl = rig.Num(enemy, "bbox_left"), br = rig.Num(enemy, "bbox_right");
        const int mark = enemykit::Mark(rig);
        const size_t from = rig.Log().size();
        switch (row.kind) {
        case kStomp: case kSpin: enemykit::PerformCollision(enemy, player); break;
        case kBump: {
            CInstance* block = rig.Create(R::obj_blockparent, 160, 167);
            rig.Set(block, "vspeed", -2);
            enemykit::PerformCollision(enemy, block);
            kit::Call(B::instance_destroy, block, block);
            break;
        }
        case kKill: enemykit::PerformUser(enemy, player, 0); break;
        }
        EXPECT_FALSE(Alive({row.object, id}));
        const std::vector<Made> made = enemykit::Inventory(rig, mark);
        const auto left = enemykit::Of(made, row.left);
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].x, static_cast<float>(row.kind == kSpin ? (bl + br) / 2 - 8 : row.x));
        EXPECT_EQ(left[0].y, static_cast<float>(row.y));
        EXPECT_EQ(left[0].hspeed, row.hspeed);
        EXPECT_EQ(left[0].vspeed, row.vspeed);
        if (row.sprite != -2) { EXPECT_EQ(left[0].sprite, row.sprite); }
        if (row.kind == kKill) { EXPECT_EQ(left[0].frame, 0) << "the body shows the shell from its first frame"; }
        if (row.kind == kStomp && left[0].object != "obj_shell") {
            EXPECT_EQ(rig.Num(left[0].instance, "direct"), -1) << "the walker's own start";
            EXPECT_EQ(rig.Num(left[0].instance, "alarm", 10), 2);
        }
        EXPECT_EQ(Logged(from, "play snd_kick"), row.kind == kStomp || row.kind == kBump ? 1u : 0u);
        EXPECT_EQ(enemykit::Of(made, "obj_score").size(), row.kind == kBump || row.kind == kStomp ? 1u : 0u)
            << "the bump's popup, the stomp's combo step";
        if (row.kind == kSpin) { EXPECT_TRUE(enemykit::Of(made, "obj_shell").empty()); }
        Clear(made);
    }
}

// The jumping krenno takes off in the very step it lands, on a floor, a one-way top and a slope: no
// step ends with it standing. Its bounces repeat with one period, the same on the floor and the
// one-way top, and reach the apex of the single-precision replay; under a low ceiling the rise
// stops early and it goes on jumping.
TEST_F(KrennoTest, JumpingKrennoTakesOffInTheStepItLands) {
    std::vector<std::string> rows = Blank();
    rows[12] = std::string(30, '#');
    rows[8].replace(13, 4, "====");  // one-way top at y 128
    rows[9].replace(21, 4, "####");  // a ceiling 16 px over a krenno on the floor
    rows[11][27] = 'P';
    Build(rows);
    enemykit::PlaceView(rig, 0, 0);
    rig.Create(R::obj_slope_r, 96, 176);
    struct Jumper {
        const char* what;
        double x, y;
        CInstance* k = nullptr;
        std::vector<int> takeoffs{};
        double top = 1e9;
    };
    Jumper jumpers[] = {{"floor", 168, 176}, {"one-way top", 232, 112}, {"slope", 112, 160}, {"ceiling", 360, 176}};
    std::vector<CInstance*> all;
    for (Jumper& j : jumpers) {
        // Kept on its spot: the walk start is switched off.
        j.k = enemykit::Spawn(rig, R::obj_jumpingkrenno, j.x, j.y, [&](CInstance* i) { rig.Set(i, "alarm", -1, 10); });
        all.push_back(j.k);
    }
    enemykit::Trace trace{all, {"y", "vspeed", "gravity"}};
    for (int step = 1; step <= 150; ++step) {
        trace.Step(rig);
        for (Jumper& j : jumpers) {
            SCOPED_TRACE(j.what);
            if (rig.Num(j.k, "gravity") == 0) { ASSERT_EQ(rig.Num(j.k, "vspeed"), -6) << "stood at the end of step " << step << "\n" << trace.Table(); }
            if (rig.Num(j.k, "vspeed") == -6) j.takeoffs.push_back(step);
            if (j.takeoffs.size() >= 2) j.top = std::min<double>(j.top, j.k->y);
        }
    }
    for (Jumper& j : jumpers) {
        SCOPED_TRACE(j.what);
        ASSERT_GE(j.takeoffs.size(), 3u) << trace.Table();
        for (size_t i = 2; i < j.takeoffs.size(); ++i)
            EXPECT_EQ(j.takeoffs[i] - j.takeoffs[i - 1], j.takeoffs[1] - j.takeoffs[0]) << trace.Table();
    }
    // Off the floor: 6 px in the take-off step (no gravity while standing), then the flight.
    enemykit::EnemyFall replay;
    replay.m.y = 176 - 6;
    replay.m.SetV(-6);
    float apex = replay.m.y;
    for (int i = 0; i < 60; ++i) {
        replay.Step();
        apex = std::min(apex, replay.m.y);
    }
    EXPECT_EQ(jumpers[0].top, apex) << trace.Table();
    EXPECT_EQ(jumpers[1].top, apex - 64) << trace.Table();
    EXPECT_EQ(jumpers[1].takeoffs[1] - jumpers[1].takeoffs[0], jumpers[0].takeoffs[1] - jumpers[0].takeoffs[0]);
    EXPECT_GE(jumpers[3].top, 160) << "the ceiling's underside stops the rise\n" << trace.Table();
    EXPECT_LT(jumpers[3].takeoffs[1] - jumpers[3].takeoffs[0], jumpers[0].takeoffs[1] - jumpers[0].takeoffs[0]);
}

// Stomped before its walk start the jumper hands over a standing walker that then starts its own
// walk toward the player; stomped in the air moving right, the walker keeps 0.5 and falls.
TEST_F(KrennoTest, StompedJumperWalksOnAsAKrenno) {
    std::vector<std::string> rows = Blank();
    rows[12] = std::string(30, '#');
    rows[11][26] = 'P';
    Build(rows);
    enemykit::PlaceView(rig, 0, 0);
    CInstance* early = enemykit::Spawn(rig, R::obj_jumpingkrenno, 120, 176);
    CInstance* flying = enemykit::Spawn(rig, R::obj_jumpingkrenno, 40, 100, [&](CInstance* i) { rig.Set(i, "hspeed", 0.5); });
    rig.Step();
    const float ex = early->x, ey = early->y, fx = flying->x, fy = flying->y;
    const int mark = enemykit::Mark(rig);
    enemykit::PerformUser(early, player, 1);
    enemykit::PerformUser(flying, player, 1);
    const auto walkers = enemykit::Of(enemykit::Inventory(rig, mark), "obj_krenno");
    ASSERT_EQ(walkers.size(), 2u);
    EXPECT_EQ(walkers[0].x, ex);
    EXPECT_EQ(walkers[0].y, ey);
    EXPECT_EQ(walkers[0].hspeed, 0);
    EXPECT_EQ(walkers[1].x, fx);
    EXPECT_EQ(walkers[1].y, fy);
    EXPECT_EQ(walkers[1].hspeed, 0.5);
    enemykit::Trace trace{{walkers[0].instance, walkers[1].instance}, {"x", "y", "hspeed", "vspeed"}};
    trace.Step(rig, 3);
    EXPECT_EQ(rig.Num(walkers[0].instance, "hspeed"), 0.5) << "its own walk start, toward the player\n" << trace.Table();
    EXPECT_EQ(rig.Num(walkers[1].instance, "hspeed"), 0.5) << trace.Table();
    EXPECT_GT(walkers[1].instance->y, fy) << trace.Table();
}

// Two stomps in one bounce chain: the first squashes the sauvro to the enemy mask with its feet
// where they were and doubles its speed, scoring 100 with the chain's first note; the second
// flattens it facing its way and scores 200 with the next note. A kill leaves the parent's body
// below the current sprite.
TEST_F(KrennoTest, SauvroTakesTwoStomps) {
    std::vector<std::string> rows = Blank();
    rows[12] = std::string(30, '#');
    rows[11][26] = 'P';
    Build(rows);
    enemykit::PlaceView(rig, 0, 0);
    for (const double h : {0.5, -0.5, 0.0}) {
        SCOPED_TRACE(h);
        CInstance* s = enemykit::Spawn(rig, R::obj_sauvro, 168.5, 160, [&](CInstance* i) { rig.Set(i, "hspeed", h); });
        if (h != 0) rig.Set(s, "direct", h > 0 ? 1 : -1);
        const double bottom = rig.Num(s, "bbox_bottom");
        EXPECT_EQ(rig.Num(s, "bbox_bottom") - rig.Num(s, "bbox_top"), 31);
        rig.Set(player, "hitpoint", 0);
        const auto stomp = [&] {
            rig.Set(player, "x", 170);
            rig.Set(player, "y", s->y - 40);
            rig.Set(player, "vspeed", 2);
            rig.Set(player, "stompstyle", 0);
            rig.Set(player, "invincible", 0);
            rig.Set(player, "isswim", 0);
            const double before = rig.Get(nullptr, "score").Real();
            enemykit::PerformCollision(s, player);
            return rig.Get(nullptr, "score").Real() - before;
        };
        size_t from = rig.Log().size();
        EXPECT_EQ(stomp(), 100);
        EXPECT_EQ(Logged(from, "play snd_kick") - Logged(from, "play snd_kick2"), 1u);
        EXPECT_EQ(s->y, 176);
        EXPECT_EQ(s->sprite_index, R::spr_sauvro2);
        EXPECT_EQ(rig.Num(s, "mask_index"), R::spr_enemymask);
        EXPECT_EQ(rig.Num(s, "bbox_bottom"), bottom) << "the feet stay";
        EXPECT_EQ(rig.Num(s, "bbox_bottom") - rig.Num(s, "bbox_top"), 15);
        EXPECT_EQ(rig.Num(s, "bbox_right") - rig.Num(s, "bbox_left"), 15);
        EXPECT_EQ(rig.Num(s, "hspeed"), 2 * h);
        if (h == 0) {
            rig.Step(2);
            EXPECT_EQ(std::fabs(rig.Num(s, "hspeed")), 0.5) << "the walk start after the squash";
            rig.Set(s, "hspeed", 0);
        }
        const double direct = rig.Num(s, "direct");
        const float x = s->x, y = s->y;
        const int mark = enemykit::Mark(rig);
        from = rig.Log().size();
        EXPECT_EQ(stomp(), 200);
        EXPECT_EQ(Logged(from, "play snd_kick2"), 1u);
        EXPECT_TRUE(rig.Instances(R::obj_sauvro).empty());
        const auto flat = enemykit::Of(enemykit::Inventory(rig, mark), "obj_stomped");
        ASSERT_EQ(flat.size(), 1u);
        EXPECT_EQ(flat[0].x, std::nearbyint(x));
        EXPECT_EQ(flat[0].y, y);
        EXPECT_EQ(flat[0].sprite, R::spr_sauvro_sq);
        EXPECT_EQ(flat[0].xscale, direct);
        Clear(enemykit::Inventory(rig, mark));
    }
    // Killed: the parent's body at round(y + the current sprite's height).
    for (const bool squashed : {false, true}) {
        SCOPED_TRACE(squashed);
        CInstance* s = enemykit::Spawn(rig, R::obj_sauvro, 168.5, 150.75);
        if (squashed) {
            rig.Set(player, "x", 170);
            rig.Set(player, "y", s->y - 40);
            rig.Set(player, "vspeed", 2);
            enemykit::PerformCollision(s, player);
        }
        const float y = s->y;
        const int mark = enemykit::Mark(rig);
        enemykit::PerformUser(s, player, 0);
        const auto body = enemykit::Of(enemykit::Inventory(rig, mark), "obj_enemy_dead");
        ASSERT_EQ(body.size(), 1u);
        EXPECT_EQ(body[0].y, std::nearbyint(y + (squashed ? 16 : 32)));
        EXPECT_EQ(body[0].sprite, squashed ? R::spr_sauvro2 : R::spr_sauvro);
        Clear(enemykit::Inventory(rig, mark));
    }
}

// The fireball meeting each walker, by its collision with the enemy: the kill leaves the kind's
// body and no shell; the ball kicks, pops 100 over the enemy and bursts. The sauvro's body lies
// under its current height, tall or squashed.
TEST_F(KrennoTest, FireballKillsEachKindAndBursts) {
    std::vector<std::string> rows = Blank();
    rows[12] = std::string(30, '#');
    rows[11][28] = 'P';
    Build(rows);
    struct Row {
        const char* what;
        int object;
        bool squash;     // stomped once first (the sauvro)
        double bx, dy;   // the body's x; its y from the enemy's, rounded
        int sprite;
    };
    const double X = 168.5, Y = 150.75;
    const Row table[] = {
        {"green", R::obj_krenno, false, 160, 16, R::spr_shell},
        {"red", R::obj_krenno_red, false, 160, 16, R::spr_shell_red},
        {"hyper", R::obj_krenno_hyper, false, 160, 16, R::spr_shell_hyper},
        {"jumping", R::obj_jumpingkrenno, false, 160, 16, R::spr_shell},
        {"sauvro", R::obj_sauvro, false, 168, 32, R::spr_sauvro},
        {"sauvro squashed", R::obj_sauvro, true, 168, 16, R::spr_sauvro2},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.what);
        rig.Set(player, "x", 170);
        rig.Set(player, "y", 110);
        rig.Set(player, "vspeed", 2);
        CInstance* enemy = enemykit::Spawn(rig, row.object, X, Y, [&](CInstance* i) { rig.Set(i, "hspeed", 0.5); });
        if (row.squash) {
            rig.Set(player, "y", enemy->y - 40);
            enemykit::PerformCollision(enemy, player);
            ASSERT_EQ(enemy->sprite_index, R::spr_sauvro2);
        }
        const int id = enemy->id;
        const float ex = enemy->x, ey = enemy->y;
        CInstance* ball = enemykit::Spawn(rig, R::obj_fireball, X - 6, Y + 4, [&](CInstance* i) { rig.Set(i, "hspeed", 3); });
        const int ballId = ball->id;
        const int mark = enemykit::Mark(rig);
        const size_t from = rig.Log().size();
        const double scoreBefore = rig.Get(nullptr, "score").Real();
        rig.ClearUserEvents();
        kit::Call(B::audio_stop_all, player, player);  // a long table never runs out of voices
        enemykit::PerformCollision(ball, enemy);

        EXPECT_FALSE(Alive({row.object, id}));
        EXPECT_FALSE(Alive({R::obj_fireball, ballId}));
        const std::vector<Made> made = enemykit::Inventory(rig, mark);
        const auto body = enemykit::Of(made, "obj_enemy_dead");
        ASSERT_EQ(body.size(), 1u);
        EXPECT_EQ(body[0].x, row.bx);
        EXPECT_EQ(body[0].y, std::nearbyint(ey + row.dy));
        EXPECT_EQ(body[0].sprite, row.sprite);
        EXPECT_EQ(body[0].vspeed, -6);
        EXPECT_TRUE(enemykit::Of(made, "obj_shell").empty());
        EXPECT_TRUE(enemykit::Of(made, "obj_stomped").empty());
        const auto popup = enemykit::Of(made, "obj_score");
        ASSERT_EQ(popup.size(), 1u);
        EXPECT_EQ(popup[0].x, ex);
        EXPECT_EQ(popup[0].y, ey);
        EXPECT_EQ(rig.Get(nullptr, "score").Real() - scoreBefore, 100);
        const auto puff = enemykit::Of(made, "obj_smoke");
        ASSERT_EQ(puff.size(), 1u);
        EXPECT_EQ(puff[0].x, static_cast<float>(X - 14));
        EXPECT_EQ(Logged(from, "play snd_kick"), 1u);
        EXPECT_EQ(Logged(from, "play snd_bump"), 1u);
        EXPECT_EQ(made.size(), 3u) << "the body, the popup and the puff";
        for (const std::string& l : rig.UserEvents()) EXPECT_EQ(l.find("obj_vorlo#"), std::string::npos) << l;
        Clear(made);
    }
}

}  // namespace

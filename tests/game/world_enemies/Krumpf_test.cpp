// The stone crushers. The large one: the window under it that triggers it (only the angry face in
// that step), the fall in single precision (4.25 px a steady step), the thump with two puffs and the
// view's shake, the 60 still steps, the calm rise at 1 px a step through a one-way platform back to
// exactly where it hung; from any height it ends exactly on the floor; one standing on the ground
// lands in its first falling step. The small one:
// hops every 150 steps, right, left, right; only a hop's landing thumps; a wall sends a hop back.
#include "Castle.h"

#include <algorithm>
#include <cmath>

namespace ZK_UNITY_ID {

using castletest::CastleTest;
using enemykit::AlarmStep;
using enemykit::Armed;

size_t Played(const std::vector<std::string>& played, const char* sound) {
    return static_cast<size_t>(std::count(played.begin(), played.end(), sound));
}

// Crushers spawned around the player: 40 px to its right (x - 40 is the window's open left end)
// and 72 px to its left (x + 72 its open right end) do not trigger, 39 and 71 do; one as low as the
// player does not either. In the trigger step only the face changes.
TEST_F(CastleTest, KrumpfTriggersOnlyInsideTheWindowBelowIt) {
    ASSERT_NE(Build(worldtest::Floor({{10, 'P'}})), nullptr);
    const double px = player->x, py = player->y;
    struct Case {
        double dx, y;
        bool triggers;
    } const cases[] = {{-40, 32, false}, {-39, 32, true}, {71, 32, true}, {72, 32, false}, {60, py, false}};
    std::vector<CInstance*> crushers;
    for (const Case& c : cases) crushers.push_back(enemykit::Spawn(rig, R::obj_krumpf, px - c.dx, c.y));
    rig.Step();
    for (size_t k = 0; k < crushers.size(); ++k) {
        SCOPED_TRACE(cases[k].dx);
        CInstance* c = crushers[k];
        EXPECT_EQ(rig.Num(c, "ready"), cases[k].triggers ? 1 : 0);
        EXPECT_EQ(rig.Num(c, "image_index"), cases[k].triggers ? 1 : 0);
        EXPECT_EQ(c->y, cases[k].y) << "it does not move in the trigger step";
        EXPECT_EQ(rig.Num(c, "vspeed"), 0);
        EXPECT_EQ(rig.Num(c, "gravity"), 0);
    }
    rig.Step(20);
    for (size_t k = 0; k < crushers.size(); ++k)
        if (!cases[k].triggers) {
            EXPECT_EQ(rig.Num(crushers[k], "ready"), 0) << cases[k].dx;
        }
}

// A crusher 64 px over the floor, the player below it: the fall replayed in single precision, the
// landing on the floor with one thump and a puff at each lower corner, the view shaking while the
// thump sounds, 60 steps still, then a calm rise through a one-way platform to y = ystart exactly.
// The section reaches well above and below the view, so that no room edge holds the view still.
TEST_F(CastleTest, KrumpfFallsThumpsWaitsAndRisesBack) {
    std::vector<std::string> rows = worldtest::Floor({{8, 'P'}});  // the player's x is 136
    rows.insert(rows.begin(), 8, std::string(24, '.'));
    rows.insert(rows.end(), 8, std::string(24, '.'));
    rows[14][5] = 'U';
    const double top = 224, ground = 288;  // the crusher's y hanging and landed
    CInstance* ctrl = Build(rows);
    ASSERT_NE(ctrl, nullptr);
    CInstance* k = One(R::obj_krumpf);
    ASSERT_NE(k, nullptr);
    ASSERT_EQ(k->x, 80);
    ASSERT_EQ(k->y, top);
    const size_t line = rig.Log().size();
    enemykit::Trace trace{{k}, {"y", "vspeed", "gravity", "ready", "image_index"}};
    trace.Step(rig);
    ASSERT_EQ(rig.Num(k, "ready"), 1) << "triggered";

    enemykit::EnemyFall fall;
    fall.m.x = 80;
    fall.m.y = static_cast<float>(top);
    bool steady = false;
    int landed = -1, mark = 0;
    for (int n = 0; n < 60 && landed < 0; ++n) {
        mark = enemykit::Mark(rig);
        const float before = k->y;
        trace.Step(rig);
        fall.Step();
        if (rig.Num(k, "ready") == 2) {
            landed = rig.StepNumber();
            break;
        }
        // The last step before the floor is the vertical move's own approach.
        if (fall.m.y <= ground) {
            ASSERT_EQ(k->y, fall.m.y) << trace.Table();
        }
        steady = steady || k->y - before == 4.25f;
    }
    ASSERT_GT(landed, 0) << trace.Table();
    EXPECT_TRUE(steady) << "4.25 px a steady step" << trace.Table();
    EXPECT_EQ(k->y, ground) << "on the floor";
    EXPECT_EQ(rig.Num(k, "image_index"), 1) << "still angry on the ground";
    const auto smoke = enemykit::Of(enemykit::Inventory(rig, mark), "obj_smoke");
    ASSERT_EQ(smoke.size(), 2u);
    EXPECT_EQ(smoke[0].x + smoke[1].x, 76 + 100);
    EXPECT_EQ(std::min(smoke[0].x, smoke[1].x), 76);
    EXPECT_EQ(smoke[0].y, ground + 16);
    EXPECT_EQ(smoke[1].y, ground + 16);
    EXPECT_EQ(Played(rig.PlayedSince(line), "snd_krumpf"), 1u);

    rig.Create(R::obj_solidtop, 80, top + 32);  // a one-way platform in the way up
    const int rise = AlarmStep(landed, 60, Armed::Later);
    const double view = rig.Num(ctrl, "view_yview", 0);
    bool shook = false;
    while (rig.StepNumber() < rise - 1) {
        trace.Step(rig);
        ASSERT_EQ(k->y, ground) << trace.Table();
        ASSERT_EQ(rig.Num(k, "ready"), 2);
        shook = shook || std::fabs(rig.Num(ctrl, "view_yview", 0) - view) == 4;
    }
    EXPECT_TRUE(shook) << "the view shakes while the thump sounds";
    trace.Step(rig);
    EXPECT_EQ(rig.Num(k, "ready"), 3) << trace.Table();
    EXPECT_EQ(rig.Num(k, "image_index"), 0) << "calm as it starts to rise";
    EXPECT_EQ(k->y, ground - 1);
    for (double y = ground - 2; y >= top; --y) {
        trace.Step(rig);
        ASSERT_EQ(k->y, y) << trace.Table();
    }
    trace.Step(rig);
    EXPECT_EQ(k->y, top) << trace.Table();
    EXPECT_EQ(rig.Num(k, "ystart"), top);
    EXPECT_EQ(rig.Num(k, "ready"), 0);
    EXPECT_EQ(rig.Num(k, "vspeed"), 0);
    EXPECT_EQ(Played(rig.PlayedSince(line), "snd_krumpf"), 1u);
}

// Dropped from every quarter-pixel height over 8 px, the crusher's fall ends on the floor at y 160
// (the floor's top at 192) with one thump, still there 30 steps on. On the way the shared vertical
// move's whole-pixel box can let it into the floor for a step or two, never by a whole 4.25-px step:
// its look ahead falls short of the floor by a fraction, and its landing puts a box whose y rounded
// up a row high, where it does not stand, so it falls once more before it lands.
TEST_F(CastleTest, KrumpfLandsOnTheFloorFromAnyHeight) {
    ASSERT_NE(Build(worldtest::Floor({{12, 'P'}}, 60)), nullptr);
    const double px = player->x;
    int dipped = 0;
    for (double h = 0; h < 8; h += 0.25) {
        SCOPED_TRACE(h);
        // In the window, clear of the player, so that it lands beside it.
        CInstance* k = enemykit::Spawn(rig, R::obj_krumpf, px - 60, 100 - h);
        const size_t line = rig.Log().size();
        enemykit::Trace trace{{k}, {"y", "vspeed", "gravity", "ready", "bbox_bottom"}};
        int in = 0;
        for (int n = 0; n < 120 && rig.Num(k, "ready") != 2; ++n) {
            trace.Step(rig);
            if (rig.Num(k, "bbox_bottom") > 191) {
                ++in;
                ASSERT_LT(k->y - 160, 4.25) << trace.Table();
            }
        }
        ASSERT_EQ(rig.Num(k, "ready"), 2) << trace.Table();
        EXPECT_LE(in, 2) << "two steps in the floor at most" << trace.Table();
        dipped += in;
        EXPECT_EQ(k->y, 160) << trace.Table();
        EXPECT_EQ(Played(rig.PlayedSince(line), "snd_krumpf"), 1u);
        trace.Step(rig, 30);
        EXPECT_EQ(k->y, 160) << trace.Table();
        kit::Call(B::instance_destroy, k, k);
        kit::Call(B::audio_stop_all, player, player);
        rig.Step();
    }
    EXPECT_GT(dipped, 0) << "some heights round up";
}

// A crusher standing on a block with the player below it: triggered in the first step, landed
// (thump, puffs) in the second, without moving.
TEST_F(CastleTest, KrumpfOnTheGroundLandsInItsFirstFallingStep) {
    std::vector<std::string> rows = worldtest::Floor({{8, 'P'}});
    castletest::Fill(rows, 5, 11, 2, 1, '#');
    ASSERT_NE(Build(rows), nullptr);
    CInstance* k = enemykit::Spawn(rig, R::obj_krumpf, 80, 144);
    const size_t line = rig.Log().size();
    rig.Step();
    ASSERT_EQ(rig.Num(k, "ready"), 1);
    const int mark = enemykit::Mark(rig);
    rig.Step();
    EXPECT_EQ(rig.Num(k, "ready"), 2);
    EXPECT_EQ(k->y, 144);
    EXPECT_EQ(enemykit::Of(enemykit::Inventory(rig, mark), "obj_smoke").size(), 2u);
    EXPECT_EQ(Played(rig.PlayedSince(line), "snd_krumpf"), 1u);
}

// Two small crushers dropped from the air: the first landing is silent; they hop every 150 steps
// (vspeed -7.5, hspeed ±1.425), right, left, right, each landing stopping with a thump. The one next
// to a wall is sent back by it and still stops with the thump.
TEST_F(CastleTest, KrimpelHopsToAndFro) {
    std::vector<std::string> rows = worldtest::Floor({{1, 'P'}});
    castletest::Fill(rows, 15, 2, 1, 10, '#');  // too high to hop over
    ASSERT_NE(Build(rows), nullptr);
    const int from = rig.StepNumber();
    CInstance* free = enemykit::Spawn(rig, R::obj_krimpel, 96, 150);
    CInstance* walled = enemykit::Spawn(rig, R::obj_krimpel, 192, 150);
    const size_t line = rig.Log().size();
    enemykit::Trace trace{{free, walled}, {"x", "y", "hspeed", "vspeed", "gravity"}};
    std::vector<int> hops;
    std::vector<double> ways;
    bool turnedBack = false;
    size_t bumps = 0;
    double lastH = 0, reach = 0;
    // The engine's gravity leaves a trace of sideways speed: zero is zero within the epsilon.
    const auto moving = [](double h) { return std::fabs(h) > 1e-6; };
    for (int n = 0; n < 470; ++n) {
        trace.Step(rig);
        const double h = rig.Num(free, "hspeed");
        if (moving(h) && !moving(lastH)) {
            hops.push_back(rig.StepNumber() - from);
            ways.push_back(h);
            EXPECT_NEAR(rig.Num(free, "vspeed"), -7.5 + 0.35, 1e-5) << "the hop, then the small crusher's pull";
        }
        if (!moving(h) && moving(lastH)) ++bumps;
        lastH = h;
        if (rig.Num(walled, "hspeed") < 0 && hops.size() == 1) turnedBack = true;
        reach = std::max(reach, rig.Num(walled, "bbox_right"));
        if (n == 100) {
            EXPECT_EQ(Played(rig.PlayedSince(line), "snd_bump"), 0u) << "the first landing is silent";
        }
    }
    EXPECT_EQ(hops, (std::vector<int>{150, 300, 450})) << trace.Table();
    ASSERT_EQ(ways.size(), 3u);
    EXPECT_EQ(ways[0], static_cast<float>(1.425));
    EXPECT_EQ(ways[1], static_cast<float>(-1.425));
    EXPECT_EQ(ways[2], static_cast<float>(1.425));
    EXPECT_EQ(bumps, 2u) << "the third hop is still in the air";
    EXPECT_TRUE(turnedBack) << trace.Table();
    EXPECT_LE(reach, 240) << "the wall turns it back" << trace.Table();
    // Each landed hop of either crusher thumps once: two each.
    EXPECT_EQ(Played(rig.PlayedSince(line), "snd_bump"), 4u) << trace.Table();
}

}  // namespace

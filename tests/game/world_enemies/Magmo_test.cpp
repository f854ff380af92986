// The lava bubble over a lava pool: the cycle's steps (entry splash, hidden 10 steps later, rising
// 39 steps after that, the exit splash and sound 9 steps into the rise, 22.5 px up), the same every
// cycle; out of view no exit splash or sound; one cell above the lava a hop at the surface for ever;
// with no lava a fall for ever; drawn upside down exactly while falling.
#include "Drifters.h"

namespace ZK_UNITY_ID {

using enemykit::AlarmStep;
using enemykit::Armed;
using enemykit::Ref;
using BubbleTest = drifttest::DriftTest;

// `width` cells of the flat map with lava on row 11 over columns [from, to) of each pool.
std::vector<std::string> Pools(int width, const std::vector<std::pair<int, int>>& pools) {
    std::vector<std::string> rows = enemykit::Flat(width);
    for (auto [from, to] : pools)
        for (int c = from; c < to; ++c) rows[11][static_cast<size_t>(c)] = 'L';
    return rows;
}

struct Cycle {
    int entry, hidden, rising, exit;
};

// Two bubbles three cells above their pools, one in the view and one far right of it (never
// culled): each cycle's entry, hiding, rise and exit come at the runner's alarm steps, the entry
// splash at (x, y + 4) for both, the exit splash at (x, y - 4) 22.5 px into the rise and one sound,
// only for the bubble in view. The draw log shows each bubble upside down exactly while it falls,
// and nothing while it hides.
TEST_F(BubbleTest, CyclesThroughTheLavaAtTheRunnersSteps) {
    std::vector<std::string> rows = Pools(80, {{5, 15}, {60, 70}});
    rows[8][10] = rows[8][65] = 'M';
    rows[11][2] = 'P';
    ASSERT_NE(Build(rows), nullptr);
    enemykit::PlaceView(rig, 0, 0);
    CInstance* near = nullptr;
    CInstance* far = nullptr;
    for (CInstance* b : rig.Instances(R::obj_magmo)) (b->x < 384 ? near : far) = b;
    ASSERT_NE(near, nullptr);
    ASSERT_NE(far, nullptr);
    rig.LogCalls({"draw_sprite_ext"});
    enemykit::Trace trace{{near, far}, {"y", "vspeed", "ready", "visible"}};
    std::vector<Cycle> cycles;
    Cycle now{};
    double hiddenY = 0;
    int entries[2] = {0, 0};
    for (int k = 0; k < 260; ++k) {
        const double readyBefore = rig.Num(near, "ready"), visibleBefore = rig.Num(near, "visible");
        const double farReady = rig.Num(far, "ready");
        const int mark = enemykit::Mark(rig);
        const size_t line = rig.Log().size();
        trace.Step(rig);
        const int step = rig.StepNumber();
        const auto made = enemykit::Inventory(rig, mark);
        const std::vector<std::string> sounds = rig.PlayedSince(line);
        const double y = rig.Num(near, "y");
        // What the step made, bubble by bubble.
        size_t splashes = 0;
        for (const auto& m : made) {
            ASSERT_EQ(m.object, "obj_smoke") << trace.Table();
            ASSERT_EQ(m.sprite, R::spr_lavasplash) << trace.Table();
            ++splashes;
        }
        if (readyBefore == 0 && rig.Num(near, "ready") == 1) {
            now = {step, AlarmStep(step, 10, Armed::Later), 0, 0};
            now.rising = AlarmStep(now.hidden, 40, Armed::ThisStep);
            now.exit = AlarmStep(now.rising, 10, Armed::ThisStep);
            ++entries[0];
            const auto s = std::find_if(made.begin(), made.end(), [&](const enemykit::Made& m) { return m.x == near->x; });
            ASSERT_NE(s, made.end()) << trace.Table();
            EXPECT_NEAR(s->y, y + 4, 1e-4) << trace.Table();
        }
        if (farReady == 0 && rig.Num(far, "ready") == 1) {
            ++entries[1];
            EXPECT_EQ(std::count_if(made.begin(), made.end(), [&](const enemykit::Made& m) { return m.x == far->x; }), 1)
                << "the entry splash is made out of view too";
        }
        if (now.entry && step == now.hidden) {
            ASSERT_EQ(visibleBefore, 1) << trace.Table();
            ASSERT_EQ(rig.Num(near, "visible"), 0) << trace.Table();
            hiddenY = y;
        }
        if (now.entry && step > now.hidden && step < now.rising) {
            ASSERT_EQ(y, hiddenY) << trace.Table();
        }
        if (now.entry && step == now.rising) {
            ASSERT_EQ(rig.Num(near, "visible"), 1) << trace.Table();
            ASSERT_EQ(rig.Num(near, "vspeed"), -2.5) << trace.Table();
        }
        if (now.entry && step == now.exit) {
            // The alarm runs before this step's move: 9 moves of the rise so far.
            const auto s = std::find_if(made.begin(), made.end(), [&](const enemykit::Made& m) { return m.x == near->x; });
            ASSERT_NE(s, made.end()) << trace.Table();
            EXPECT_NEAR(s->y, hiddenY - 22.5 - 4, 1e-4) << trace.Table();
            EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "snd_magmo"), 1) << "only the bubble in view sounds";
            EXPECT_EQ(splashes, 1u) << trace.Table();
            cycles.push_back(now);
        } else {
            ASSERT_EQ(std::count(sounds.begin(), sounds.end(), "snd_magmo"), 0) << step << trace.Table();
        }
        // Its draw: none while hidden, else upside down exactly while falling.
        std::vector<std::vector<double>> mine;
        for (const auto& d : Draws(line))
            if (d.size() == 9 && d[0] == R::spr_magmo && d[2] == near->x) mine.push_back(d);
        if (rig.Num(near, "visible") == 0) {
            ASSERT_TRUE(mine.empty()) << trace.Table();
        } else {
            ASSERT_EQ(mine.size(), 1u) << trace.Table();
            const bool falling = rig.Num(near, "vspeed") > 0;
            ASSERT_EQ(mine[0][5], falling ? -1 : 1) << trace.Table();
            ASSERT_NEAR(mine[0][3], falling ? std::nearbyint(y) + 16 : y, 1e-3) << trace.Table();
        }
    }
    ASSERT_GE(cycles.size(), 2u) << trace.Table();
    EXPECT_EQ(entries[0], entries[1]) << "the bubble out of view keeps cycling";
    EXPECT_EQ(cycles[1].entry - cycles[0].entry, cycles[1].exit - cycles[0].exit) << "the same period every cycle";
}

// One cell above the lava the rise ends still in the lava, so the bubble only hops at the surface,
// never above where it was placed, and keeps doing so; a bubble with no lava under it falls for
// ever (never destroyed, even far below the room).
TEST_F(BubbleTest, OneCellAboveTheLavaItHopsAndWithoutLavaItFallsForEver) {
    std::vector<std::string> rows = Pools(24, {{5, 15}});
    rows[10][10] = rows[2][20] = 'M';
    rows[11][2] = 'P';
    ASSERT_NE(Build(rows), nullptr);
    CInstance* hopper = nullptr;
    CInstance* faller = nullptr;
    for (CInstance* b : rig.Instances(R::obj_magmo)) (b->x < 200 ? hopper : faller) = b;
    ASSERT_NE(hopper, nullptr);
    ASSERT_NE(faller, nullptr);
    const Ref fallerRef(faller);
    const double ystart = hopper->y;
    // Each rise ends in the lava, so the next entry comes in the same step and ready never shows 0:
    // the hops are counted by the hiding.
    int hides = 0;
    double top = ystart + 100, before = 1;
    for (int k = 0; k < 2000; ++k) {
        rig.Step();
        const double visible = rig.Num(hopper, "visible");
        if (before == 1 && visible == 0) ++hides;
        before = visible;
        if (k >= 1000) top = std::min(top, rig.Num(hopper, "y"));
        ASSERT_GE(rig.Num(hopper, "y"), ystart) << k;
        ASSERT_TRUE(Alive(fallerRef)) << k;
    }
    EXPECT_GE(hides, 20);
    EXPECT_LT(top, ystart + 16) << "still hopping after 1000 steps";
    EXPECT_GT(faller->y, 2000.0 * 3);
    EXPECT_NEAR(rig.Num(faller, "vspeed"), 3.4, 1e-4);
}

}  // namespace

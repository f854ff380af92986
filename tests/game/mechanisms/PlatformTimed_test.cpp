// The timed platform in built sections: its count from a text on its cell (through the level's own
// modifiers), the digit it shows, the start by a stand, the ride right at 1 px a step with a wall
// that holds the rider, and the drop once the count runs out, replayed in single precision.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "StagePieces.h"

namespace ZK_UNITY_ID {

using enemykit::AlarmStep;
using enemykit::Armed;

const std::map<char, gamerig::Cell> kCells = {
    {'T', {"TIMED PLATFORM", "", "", ""}},
    {'5', {"TIMED PLATFORM", "", "", "TEXT:5"}},
    {'2', {"TIMED PLATFORM", "", "", "TEXT:12"}},
    {'0', {"TIMED PLATFORM", "", "", "TEXT:0"}},
    {'9', {"TIMED PLATFORM", "", "", "TEXT:99999999"}},
};

class PlatformTimed : public enemykit::SectionTest {
protected:
    // The map with the player on the floor at column 1, the view at the origin; the platforms left
    // to right.
    std::vector<CInstance*> Section(std::vector<std::string> rows) {
        rows[11][1] = 'P';
        if (!Build(rows, kCells) || !player) return {};
        enemykit::PlaceView(rig, 0, 0);
        rig.LogCalls({"draw_sprite"});
        std::vector<CInstance*> all = rig.Instances(R::obj_platformtimed);
        std::sort(all.begin(), all.end(), [](CInstance* a, CInstance* b) { return a->x < b->x; });
        return all;
    }
    void StandOn(CInstance* p, double dx = 16) { pieces::PlaceAt(rig, player, rig.Num(p, "x") + dx, rig.Num(p, "bbox_top") - 32); }
    void Away() { pieces::PlaceAt(rig, player, 24, 160); }
    // The player stands on p for one step (the view brought over it, as the player is kept in the
    // view) and leaves: the step of the start.
    int Start(CInstance* p) {
        enemykit::PlaceView(rig, rig.Num(p, "x") - 100, 0);
        StandOn(p);
        rig.Step();
        Away();
        return rig.StepNumber();
    }
    // The digit frames drawn on platform p in the next step, as "frame@x,y".
    std::vector<std::string> DigitsNextStep(CInstance* p) {
        const size_t from = rig.Log().size();
        rig.Step();
        const std::string head = "call draw_sprite(" + std::to_string(R::spr_numbers) + ", ";
        const std::string at = ", " + Text(rig.Num(p, "x") + 12) + ", " + Text(rig.Num(p, "y") + 4) + ")";
        std::vector<std::string> out;
        for (size_t i = from; i < rig.Log().size(); ++i) {
            const std::string& l = rig.Log()[i];
            const size_t h = l.find(head);
            if (h == std::string::npos || l.find(at) == std::string::npos) continue;
            out.push_back(l.substr(h + head.size(), l.find(at) - h - head.size()));
        }
        return out;
    }
    static std::string Text(double v) {
        char b[32];
        std::snprintf(b, sizeof b, "%g", v);
        return b;
    }
    // The drop from (x, y) at hspeed 1: friction 0.025 and gravity 0.125 from the alarm's step on,
    // vspeed capped at 1.5 in the end step.
    static gamerig::Float32Motion Drop(double x, double y) {
        gamerig::Float32Motion m;
        m.x = static_cast<float>(x);
        m.y = static_cast<float>(y);
        m.SetH(1);
        m.friction = 0.025f;
        m.gravity = 0.125f;
        return m;
    }
};

// The count each text gives, the digit shown (the count's frame, the ten frames wrapping), and the
// step of the drop after a stand: one alarm of 60 per second, the last one setting gravity.
TEST_F(PlatformTimed, CountFromItsTextShownAndRunDown) {
    std::vector<std::string> rows = enemykit::Flat(60);
    // The 5 rightmost: it travels 300 px right over nothing else.
    const char kinds[] = {'T', '2', '0', '5'};
    for (int k = 0; k < 4; ++k) rows[3][static_cast<size_t>(2 + 12 * k)] = kinds[k];
    const std::vector<CInstance*> ps = Section(rows);
    ASSERT_EQ(ps.size(), 4u);
    rig.Step(3);  // the texts are taken in the first collision phase and gone after
    EXPECT_EQ(rig.Instances(R::obj_cc_text).size(), 0u);
    struct Row {
        double time;
        std::vector<std::string> digit;
    };
    const Row table[] = {{1, {"1"}}, {12, {"12"}}, {0, {}}, {5, {"5"}}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(std::string("cell ") + kinds[k]);
        CInstance* p = ps[static_cast<size_t>(k)];
        EXPECT_EQ(rig.Num(p, "time"), table[k].time);
        EXPECT_EQ(DigitsNextStep(p), table[k].digit);
    }
    // The 5: the stand starts it right and shows 5, 4, ... one second each, and drops it after 300.
    CInstance* p = ps[3];
    const int start = Start(p);
    EXPECT_EQ(rig.Num(p, "ready"), 1);
    EXPECT_EQ(rig.Num(p, "hspeed"), 1);
    int at = start;
    for (int shown = 5; shown >= 1; --shown) {
        const int tick = AlarmStep(at, 60, Armed::Later);
        while (rig.StepNumber() < tick - 1) {
            ASSERT_EQ(DigitsNextStep(p), std::vector<std::string>{std::to_string(shown)});
        }
        ASSERT_EQ(rig.Num(p, "gravity"), 0);
        at = tick;
        if (shown > 1) {
            ASSERT_EQ(DigitsNextStep(p), std::vector<std::string>{std::to_string(shown - 1)});
        }
    }
    EXPECT_EQ(at, start + 300);
    EXPECT_TRUE(DigitsNextStep(p).empty()) << "the count has run out";
    EXPECT_EQ(rig.Num(p, "gravity"), 0.125f);
    EXPECT_EQ(rig.Num(p, "time"), 0);
    // The "0" drops one second after its stand, and shows no digit before.
    CInstance* zero = ps[2];
    const int zeroStart = Start(zero);
    while (rig.StepNumber() < zeroStart + 59) {
        ASSERT_TRUE(DigitsNextStep(zero).empty());
    }
    EXPECT_EQ(rig.Num(zero, "gravity"), 0);
    rig.Step();
    EXPECT_EQ(rig.Num(zero, "gravity"), 0.125f);
    EXPECT_EQ(rig.Num(zero, "time"), -1);
}

// The default count of 1: the drop comes 60 steps after the stand, 59 px right of the start (it
// moves from the next step), then sideways speed dies away by friction while vspeed is held at 1.5.
// A rider goes right with it at 1 px a step until a wall stands at its leading edge.
TEST_F(PlatformTimed, CarriesRightThenDropsSlowingSideways) {
    std::vector<std::string> rows = enemykit::Flat(40);
    rows[6][4] = 'T';
    rows[4][8] = '#';  // a wall at the rider's height
    rows[5][8] = '#';
    const std::vector<CInstance*> ps = Section(rows);
    ASSERT_EQ(ps.size(), 1u);
    CInstance* p = ps[0];
    StandOn(p, 20);
    enemykit::Trace trace{{p, player}, {"x", "y", "hspeed", "vspeed"}};
    trace.Step(rig);
    const int start = rig.StepNumber();
    ASSERT_EQ(rig.Num(p, "hspeed"), 1);
    EXPECT_EQ(rig.Num(player, "x"), 64 + 20 + 1) << "carried in the start's end step";
    // The rider's box (x - 5 .. x + 4) would meet the wall at 128 past an x of 123.
    while (rig.StepNumber() < start + 59) {
        trace.Step(rig);
        const int k = rig.StepNumber() - start;
        ASSERT_EQ(rig.Num(p, "x"), 64 + k) << trace.Table();
        ASSERT_EQ(rig.Num(player, "x"), std::min(85.0 + k, 123.0)) << trace.Table();
        ASSERT_EQ(rig.Num(player, "y"), 64) << trace.Table();
    }
    Away();
    gamerig::Float32Motion m = Drop(64 + 59, 96);
    for (int k = 0; k < 50; ++k) {
        m.Step();
        if (m.vspeed > 1.5f) m.SetV(1.5);
        trace.Step(rig);
        ASSERT_EQ(rig.Num(p, "x"), m.x) << trace.Table();
        ASSERT_EQ(rig.Num(p, "y"), m.y) << trace.Table();
        ASSERT_EQ(rig.Num(p, "hspeed"), m.hspeed) << trace.Table();
        ASSERT_LE(rig.Num(p, "vspeed"), 1.5) << trace.Table();
    }
    EXPECT_LT(rig.Num(p, "hspeed"), 0.5) << "slowed sideways\n" << trace.Table();
    EXPECT_EQ(rig.Num(p, "vspeed"), 1.5) << trace.Table();
}

// A count far past what a level may hold is capped at 65,535; its digit is that count's frame (5
// once the ten frames wrap), and it counts down with nothing reported.
TEST_F(PlatformTimed, HugeCountIsCappedAndCounts) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[6][4] = '9';
    const std::vector<CInstance*> ps = Section(rows);
    ASSERT_EQ(ps.size(), 1u);
    CInstance* p = ps[0];
    const size_t console = rig.ConsoleLines().size();
    rig.Step();
    EXPECT_EQ(rig.Num(p, "time"), 65535);
    EXPECT_EQ(DigitsNextStep(p), std::vector<std::string>{"65535"});
    Start(p);
    rig.Step(125);
    EXPECT_EQ(rig.Num(p, "time"), 65533);
    EXPECT_EQ(DigitsNextStep(p), std::vector<std::string>{"65533"});
    EXPECT_EQ(rig.ConsoleLines().size(), console);
}

}  // namespace

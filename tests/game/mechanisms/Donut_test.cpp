// The donuts in built sections: the fall timer a plain donut forgets and a red one keeps, the donut
// stood on from the section's first step, the carry down, other footing that holds the player, and
// the shake, which moves only the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "StagePieces.h"

namespace ZK_UNITY_ID {

using enemykit::AlarmStep;
using enemykit::Armed;

const std::map<char, gamerig::Cell> kCells = {{'D', {"DONUT", "", "", ""}}, {'R', {"RED DONUT", "", "", ""}}};

class Donut : public enemykit::SectionTest {
protected:
    // The donuts in the map's order, left to right.
    std::vector<CInstance*> Section(std::vector<std::string> rows, bool playerOnFloor = true) {
        if (playerOnFloor) rows[11][1] = 'P';
        if (!Build(rows, kCells) || !player) return {};
        enemykit::PlaceView(rig, 0, 0);
        std::vector<CInstance*> all = rig.Instances(R::obj_donut);
        for (CInstance* r : rig.Instances(R::obj_donut_red)) all.push_back(r);
        std::sort(all.begin(), all.end(), [](CInstance* a, CInstance* b) { return a->x < b->x; });
        return all;
    }
    void StandOn(CInstance* d, double dx = 8) { pieces::PlaceAt(rig, player, rig.Num(d, "x") + dx, rig.Num(d, "y") - 32); }
    void Away() { pieces::PlaceAt(rig, player, 24, 160); }
};

// Hopping on and off a plain donut every 20 steps for 200 steps never drops it: each step off re-arms
// its timer at 30. Staying on it drops it in the 30th step after the last re-arm, at 2 px a step,
// and carries the player down.
TEST_F(Donut, PlainDonutForgetsAPlayerWhoStepsOff) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[8][10] = 'D';
    const std::vector<CInstance*> ds = Section(rows);
    ASSERT_EQ(ds.size(), 1u);
    CInstance* d = ds[0];
    enemykit::Trace trace{{d, player}, {"y", "vspeed"}};
    for (int hop = 0; hop < 10; ++hop) {
        if (hop % 2 == 0) StandOn(d);
        else Away();
        trace.Step(rig, 20);
        ASSERT_EQ(rig.Num(d, "vspeed"), 0) << trace.Table();
        ASSERT_EQ(rig.Num(d, "shake"), hop % 2 == 0 ? 1 : 0) << trace.Table();
    }
    // The last step off re-armed it; staying from the next step on.
    const int rearmed = rig.StepNumber();
    StandOn(d);
    const int drop = AlarmStep(rearmed, 30, Armed::Later);
    while (rig.StepNumber() < drop - 1) {
        trace.Step(rig);
        ASSERT_EQ(rig.Num(d, "y"), 128) << trace.Table();
    }
    for (int k = 1; k <= 20; ++k) {
        trace.Step(rig);
        ASSERT_EQ(rig.Num(d, "y"), 128 + 2 * k) << trace.Table();
        ASSERT_EQ(rig.Num(player, "y"), 96 + 2 * k) << "carried down\n" << trace.Table();
        ASSERT_EQ(rig.Num(d, "shake"), 0) << trace.Table();
    }
}

// The red donut's first touch dooms it: one step on, and it falls 30 steps after the timer's last
// re-arm, still shaking after the player has left.
TEST_F(Donut, RedDonutFallsAfterOneTouch) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[8][10] = 'R';
    const std::vector<CInstance*> ds = Section(rows);
    ASSERT_EQ(ds.size(), 1u);
    CInstance* d = ds[0];
    rig.Step(5);
    const int rearmed = rig.StepNumber();
    StandOn(d);
    rig.Step();
    Away();
    enemykit::Trace trace{{d}, {"y", "vspeed", "shake"}};
    const int drop = AlarmStep(rearmed, 30, Armed::Later);
    while (rig.StepNumber() < drop - 1) {
        trace.Step(rig);
        ASSERT_EQ(rig.Num(d, "vspeed"), 0) << trace.Table();
        ASSERT_EQ(rig.Num(d, "shake"), 1) << trace.Table();
    }
    trace.Step(rig);
    EXPECT_EQ(rig.Num(d, "vspeed"), 2) << trace.Table();
    EXPECT_EQ(rig.Num(d, "y"), 130) << trace.Table();
}

// A donut the player stands on from the section's first end step never had its timer armed, so it
// stays however long the player stands there. The plain one, once the player has stepped off for a
// step, drops 30 steps later if stood on again; the red one, which arms only while it does not
// shake, never falls.
TEST_F(Donut, StoodOnFromTheFirstEndStep) {
    for (char kind : {'D', 'R'}) {
        SCOPED_TRACE(kind);
        std::vector<std::string> rows = enemykit::Flat();
        rows[8][10] = kind;
        rows[7][10] = 'P';
        const std::vector<CInstance*> ds = Section(rows, false);
        ASSERT_EQ(ds.size(), 1u);
        CInstance* d = ds[0];
        ASSERT_EQ(rig.Num(player, "bbox_bottom"), 127);
        enemykit::Trace trace{{d, player}, {"y", "vspeed"}};
        trace.Step(rig, 100);
        ASSERT_EQ(rig.Num(d, "vspeed"), 0) << trace.Table();
        ASSERT_EQ(rig.Num(d, "alarm", 0), -1) << trace.Table();
        Away();
        trace.Step(rig);
        EXPECT_EQ(rig.Num(d, "alarm", 0), kind == 'D' ? 30 : -1) << trace.Table();
        StandOn(d);
        trace.Step(rig, 40);  // a falling plain donut is still in the room
        EXPECT_EQ(rig.Num(d, "vspeed"), kind == 'D' ? 2 : 0) << trace.Table();
        EXPECT_EQ(rig.Num(d, "shake"), kind == 'D' ? 0 : 1) << trace.Table();
    }
}

// A falling donut under a player who also stands on a block carries nothing: the player stays on the
// block while the donut falls away.
TEST_F(Donut, OtherFootingHoldsThePlayer) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[8][10] = 'D';
    rows[8][11] = '#';
    const std::vector<CInstance*> ds = Section(rows);
    ASSERT_EQ(ds.size(), 1u);
    CInstance* d = ds[0];
    rig.Step();       // its timer armed
    StandOn(d, 16);  // its box 171 .. 180 over the donut (160 .. 175) and the block
    enemykit::Trace trace{{d, player}, {"y", "vspeed"}};
    trace.Step(rig, 50);
    ASSERT_EQ(rig.Num(d, "vspeed"), 2) << trace.Table();
    EXPECT_GT(rig.Num(d, "y"), 128 + 10) << trace.Table();
    EXPECT_EQ(rig.Num(player, "y"), 96) << trace.Table();
}

// While stood on, the picture is drawn at x - 1 and x + 1 in turns of 2 steps (at x while still);
// the box never moves.
TEST_F(Donut, ShakeMovesOnlyThePicture) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[8][10] = 'D';
    const std::vector<CInstance*> ds = Section(rows);
    ASSERT_EQ(ds.size(), 1u);
    CInstance* d = ds[0];
    rig.LogCalls({"draw_sprite"});
    rig.Step();
    StandOn(d);
    std::vector<double> drawn;
    for (int k = 0; k < 12; ++k) {
        const size_t from = rig.Log().size();
        rig.Step();
        ASSERT_EQ(rig.Num(d, "bbox_left"), 160);
        ASSERT_EQ(rig.Num(d, "x"), 160);
        const std::string head = "call draw_sprite(" + std::to_string(R::spr_donut) + ", 0, ";
        int found = 0;
        for (size_t i = from; i < rig.Log().size(); ++i)
            if (const size_t at = rig.Log()[i].find(head); at != std::string::npos) {
                drawn.push_back(std::stod(rig.Log()[i].substr(at + head.size())));
                ++found;
            }
        ASSERT_EQ(found, 1);
    }
    // The stand is seen in the first step's end step; the shake clock ticks every 2 steps from the
    // donut's creation, so its first tick after that comes in the second or third step.
    EXPECT_EQ(drawn[0], 160);
    size_t first = 1;
    while (first < drawn.size() && drawn[first] == 160) ++first;
    ASSERT_LE(first, 2u);
    for (size_t k = first; k < drawn.size(); ++k) EXPECT_EQ(drawn[k], ((k - first) / 2) % 2 == 0 ? 161 : 159) << "step " << k;
}

}  // namespace

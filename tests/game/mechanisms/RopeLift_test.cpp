// The rope lifts in built sections: the rope's length from a text modifier (drawn and climbable), a
// rope of no length, the climber carried one step late around the circle, the engine noise near the
// view, the draw of a very long rope; the touch-started lift's start by a climb, its engine pace at a
// speed marker, its stop at an end marker and its turn at a direction marker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "StagePieces.h"

namespace ZK_UNITY_ID {

const std::map<char, gamerig::Cell> kCells = {
    {'R', {"MOVING ROPE", "", "", ""}},
    {'3', {"MOVING ROPE", "", "", "TEXT:3"}},
    {'0', {"MOVING ROPE", "", "", "TEXT:0"}},
    {'C', {"MOVING ROPE", "CLOCKWISE", "", ""}},
    {'L', {"MOVING ROPE", "", "", "TEXT:20"}},
    {'H', {"MOVING ROPE", "", "", "TEXT:65535"}},
    {'T', {"TOUCH-START MOVING ROPE", "", "", ""}},
    {'2', {"", "SPEED", "", "TEXT:2"}},
};

class RopeLift : public enemykit::SectionTest {
protected:
    // The lifts (both kinds) left to right, the player on the floor at column 2.
    std::vector<CInstance*> Section(std::vector<std::string> rows) {
        rows[rows.size() - 2][2] = 'P';
        if (!Build(rows, kCells) || !player) return {};
        enemykit::PlaceView(rig, 0, 0);
        std::vector<CInstance*> all = rig.Instances(R::obj_movingrope);
        for (CInstance* t : rig.Instances(R::obj_movingrope_touch)) all.push_back(t);
        std::sort(all.begin(), all.end(), [](CInstance* a, CInstance* b) { return a->x < b->x; });
        return all;
    }
    CInstance* Rope(CInstance* lift) const { return pieces::Kept(rig, lift, "rope", R::obj_movingrope_rope); }
    // The player hanging on the rope, climbing, its box 3 px into the rope's first cell.
    void Climb(CInstance* lift) {
        pieces::PlaceBox(rig, player, rig.Num(lift, "x") + 3, rig.Num(lift, "y") + 19);
        rig.Set(player, "state", 3);
        rig.Set(player, "gravity", 0);
    }
    bool Climbable(CInstance* at, double x, double y) const {
        return kit::Ne(kit::Call(B::collision_point, at, at, x, y, R::obj_climb, 0, 0), kit::kNoone);
    }
    // The steps in which the engine noise started, from log line `from` on.
    std::vector<int> EngineSteps(size_t from) const {
        std::vector<int> steps;
        for (size_t k = from; k < rig.Log().size(); ++k)
            if (rig.Log()[k].find(": play snd_engine") != std::string::npos) steps.push_back(std::stoi(rig.Log()[k]));
        return steps;
    }
    // The draw_sprite calls of the lift's sprite in the log from line `from` on, as "frame,x,y".
    std::vector<std::string> RopeDraws(size_t from) const {
        std::vector<std::string> out;
        const std::string head = "call draw_sprite(" + std::to_string(R::spr_movingrope) + ", ";
        for (size_t k = from; k < rig.Log().size(); ++k)
            if (const size_t at = rig.Log()[k].find(head); at != std::string::npos) {
                std::string args = rig.Log()[k].substr(at + head.size());
                args = args.substr(0, args.find(')'));
                args.erase(std::remove(args.begin(), args.end(), ' '), args.end());
                out.push_back(args);
            }
        return out;
    }
};

// "TEXT:3" gives three climbable cells, drawn as two segments and the end; "TEXT:0" leaves the block
// alone: nothing drawn under it, nothing to climb. The plain lift keeps one cell.
TEST_F(RopeLift, TheTextSetsTheRopesLength) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[2][4] = '3';
    rows[2][10] = '0';
    rows[2][16] = 'R';
    const std::vector<CInstance*> lifts = Section(rows);
    ASSERT_EQ(lifts.size(), 3u);
    rig.Step(2);
    rig.LogCalls({"draw_sprite"});
    const size_t from = rig.Log().size();
    rig.Step();
    const std::vector<std::string> draws = RopeDraws(from);
    const std::vector<std::string> expected = {"0,64,32",  "1,64,48",  "1,64,64",  "2,64,80",
                                               "0,160,32", "0,256,32", "2,256,48"};
    std::vector<std::string> sorted = draws;
    std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
        const auto key = [](const std::string& s) {
            const size_t c1 = s.find(','), c2 = s.find(',', c1 + 1);
            return std::make_pair(std::stod(s.substr(c1 + 1, c2 - c1 - 1)), std::stod(s.substr(c2 + 1)));
        };
        return key(a) < key(b);
    });
    EXPECT_EQ(sorted, expected);

    struct Case {
        CInstance* lift;
        double length;
        int climbable;
    };
    for (const Case& c : {Case{lifts[0], 3, 3}, Case{lifts[1], 0, 0}, Case{lifts[2], 1, 1}}) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(rig.Num(c.lift, "ropelength"), c.length);
        CInstance* rope = Rope(c.lift);
        ASSERT_NE(rope, nullptr);
        EXPECT_EQ(rig.Num(rope, "image_yscale"), c.length);
        const double x = rig.Num(c.lift, "x") + 8, y = rig.Num(c.lift, "y");
        int cells = 0;
        for (int k = 1; k <= 5; ++k)
            for (double dy : {0.0, 8.0, 15.0}) {
                const bool in = Climbable(c.lift, x, y + 16 * k + dy);
                EXPECT_EQ(in, k <= c.climbable) << "cell " << k << " row " << dy;
                if (in && dy == 8) ++cells;
            }
        EXPECT_EQ(cells, c.climbable);
    }
}

// A climber on a circling lift goes each step by the velocity the lift had at the end step before:
// the rope copies the lift's speeds in its end step and hands them on in the next collision phase.
TEST_F(RopeLift, AClimberGoesWithTheLiftOneStepLate) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[2][10] = 'C';
    const std::vector<CInstance*> lifts = Section(rows);
    ASSERT_EQ(lifts.size(), 1u);
    CInstance* lift = lifts[0];
    ASSERT_EQ(rig.Num(lift, "type"), 1);
    rig.Step();
    Climb(lift);
    CInstance* rope = Rope(lift);
    ASSERT_NE(rope, nullptr);
    enemykit::Trace trace{{lift, rope, player}, {"x", "y"}};
    float px = static_cast<float>(rig.Num(player, "x")), py = static_cast<float>(rig.Num(player, "y"));
    float h = static_cast<float>(rig.Num(rope, "xspeed")), v = static_cast<float>(rig.Num(rope, "yspeed"));
    for (int k = 1; k <= 120; ++k) {
        trace.Step(rig);
        ASSERT_EQ(rig.Num(player, "state"), 3) << trace.Table();
        ASSERT_EQ(rig.Num(rope, "ison"), 1) << trace.Table();
        px = static_cast<float>(static_cast<double>(px) + h);
        py = static_cast<float>(static_cast<double>(py) + v);
        ASSERT_EQ(rig.Num(player, "x"), px) << trace.Table();
        ASSERT_EQ(rig.Num(player, "y"), py) << trace.Table();
        // What the rope hands on next: the lift's speeds before this end step's turn.
        h = static_cast<float>(rig.Num(rope, "xspeed"));
        v = static_cast<float>(rig.Num(rope, "yspeed"));
        ASSERT_EQ(rig.Num(rope, "x"), rig.Num(lift, "x")) << trace.Table();
        ASSERT_EQ(rig.Num(rope, "y"), static_cast<float>(rig.Num(lift, "y") + 16)) << trace.Table();
    }
    EXPECT_GT(rig.Num(lift, "y"), 32 + 20) << "it has curved down\n" << trace.Table();
}

// The engine noise every 15 steps while the block or its rope is near the view; none once both lie
// more than 16 px beyond it.
TEST_F(RopeLift, TheEngineDronesWhileTheBlockOrTheRopeIsInView) {
    std::vector<std::string> rows = enemykit::Flat();
    rows.insert(rows.begin(), 40, std::string(rows[0].size(), ' '));
    rows[1][10] = 'L';
    const std::vector<CInstance*> lifts = Section(rows);
    ASSERT_EQ(lifts.size(), 1u);
    CInstance* lift = lifts[0];
    rig.Step();
    ASSERT_EQ(rig.Num(lift, "ropelength"), 20);
    // The block's box is 16 .. 31, the rope's 32 .. 351.
    const double viewHeight = rig.Num(lift, "view_hview", 0);
    struct Case {
        const char* what;
        double viewY;
        size_t plays;
    };
    const Case cases[] = {
        {"both in view", 0, 4},
        {"only the rope in view", 300, 4},
        {"both away", 368, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        enemykit::PlaceView(rig, 0, c.viewY);
        ASSERT_EQ(rig.Num(lift, "view_yview", 0), c.viewY);
        const size_t from = rig.Log().size();
        rig.Step(60);
        const std::vector<int> plays = EngineSteps(from);
        EXPECT_EQ(plays.size(), c.plays);
        for (size_t k = 1; k < plays.size(); ++k) EXPECT_EQ(plays[k] - plays[k - 1], 15);
    }
    EXPECT_GT(viewHeight, 0);
}

// A rope 65,535 cells long draws only the pieces that meet the view: the block and the view's height
// of pieces, the same picture at a bounded cost.
TEST_F(RopeLift, AVeryLongRopeDrawsOnlyWhatTheViewShows) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[2][10] = 'H';
    const std::vector<CInstance*> lifts = Section(rows);
    ASSERT_EQ(lifts.size(), 1u);
    rig.Step(2);
    ASSERT_EQ(rig.Num(lifts[0], "ropelength"), 65535);
    rig.LogCalls({"draw_sprite"});
    const size_t from = rig.Log().size();
    rig.Step();
    const std::vector<std::string> draws = RopeDraws(from);
    const double vh = rig.Num(lifts[0], "view_hview", 0);
    ASSERT_GT(draws.size(), 2u);
    EXPECT_EQ(draws[0], "0,160,32");
    EXPECT_LE(draws.size(), static_cast<size_t>(vh / 16) + 3);
    // The pieces run from the block down, every one a segment (the end lies far below).
    for (size_t k = 1; k < draws.size(); ++k) EXPECT_EQ(draws[k], "1,160," + std::to_string(32 + 16 * k));
    EXPECT_GE(32 + 16 * (draws.size() - 1) + 16, vh) << "down to the view's bottom";
}

class TouchRopeLift : public RopeLift {};

// Standing on the block or touching the rope without climbing leaves it waiting; the first climb
// starts it in the next step, right at one pixel a step, with the engine noise every 15 steps.
TEST_F(TouchRopeLift, AClimbStartsItAStepLater) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[2][6] = 'T';
    const std::vector<CInstance*> lifts = Section(rows);
    ASSERT_EQ(lifts.size(), 1u);
    CInstance* lift = lifts[0];
    ASSERT_EQ(lift->object_index, R::obj_movingrope_touch);
    CInstance* rope = Rope(lift);
    ASSERT_NE(rope, nullptr);
    pieces::PlaceAt(rig, player, 104, 0);
    rig.Step(10);
    EXPECT_EQ(rig.Num(player, "y"), 0) << "stood on the block";
    EXPECT_EQ(rig.Num(lift, "speed"), 0);
    Climb(lift);
    rig.Set(player, "state", 2);
    rig.Step();
    EXPECT_EQ(rig.Num(rope, "ison"), 0) << "touched without climbing";
    EXPECT_EQ(rig.Num(lift, "speed"), 0);
    Climb(lift);
    const size_t from = rig.Log().size();
    rig.Step();
    const int climbed = rig.StepNumber();
    EXPECT_EQ(rig.Num(rope, "ison"), 1);
    EXPECT_EQ(rig.Num(lift, "speed"), 0) << "the rope is read in the next step";
    rig.Step();
    EXPECT_EQ(rig.Num(lift, "speed"), 1);
    EXPECT_EQ(rig.Num(lift, "direction"), 0);
    EXPECT_EQ(rig.Num(lift, "x"), 97);
    rig.Step(40);
    const std::vector<int> plays = EngineSteps(from);
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0], enemykit::AlarmStep(climbed + 1, 15, enemykit::Armed::Later));
    EXPECT_EQ(plays[1] - plays[0], 15);
}

// Started by a climb, it meets a speed marker of 2 (the noise then every 8 steps), a direction marker
// that turns it down on first touch, and an end marker: stopped there, the pending beat sounds once
// more and no other follows; climbing again does not restart it. The first climb comes before the
// lift's first end step, while the rope has no speeds from it yet: it moves the climber by nothing.
TEST_F(TouchRopeLift, SpeedTurnAndEndMarkersOnItsWay) {
    std::vector<std::string> rows = enemykit::Flat(40);
    rows[1][2] = 'T';
    rows[1][6] = '2';
    rows[1][14] = 'v';
    rows[8][14] = 'E';
    const std::vector<CInstance*> lifts = Section(rows);
    ASSERT_EQ(lifts.size(), 1u);
    CInstance* lift = lifts[0];
    ASSERT_EQ(rig.Num(lift, "y"), 16);
    Climb(lift);
    const double climberX = rig.Num(player, "x"), climberY = rig.Num(player, "y");
    const size_t from = rig.Log().size();
    enemykit::Trace trace{{lift}, {"x", "y", "speed", "direction", "type"}};
    trace.Step(rig);
    EXPECT_EQ(rig.Num(player, "x"), climberX);
    EXPECT_EQ(rig.Num(player, "y"), climberY);
    EXPECT_EQ(Logged(from, "dialog"), 0u);
    trace.Step(rig);
    rig.Set(player, "x", 40);
    rig.Set(player, "y", 160);
    rig.Set(player, "state", 0);
    ASSERT_EQ(rig.Num(lift, "speed"), 1) << trace.Table();
    // At speed 1 its box first meets the speed marker's cell (96) at x 81.
    while (rig.Num(lift, "speed") == 1 && rig.StepNumber() < 400) trace.Step(rig);
    ASSERT_EQ(rig.Num(lift, "speed"), 2) << trace.Table();
    EXPECT_EQ(rig.Num(lift, "x"), 81) << trace.Table();
    // The down marker's cell starts at 224: turned when the box first reaches it.
    while (rig.Num(lift, "direction") == 0 && rig.StepNumber() < 400) trace.Step(rig);
    ASSERT_EQ(rig.Num(lift, "direction"), 270) << trace.Table();
    EXPECT_GE(rig.Num(lift, "x") + 15, 224) << trace.Table();
    EXPECT_LT(rig.Num(lift, "x") + 15, 226) << "on first touch\n" << trace.Table();
    while (rig.Num(lift, "type") != 4 && rig.StepNumber() < 400) trace.Step(rig);
    ASSERT_EQ(rig.Num(lift, "type"), 4) << trace.Table();
    const int stopped = rig.StepNumber();
    EXPECT_EQ(rig.Num(lift, "speed"), 0);
    const double x = rig.Num(lift, "x"), y = rig.Num(lift, "y");
    Climb(lift);
    trace.Step(rig, 60);
    EXPECT_EQ(rig.Num(lift, "speed"), 0) << "a climb does not restart it";
    EXPECT_EQ(rig.Num(lift, "x"), x);
    EXPECT_EQ(rig.Num(lift, "y"), y);

    const std::vector<int> plays = EngineSteps(from);
    ASSERT_GE(plays.size(), 4u);
    // The beat is re-armed only in its own alarm: 15 steps apart at speed 1, 8 once the speed marker
    // has acted; the pending beat sounds once after the stop, and none follows it.
    int fast = 0;
    for (size_t k = 1; k < plays.size(); ++k) {
        const int gap = plays[k] - plays[k - 1];
        EXPECT_TRUE(gap == 15 || gap == 8) << gap;
        if (gap == 8) ++fast;
    }
    EXPECT_GE(fast, 3);
    EXPECT_GT(plays.back(), stopped) << "the pending beat after the stop";
    EXPECT_LE(plays.back(), stopped + 8);
}

}  // namespace

// The touch-started platform in built sections: the start by a landing and the carry in the same end
// step, the start heading from the marker on its cell, the speed markers (a resting platform on one
// starts untouched, one of speed 0 holds it until the next stand), the hang at an end marker in
// mid-air and the capped sink with its rider, and the end of it out of the room.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "StagePieces.h"

namespace ZK_UNITY_ID {

using enemykit::AlarmStep;
using enemykit::Armed;

const std::map<char, gamerig::Cell> kCells = {
    {'T', {"TOUCH-START MOVING PLATFORM", "", "", ""}},     {'u', {"TOUCH-START MOVING PLATFORM", "UP", "", ""}},
    {'d', {"TOUCH-START MOVING PLATFORM", "DOWN", "", ""}}, {'l', {"TOUCH-START MOVING PLATFORM", "LEFT", "", ""}},
    {'r', {"TOUCH-START MOVING PLATFORM", "RIGHT", "", ""}}, {'3', {"TOUCH-START MOVING PLATFORM", "SPEED", "", "TEXT:3"}},
    {'0', {"", "SPEED", "", "TEXT:0"}},
};

class PlatformTouch : public enemykit::SectionTest {
protected:
    // The map with the player on the floor at column 2; the platforms in creation order.
    std::vector<CInstance*> Section(std::vector<std::string> rows) {
        rows[11][2] = 'P';
        if (!Build(rows, kCells) || !player) return {};
        enemykit::PlaceView(rig, 0, 0);
        std::vector<CInstance*> all = rig.Instances(R::obj_platform_touch);
        std::sort(all.begin(), all.end(), [](CInstance* a, CInstance* b) { return a->x < b->x; });
        return all;
    }
    // The player standing still on the platform's middle.
    void StandOn(CInstance* p) { pieces::PlaceAt(rig, player, rig.Num(p, "x") + 24, rig.Num(p, "bbox_top") - 32); }
    void Away() { pieces::PlaceAt(rig, player, 40, 160); }
    // The player stands on it for one step and leaves.
    void Start(CInstance* p) {
        StandOn(p);
        rig.Step();
        Away();
    }
};

// Dropped onto a waiting platform, the player lands: the end step in which its box first reaches
// the platform's top row starts it, whatever the player's state. The player, still airborne there,
// rides from the next step on, in step with the platform. Before it, the platform rests.
TEST_F(PlatformTouch, LandingStartsItAndItCarriesTheLandedPlayer) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[8][10] = 'T';
    const std::vector<CInstance*> ps = Section(rows);
    ASSERT_EQ(ps.size(), 1u);
    CInstance* p = ps[0];
    ASSERT_EQ(rig.Num(p, "bbox_top"), 128);
    pieces::PlaceAt(rig, player, 184, 70);
    rig.Set(player, "state", 2);
    enemykit::Trace trace{{player, p}, {"x", "y", "vspeed", "speed"}};
    int steps = 0;
    while (rig.Num(p, "speed") == 0 && steps < 60) {
        ASSERT_EQ(rig.Num(p, "x"), 160) << trace.Table();
        trace.Step(rig);
        ++steps;
    }
    ASSERT_GT(steps, 3) << "it fell a while before landing\n" << trace.Table();
    EXPECT_EQ(rig.Num(p, "speed"), 1) << trace.Table();
    EXPECT_EQ(rig.Num(p, "direction"), 0);
    EXPECT_EQ(rig.Num(p, "x"), 160) << "it starts moving in the next motion";
    EXPECT_EQ(rig.Num(player, "bbox_bottom"), 128) << "the first end step its box meets the top row\n" << trace.Table();
    EXPECT_EQ(rig.Num(player, "state"), 2);
    EXPECT_EQ(rig.Num(player, "x"), 184) << trace.Table();
    for (int k = 1; k <= 20; ++k) {
        trace.Step(rig);
        ASSERT_EQ(rig.Num(p, "x"), 160 + k) << trace.Table();
        ASSERT_EQ(rig.Num(player, "x"), 184 + k) << trace.Table();
        ASSERT_EQ(rig.Num(player, "y"), 96) << trace.Table();
    }
}

// The marker on its cell decides the heading of the start: up, down, left; right with a right marker
// or none. Each starts in the end step of the first stand, at one pixel a step.
TEST_F(PlatformTouch, StartHeadingFromTheMarkerOnItsCell) {
    std::vector<std::string> rows = enemykit::Flat(40);
    const char kinds[] = {'u', 'd', 'l', 'r', 'T'};
    for (int k = 0; k < 5; ++k) rows[6][static_cast<size_t>(5 + 7 * k)] = kinds[k];
    const std::vector<CInstance*> ps = Section(rows);
    ASSERT_EQ(ps.size(), 5u);
    struct Row {
        double type, direction, hspeed, vspeed;
    };
    const Row table[] = {{1, 90, 0, -1}, {2, 270, 0, 1}, {3, 180, -1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}};
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(std::string("cell ") + kinds[k]);
        CInstance* p = ps[static_cast<size_t>(k)];
        ASSERT_EQ(rig.Num(p, "x"), 80 + 112 * k);
        EXPECT_EQ(rig.Num(p, "type"), table[k].type);
        rig.Step();
        EXPECT_EQ(rig.Num(p, "speed"), 0) << "untouched, it rests";
        enemykit::PlaceView(rig, rig.Num(p, "x") - 100, 0);  // the player is kept in the view
        StandOn(p);
        rig.Step();
        EXPECT_EQ(rig.Num(p, "speed"), 1);
        EXPECT_EQ(rig.Num(p, "direction"), table[k].direction);
        EXPECT_EQ(rig.Num(p, "hspeed"), table[k].hspeed);
        EXPECT_EQ(rig.Num(p, "vspeed"), table[k].vspeed);
        Away();
    }
}

// Resting on a speed marker of speed 3 it sets off right at once, untouched. A speed marker of speed
// 0 on its way holds it while it overlaps; a stand restarts it at 1, and with the player riding it
// creeps a pixel a step off the marker and travels on.
TEST_F(PlatformTouch, SpeedMarkersStartAndHoldIt) {
    std::vector<std::string> rows = enemykit::Flat(40);
    rows[4][1] = '3';
    rows[8][2] = 'T';
    rows[8][12] = '0';
    const std::vector<CInstance*> ps = Section(rows);
    ASSERT_EQ(ps.size(), 2u);
    CInstance* fast = ps[0];
    CInstance* slow = ps[1];
    ASSERT_EQ(rig.Num(fast, "y"), 64);
    ASSERT_EQ(rig.Num(slow, "y"), 128);
    // The marker's own number comes from its text in the same collision phase, perhaps after the
    // platform has read the default of 1.
    rig.Step();
    EXPECT_GT(rig.Num(fast, "speed"), 0);
    EXPECT_EQ(rig.Num(fast, "direction"), 0);
    rig.Step();
    EXPECT_EQ(rig.Num(fast, "speed"), 3);
    const double x0 = rig.Num(fast, "x");
    rig.Step();
    EXPECT_EQ(rig.Num(fast, "x"), x0 + 3);

    StandOn(slow);
    rig.Step();
    ASSERT_EQ(rig.Num(slow, "speed"), 1);
    Away();
    // Its box (48 px) first meets the marker at x 192 when its left edge reaches 145.
    enemykit::Trace trace{{slow}, {"x", "speed"}};
    trace.Step(rig, 200);
    EXPECT_EQ(rig.Num(slow, "x"), 145) << trace.Table();
    EXPECT_EQ(rig.Num(slow, "speed"), 0) << trace.Table();
    StandOn(slow);
    for (int k = 1; k <= 70; ++k) trace.Step(rig);
    EXPECT_GT(rig.Num(slow, "x"), 207) << "past the marker\n" << trace.Table();
    Away();
    const double past = rig.Num(slow, "x");
    trace.Step(rig, 10);
    EXPECT_EQ(rig.Num(slow, "speed"), 1) << trace.Table();
    EXPECT_EQ(rig.Num(slow, "x"), past + 10) << trace.Table();
}

// Stopped by an end marker in mid-air it holds its rider for 60 steps; then gravity 0.05 sinks both,
// vspeed capped at 1.5 in the end step, so the first capped motion moves 1.5499996 px (values of the
// single-precision replay). A right marker it sinks onto turns it right at its speed.
TEST_F(PlatformTouch, HangsAtAnEndMarkerThenSinksWithItsRider) {
    std::vector<std::string> rows = enemykit::Flat(40);
    rows[4][2] = 'T';
    rows[4][8] = 'E';
    const std::vector<CInstance*> ps = Section(rows);
    ASSERT_EQ(ps.size(), 1u);
    CInstance* p = ps[0];
    StandOn(p);
    enemykit::Trace trace{{p, player}, {"x", "y", "vspeed"}};
    // Its right edge reaches the marker's cell (128) at x 81.
    int stop = 0;
    while (rig.Num(p, "type") != 4 && stop < 200) {
        trace.Step(rig);
        ++stop;
    }
    ASSERT_EQ(rig.Num(p, "type"), 4) << trace.Table();
    EXPECT_EQ(rig.Num(p, "x"), 81);
    // The alarm's step already moves it by the new gravity.
    const int sink = AlarmStep(stop, 60, Armed::Later);
    for (int s = stop + 1; s < sink; ++s) {
        trace.Step(rig);
        ASSERT_EQ(rig.Num(p, "y"), 64) << trace.Table();
        ASSERT_EQ(rig.Num(player, "y"), 32) << trace.Table();
    }
    gamerig::Float32Motion m;
    m.x = 81;
    m.y = 64;
    m.gravity = 0.05f;
    int firstCapped = -1;
    float firstCappedMove = 0;
    for (int k = 1; k <= 45; ++k) {
        m.Step();
        if (m.vspeed > 1.5f && firstCapped < 0) {
            firstCapped = k;
            firstCappedMove = m.vspeed;
        }
        if (m.vspeed > 1.5f) m.SetV(1.5);
        trace.Step(rig);
        ASSERT_EQ(rig.Num(p, "gravity"), 0.05f) << trace.Table();
        ASSERT_EQ(rig.Num(p, "y"), m.y) << trace.Table();
        ASSERT_EQ(rig.Num(p, "vspeed"), m.vspeed) << trace.Table();
        ASSERT_EQ(rig.Num(player, "y"), std::ceil(rig.Num(p, "bbox_top") - 32)) << "the rider sinks with it\n" << trace.Table();
    }
    // The cap first bites after the 31st motion, which moved by 1.4999996 + 0.05.
    EXPECT_EQ(firstCapped, 31);
    EXPECT_EQ(firstCappedMove, 1.5499996f);
}

// During the fall the markers still act: a right marker turns the sinking velocity right; gravity
// goes on pulling it down.
TEST_F(PlatformTouch, MarkersStillTurnItWhileItSinks) {
    std::vector<std::string> rows = enemykit::Flat(40);
    rows[2][2] = 'T';
    rows[2][5] = 'E';
    rows[7][3] = '>';
    const std::vector<CInstance*> ps = Section(rows);
    ASSERT_EQ(ps.size(), 1u);
    CInstance* p = ps[0];
    Start(p);
    enemykit::Trace trace{{p}, {"x", "y", "hspeed", "vspeed", "type"}};
    int k = 0;
    while (rig.Num(p, "type") != 4 && k++ < 100) trace.Step(rig);
    while (rig.Num(p, "hspeed") < 0.01 && k++ < 400) trace.Step(rig);
    ASSERT_EQ(rig.Num(p, "type"), 4) << trace.Table();
    EXPECT_GT(rig.Num(p, "hspeed"), 0) << trace.Table();
    EXPECT_GE(rig.Num(p, "bbox_bottom"), 112) << "turned only on reaching the marker\n" << trace.Table();
    const double x = rig.Num(p, "x"), y = rig.Num(p, "y");
    trace.Step(rig, 20);
    EXPECT_GT(rig.Num(p, "x"), x) << trace.Table();
    EXPECT_GT(rig.Num(p, "y"), y) << "gravity still pulls\n" << trace.Table();
}

// Travelling out of the room sideways it is destroyed in the first step its box lies wholly outside.
TEST_F(PlatformTouch, LeavingTheRoomSidewaysDestroysIt) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[8][20] = 'T';
    const std::vector<CInstance*> ps = Section(rows);
    ASSERT_EQ(ps.size(), 1u);
    enemykit::Ref p = ps[0];
    Start(ps[0]);
    // Room width 384: gone once its box (x .. x + 47) has passed the last column.
    double last = 0;
    for (int k = 0; k < 100 && Alive(p); ++k) {
        last = rig.Num(Live(p), "x");
        ASSERT_EQ(last, 320 + k);
        rig.Step();
    }
    EXPECT_FALSE(Alive(p));
    EXPECT_GE(last, 383);
    EXPECT_LE(last, 384);
}

}  // namespace

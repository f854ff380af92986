// The flezzer in built sections: its heading from the marker on its cell, the wait while it is more
// than 16 px out of view, its end out of the room, and the rider it carries sideways until a wall
// holds the rider.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "StagePieces.h"

namespace ZK_UNITY_ID {

const std::map<char, gamerig::Cell> kCells = {
    {'f', {"FLEZZER", "", "", ""}},         {'u', {"FLEZZER", "UP", "", ""}},   {'d', {"FLEZZER", "DOWN", "", ""}},
    {'l', {"FLEZZER", "LEFT", "", ""}},     {'r', {"FLEZZER", "RIGHT", "", ""}},
};

class Flezzer : public enemykit::SectionTest {
protected:
    std::vector<CInstance*> Section(std::vector<std::string> rows) {
        rows[11][1] = 'P';
        if (!Build(rows, kCells) || !player) return {};
        enemykit::PlaceView(rig, 0, 0);
        std::vector<CInstance*> all = rig.Instances(R::obj_flezzer);
        std::sort(all.begin(), all.end(), [](CInstance* a, CInstance* b) { return a->x < b->x; });
        return all;
    }
};

// The heading is the marker's (left without one), at half a pixel a step from the first step.
TEST_F(Flezzer, HeadingFromTheMarkerOnItsCell) {
    std::vector<std::string> rows = enemykit::Flat();
    const char kinds[] = {'f', 'l', 'u', 'd', 'r'};
    for (int k = 0; k < 5; ++k) rows[5][static_cast<size_t>(3 + 4 * k)] = kinds[k];
    const std::vector<CInstance*> fs = Section(rows);
    ASSERT_EQ(fs.size(), 5u);
    const double directions[] = {180, 180, 90, 270, 0};
    const double dx[] = {-1, -1, 0, 0, 1}, dy[] = {0, 0, -1, 1, 0};
    std::vector<std::pair<double, double>> at;
    for (CInstance* f : fs) at.push_back({rig.Num(f, "x"), rig.Num(f, "y")});
    rig.Step(4);
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(std::string("cell ") + kinds[k]);
        CInstance* f = fs[static_cast<size_t>(k)];
        EXPECT_EQ(rig.Num(f, "direction"), directions[k]);
        EXPECT_EQ(rig.Num(f, "speed"), 0.5);
        EXPECT_EQ(rig.Num(f, "x"), at[static_cast<size_t>(k)].first + 2 * dx[k]);
        EXPECT_EQ(rig.Num(f, "y"), at[static_cast<size_t>(k)].second + 2 * dy[k]);
    }
}

// Placed far out of view it waits; the step after the view comes within 16 px it flies, and a
// flezzer that leaves the room is gone.
TEST_F(Flezzer, WaitsOutOfViewAndEndsOutOfTheRoom) {
    std::vector<std::string> rows = enemykit::Flat(80);
    rows[5][60] = 'f';
    rows[5][0] = 'f';
    const std::vector<CInstance*> fs = Section(rows);
    ASSERT_EQ(fs.size(), 2u);
    CInstance* far = fs[1];
    const enemykit::Ref near = fs[0];
    const double width = rig.Num(player, "view_wview", 0);
    ASSERT_GT(width, 0);
    // Its left edge more than 16 px past the view's right edge: it waits (after the one move its
    // speed from Create makes before its first end step).
    enemykit::PlaceView(rig, 960 - 17 - width, 0);
    rig.Step();
    const double x = rig.Num(far, "x"), left = rig.Num(far, "bbox_left");
    ASSERT_GE(x, 959.5);
    rig.Step(30);
    EXPECT_EQ(rig.Num(far, "x"), x);
    EXPECT_EQ(rig.Num(far, "speed"), 0);
    enemykit::PlaceView(rig, left - 17 - width, 0);
    rig.Step(5);
    EXPECT_EQ(rig.Num(far, "x"), x);
    enemykit::PlaceView(rig, left - 16 - width, 0);
    rig.Step();
    EXPECT_EQ(rig.Num(far, "x"), x) << "the speed counts from the next motion";
    EXPECT_EQ(rig.Num(far, "speed"), 0.5);
    rig.Step(10);
    EXPECT_EQ(rig.Num(far, "x"), x - 5);
    // The one at the room's left edge has waited while the view was away; back in view it flies on,
    // and its box wholly out of the room ends it.
    enemykit::PlaceView(rig, 0, 0);
    for (int k = 0; k < 100 && Alive(near); ++k) rig.Step();
    EXPECT_FALSE(Alive(near));
}

// A player standing on a flezzer flying right goes with it until a wall stands at its leading edge;
// the flezzer flies on beneath.
TEST_F(Flezzer, CarriesSidewaysUntilAWallHoldsTheRider) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[8][6] = 'r';
    rows[6][9] = '#';
    rows[7][9] = '#';
    const std::vector<CInstance*> fs = Section(rows);
    ASSERT_EQ(fs.size(), 1u);
    CInstance* f = fs[0];
    pieces::PlaceAt(rig, player, 104, 96);
    enemykit::Trace trace{{f, player}, {"x", "y"}};
    const double x = rig.Num(f, "x");
    trace.Step(rig, 85);  // the wall holds the rider from step 72; it flies on beneath until step 96
    // The wall's left column is 144: at x 140 the rider's box (its edges whole pixels) ends on column
    // 144 and half a step on meets the wall.
    EXPECT_EQ(rig.Num(player, "x"), 140) << trace.Table();
    EXPECT_EQ(rig.Num(player, "y"), 96) << trace.Table();
    EXPECT_EQ(rig.Num(f, "x"), x + 42.5) << "it flies on beneath\n" << trace.Table();
}

}  // namespace

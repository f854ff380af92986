// The air pipes in built sections: the push table of each side (the stream's edges, the speed limit,
// the wall beside the player, the frog and penguin rule), streams adding up and lifting a standing
// player, a culled pipe, and the two lanes of bubbles from a seeded generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "StagePieces.h"

namespace ZK_UNITY_ID {

constexpr int kStep = 3, kStepNormal = 0;

const std::map<char, gamerig::Cell> kCells = {{'T', {"TOP BLOWPIPE", "", "", ""}},
                                               {'B', {"BOTTOM BLOWPIPE", "", "", ""}},
                                               {'l', {"LEFT BLOWPIPE", "", "", ""}},
                                               {'R', {"RIGHT BLOWPIPE", "", "", ""}}};

// One side as a test sees it: the stream rectangle and the lanes' base point from the pipe's (x, y),
// and which of the player's speeds it changes, which way.
struct Side {
    const char* name;
    int object;
    double l, t, r, b;
    double baseX, baseY;
    bool vertical;
    double sign;
};
const Side kSides[] = {
    {"top", R::obj_blowpipe_top, 0, -80, 32, 0, 0, 0, true, -1},
    {"bottom", R::obj_blowpipe_bottom, 0, 16, 32, 96, 0, 16, true, 1},
    {"left", R::obj_blowpipe_left, -80, 0, 0, 32, 0, 0, false, -1},
    {"right", R::obj_blowpipe_right, 16, 0, 96, 32, 16, 0, false, 1},
};

class AirPipe : public enemykit::SectionTest {
protected:
    // 24 × 13 cells: the four pipes in the air with their streams apart, the player on the floor.
    void FourPipes() {
        std::vector<std::string> rows = enemykit::Flat();
        rows[9][2] = 'T';
        rows[1][6] = 'B';
        rows[3][14] = 'l';
        rows[7][15] = 'R';
        rows[11][20] = 'P';
        ASSERT_NE(Build(rows, kCells), nullptr);
        ASSERT_NE(player, nullptr);
        base = rig.StepNumber();
    }
    CInstance* Pipe(const Side& s) const { return rig.Instances(s.object).at(0); }
    // The player's box put with its top-left corner at (left, top), at rest.
    void PlaceBox(double left, double top) {
        pieces::PlaceBox(rig, player, left, top);
        ASSERT_EQ(rig.Num(player, "bbox_left"), left);
        ASSERT_EQ(rig.Num(player, "bbox_top"), top);
    }
    double Height() const { return pieces::BoxHeight(rig, player); }
    // The player's box in the middle of the stream.
    void Centre(const Side& s, CInstance* pipe) {
        PlaceBox(pipe->x + (s.l + s.r) / 2 - 5, pipe->y + (s.t + s.b) / 2 - std::floor(Height() / 2));
    }
    double Along(const Side& s) const { return rig.Num(player, s.vertical ? "vspeed" : "hspeed"); }
    void SetAlong(const Side& s, double v) { rig.Set(player, s.vertical ? "vspeed" : "hspeed", v); }
    // The pipe's step alone, as the step phase runs it.
    void Push(CInstance* pipe) { enemykit::Perform(pipe, pipe, kStep, kStepNormal); }
    int Now() const { return rig.StepNumber() - base; }
    int base = 0;
};

// Per side: a box touching the stream rectangle's edge from outside by one pixel is in it (the
// rectangle is inclusive, 33 px across a 32 px mouth), one pixel further is not; the push adds 0.25
// along the stream while the speed along it is below 4 (so 4.25 at most) and slows a player going
// against it; the sideways streams push nobody with something solid 9 px beside it downstream; a
// frog or penguin is pushed only while it holds something.
TEST_F(AirPipe, PushTablePerSide) {
    FourPipes();
    const double height = Height();
    for (const Side& s : kSides) {
        SCOPED_TRACE(s.name);
        CInstance* pipe = Pipe(s);
        const double l = pipe->x + s.l, t = pipe->y + s.t, r = pipe->x + s.r, b = pipe->y + s.b;
        const double midX = (l + r) / 2 - 5, midY = (t + b) / 2 - std::floor(height / 2);
        struct Edge {
            const char* what;
            double inLeft, inTop, outLeft, outTop;
        };
        const Edge edges[] = {{"left edge", l - 9, midY, l - 10, midY},
                              {"right edge", r, midY, r + 1, midY},
                              {"top edge", midX, t - height + 1, midX, t - height},
                              {"bottom edge", midX, b, midX, b + 1}};
        for (const Edge& e : edges) {
            SCOPED_TRACE(e.what);
            PlaceBox(e.inLeft, e.inTop);
            Push(pipe);
            EXPECT_EQ(Along(s), s.sign * 0.25);
            PlaceBox(e.outLeft, e.outTop);
            Push(pipe);
            EXPECT_EQ(Along(s), 0);
        }
        struct Speed {
            double before, after;  // along the stream
        };
        const Speed speeds[] = {{3.75, 4}, {3.875, 4.125}, {4, 4}, {5, 5}, {-1, -0.75}};
        for (const Speed& v : speeds) {
            SCOPED_TRACE("speed along " + std::to_string(v.before));
            Centre(s, pipe);
            SetAlong(s, s.sign * v.before);
            Push(pipe);
            EXPECT_EQ(Along(s), s.sign * v.after);
        }
        if (!s.vertical) {
            // A solid covering the column at x + 9 downstream stops it; one a pixel beyond does not.
            for (double gap : {0.0, 1.0}) {
                SCOPED_TRACE(gap == 0 ? "wall at the column" : "wall a pixel beyond");
                Centre(s, pipe);
                const double column = rig.Num(player, "x") + s.sign * 9;
                const double wallLeft = s.sign > 0 ? column + gap : column - 15 - gap;
                CInstance* wall = rig.Create(R::obj_solid, wallLeft, rig.Num(player, "bbox_top"));
                Push(pipe);
                EXPECT_EQ(Along(s), gap == 0 ? 0 : s.sign * 0.25);
                kit::Destroy(wall, wall);
            }
        }
        const kit::Value powerup = kit::GetGlobal(V::powerup);
        struct Suit {
            int powerup, holding;
            bool pushed;
        };
        const Suit suits[] = {{6, 0, false}, {6, 2, true}, {14, 0, false}, {14, 1, true}, {2, 0, true}};
        for (const Suit& u : suits) {
            SCOPED_TRACE("power-up " + std::to_string(u.powerup) + " holding " + std::to_string(u.holding));
            kit::SetGlobal(V::powerup, u.powerup);
            rig.Set(player, "holding", u.holding);
            Centre(s, pipe);
            Push(pipe);
            EXPECT_EQ(Along(s), u.pushed ? s.sign * 0.25 : 0);
        }
        kit::SetGlobal(V::powerup, powerup);
        rig.Set(player, "holding", 0);
    }
}

// In play: a player in the air in two overlapping upward streams changes speed by two pushes more
// than in free fall, in one stream by one; a pipe culled beyond the view pushes nothing even where
// its stream reaches into the view, and blows no bubbles; a player standing over a pipe is lifted
// off its feet.
TEST_F(AirPipe, StreamsAddAndACulledPipeDoesNothing) {
    std::vector<std::string> rows = enemykit::Flat(60);
    rows[6][8] = 'T';
    rows[6][9] = 'T';
    rows[4][27] = 'l';
    rows[11][15] = 'P';
    ASSERT_NE(Build(rows, kCells), nullptr);
    ASSERT_NE(player, nullptr);
    // A pipe in the floor row, under the floor's tile.
    ASSERT_NE(rig.Create(R::obj_blowpipe_top, 48, 192), nullptr);
    enemykit::PlaceView(rig, 0, 0);
    rig.Step();
    CInstance* culled = nullptr;
    for (CInstance* p : rig.Instances(R::obj_blowpipe_left)) culled = p;
    EXPECT_EQ(culled, nullptr) << "the left pipe at x 432 lies beyond the view and its margin";
    // One step from rest with the box at `left` and top 40 (inside the streams' rows 16 to 96).
    const auto change = [&](double left, double top) {
        pieces::PlaceBox(rig, player, left, top);
        rig.Set(player, "gravity", 0);
        rig.Step();
        return rig.Num(player, "vspeed");
    };
    const double none = change(200, 40);
    const double one = change(129, 40);     // x 129 to 138: the first pipe's stream (128 to 160) only
    const double two = change(150, 40);     // x 150 to 159: both (128 to 160 and 144 to 176)
    EXPECT_NEAR(one, none - 0.25, 1e-6);
    EXPECT_NEAR(two, none - 0.5, 1e-6);
    // The culled left pipe's stream covers x 352 to 432, y 64 to 96.
    const double inCulled = change(360, 66);
    EXPECT_NEAR(rig.Num(player, "hspeed"), 0, 1e-6) << "no push from a culled pipe";
    EXPECT_NEAR(inCulled, none, 1e-6);

    // Standing on the floor over the pipe in the floor row: lifted off.
    rig.Set(player, "x", 56);
    rig.Set(player, "y", 160);
    rig.Set(player, "vspeed", 0);
    enemykit::Trace trace{{player}, {"y", "vspeed", "state"}};
    double highest = 160;
    for (int k = 0; k < 40; ++k) {
        trace.Step(rig);
        highest = std::min(highest, rig.Num(player, "y"));
    }
    // Weaker than the player's own fall, the stream only takes it off its feet again and again.
    EXPECT_LT(highest, 159) << trace.Table();
    for (CInstance* b : rig.Instances(R::obj_blownbubble)) EXPECT_LT(rig.Num(b, "xstart"), 416) << "none from the culled pipe";
}

// Seeded: both lanes of every pipe blow their first bubble 5 steps after the build, at the mouth;
// lane 0 sweeps its place one pixel a bubble over 1 to 13 px across the mouth (offsets 0 up to 11,
// down to -1 and up again), lane 1 over 17 to 29 px from offset 5; each lane's next bubble comes 5
// to 10 steps after the last; a bubble leaves the mouth at 6 px a step along the stream and is gone
// 30 steps after it was made.
TEST_F(AirPipe, BubblesSweepTheirLanesAndFadeAfterThirtySteps) {
    rig.Seed(7);
    FourPipes();
    rig.Seed(7);
    struct Bubble {
        int made, gone = -1;
        double across, along;
        int lane;
    };
    std::map<int, std::map<int, Bubble>> seen;  // by pipe side, by id
    std::map<int, int> sideOf;
    while (Now() < 300) {
        rig.Step();
        std::set<int> alive;
        for (CInstance* b : rig.Instances(R::obj_blownbubble)) {
            alive.insert(b->id);
            if (sideOf.count(b->id)) continue;
            for (int k = 0; k < 4; ++k) {
                const Side& s = kSides[k];
                CInstance* pipe = Pipe(s);
                const double bx = rig.Num(b, "xstart") - pipe->x - s.baseX, by = rig.Num(b, "ystart") - pipe->y - s.baseY;
                const double across = s.vertical ? bx : by, along = s.vertical ? by : bx;
                if (along != 0 || across < 0 || across > 32) continue;
                sideOf[b->id] = k;
                seen[k][b->id] = {Now(), -1, across, along, across < 16 ? 0 : 1};
                EXPECT_EQ(rig.Num(b, s.vertical ? "vspeed" : "hspeed"), s.sign * 5.8f) << s.name << ": 6 less one step of friction";
                EXPECT_FLOAT_EQ(rig.Num(b, "image_alpha"), 0.8f);
            }
            EXPECT_TRUE(sideOf.count(b->id)) << "a bubble at a pipe's mouth";
        }
        for (auto& [k, bubbles] : seen)
            for (auto& [id, bubble] : bubbles)
                if (bubble.gone < 0 && !alive.count(id)) bubble.gone = Now();
    }
    // A lane's offsets, from 0: up to 11, down to -1, and again every 24 bubbles.
    const int sweep[24] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, -1};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(kSides[k].name);
        std::vector<double> lanes[2];
        std::vector<int> steps[2];
        for (const auto& [id, bubble] : seen[k]) {
            lanes[bubble.lane].push_back(bubble.across);
            steps[bubble.lane].push_back(bubble.made);
            if (bubble.gone >= 0) {
                EXPECT_EQ(bubble.gone, bubble.made + 30) << "bubble " << id;
            }
        }
        for (int lane = 0; lane < 2; ++lane) {
            SCOPED_TRACE("lane " + std::to_string(lane));
            ASSERT_GE(lanes[lane].size(), 30u);
            EXPECT_EQ(steps[lane][0], 5);
            for (size_t j = 1; j < steps[lane].size(); ++j) {
                EXPECT_GE(steps[lane][j] - steps[lane][j - 1], 5);
                EXPECT_LE(steps[lane][j] - steps[lane][j - 1], 10);
            }
            for (size_t j = 0; j < lanes[lane].size(); ++j)
                EXPECT_EQ(lanes[lane][j], lane == 0 ? 2 + sweep[j % 24] : 28 - sweep[(j + 5) % 24]) << "bubble " << j;
        }
    }
}

}  // namespace

// The super ball: its diagonal flight at 2 px a step on each axis, turned by box lines at its
// leading edges (solids for walls and ceilings, one-way platforms too for floors), sent back the
// way it came by a slope under it, its 200-step life and its silent end beyond the view.
#include <cmath>

#include "forms/ShotsTest.h"

namespace shotstest {
namespace ZK_UNITY_ID {

class SuperBallTest : public ShotsTest {
protected:
    // The ball's place after each step, and the place at which it turned when a speed flipped.
    struct Path {
        std::vector<std::pair<double, double>> at;
        std::vector<double> turnsY;
    };
    Path Fly(CInstance* ball, int steps) {
        Path p;
        double v = rig.Num(ball, "vspeed");
        for (int k = 0; k < steps && Alive(ball, R::obj_superball); ++k) {
            const double y = rig.Num(ball, "y"), vNow = rig.Num(ball, "vspeed");
            p.at.push_back({rig.Num(ball, "x"), y});
            if (vNow != v) p.turnsY.push_back(y - vNow);
            v = vNow;
            rig.Step();
        }
        return p;
    }
};

// A ball in a closed chamber at 2 px a step: the box's right edge turns at 2 px short of a wall's
// face, as its line is drawn where the edge will be after the step.
struct ChamberBall {
    int x, y, h = 2, v = 2;
    static constexpr int kLeft = 63, kRight = 320, kTop = 111, kBottom = 192;   // the walls' faces
    int flips[4] = {0, 0, 0, 0};   // left, right, ceiling, floor
    void Step() {
        if (h > 0 && x + 2 + h >= kRight) h = -h, ++flips[1];
        else if (h < 0 && x - 3 + h <= kLeft) h = -h, ++flips[0];
        if (v > 0 && y + 2 + v >= kBottom) v = -v, ++flips[3];
        else if (v < 0 && y - 3 + v <= kTop) v = -v, ++flips[2];
        x += h;
        y += v;
    }
};

// Between two walls under a ceiling it zigzags at 2 px a step each way, turning at every side and
// never bursting, until its 200th step: then a puff at its (x + 2, y - 6) and no sound.
TEST_F(SuperBallTest, BouncesInAChamberUntilItsLifeEnds) {
    std::vector<std::string> rows(6, "");
    rows.push_back("   ##################");
    for (int k = 0; k < 5; ++k) rows.push_back("   #                #");
    rows.push_back(std::string(24, '#'));
    rows.push_back(std::string(24, '#'));
    Level(rows);
    PinView();
    CInstance* ball = Throw(R::obj_superball, 250, 150, 2);
    ASSERT_NE(ball, nullptr);
    ChamberBall replay{250, 150};
    replay.Step();
    for (int step = 1; step < 200; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        ASSERT_TRUE(Alive(ball, R::obj_superball));
        ASSERT_EQ(rig.Num(ball, "x"), replay.x);
        ASSERT_EQ(rig.Num(ball, "y"), replay.y);
        ASSERT_EQ(std::abs(rig.Num(ball, "hspeed")), 2);
        ASSERT_EQ(std::abs(rig.Num(ball, "vspeed")), 2);
        rig.Step();
        replay.Step();
    }
    for (int side = 0; side < 4; ++side) EXPECT_GT(replay.flips[side], 0) << "side " << side;
    const int mark = Mark();
    const size_t log = rig.Log().size();
    const double x = rig.Num(ball, "x"), y = rig.Num(ball, "y");
    rig.Step();
    EXPECT_FALSE(Alive(ball, R::obj_superball));
    const std::vector<CInstance*> puffs = Since(R::obj_smoke, mark);
    ASSERT_EQ(puffs.size(), 1u);
    EXPECT_EQ(rig.Num(puffs[0], "x"), x + 2);
    EXPECT_EQ(rig.Num(puffs[0], "y"), y - 6);
    EXPECT_TRUE(rig.PlayedSince(log).empty());
}

// Under a one-way platform with a ceiling above it, the ball rises through the platform, turns at
// the ceiling and lands on the platform's top, from then on bouncing between the two.
TEST_F(SuperBallTest, RisesThroughAOneWayPlatformAndLandsOnIt) {
    std::vector<std::string> rows(4, "");
    rows.push_back(std::string(24, '#'));   // the ceiling's face at y 80
    rows.resize(8, "");
    rows.push_back(std::string(24, '-'));   // the platform's top at y 128
    rows.resize(12, "");
    rows.push_back(std::string(24, '#'));
    rows.push_back(std::string(24, '#'));
    Level(rows);
    PinView();
    CInstance* ball = Throw(R::obj_superball, 40, 150, 2);
    const Path path = Fly(ball, 140);
    // Turning where the edge's line reaches 2 px beyond it: the floor (bottom y + 2), the ceiling
    // (top y - 3) and the platform.
    ASSERT_GE(path.turnsY.size(), 5u);
    EXPECT_EQ(std::vector<double>(path.turnsY.begin(), path.turnsY.begin() + 5), (std::vector<double>{188, 84, 124, 84, 124}));
}

// Falling onto a slope, it turns both ways at once and comes back along the path it came by.
TEST_F(SuperBallTest, ASlopeUnderItSendsItBackTheWayItCame) {
    std::vector<std::string> rows(11, "");
    rows.push_back("          /");   // rising to the right at x 160..175 on the floor
    rows.push_back(std::string(24, '#'));
    rows.push_back(std::string(24, '#'));
    Level(rows);
    PinView();
    CInstance* ball = Throw(R::obj_superball, 113, 130, 2);
    const Path path = Fly(ball, 60);
    size_t turn = 0;   // the first place after the turn
    for (size_t k = 2; k < path.at.size() && turn == 0; ++k)
        if (path.at[k] == path.at[k - 2]) turn = k;
    ASSERT_GT(turn, 0u) << "it turned back";
    EXPECT_GT(path.at[turn - 1].first, 150) << "at the slope, not before";
    for (size_t j = 0; j < 10 && turn + j < path.at.size(); ++j)
        EXPECT_EQ(path.at[turn + j], path.at[turn - 2 - j]) << j << " steps after the turn";
}

// 17 px beyond the view's right edge the ball is gone in the step it was made, without a sound or
// a puff; 16 px beyond it stays.
TEST_F(SuperBallTest, BeyondTheViewItIsGoneSilently) {
    PinView();
    const double edge = rig.Num(nullptr, "view_wview", 0);
    for (double beyond : {17.0, 16.0}) {
        SCOPED_TRACE(beyond);
        Clean();
        const size_t log = rig.Log().size();
        const int mark = Mark();
        CInstance* ball = Throw(R::obj_superball, edge + beyond + 3, 100, 0);   // the box's left edge is x - 3
        EXPECT_EQ(Alive(ball, R::obj_superball), beyond == 16);
        EXPECT_EQ(Sounds(log, "snd_fireball").size(), 1u);
        EXPECT_TRUE(Sounds(log, "snd_bump").empty());
        EXPECT_TRUE(Since(R::obj_smoke, mark).empty());
    }
}

}  // namespace
}  // namespace shotstest

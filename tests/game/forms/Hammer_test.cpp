// The hammer: its arc against the engine's motion in single precision, through all terrain, ended
// only below the view; its combo through soft enemies; the hammer block it breaks on its way.
#include <algorithm>

#include "CellMap.h"
#include "forms/ShotsTest.h"

namespace shotstest {
namespace ZK_UNITY_ID {

// The hammer after its Create: tossed up at 4.5 px a step, pulled down by 0.2 before each move.
gamerig::Float32Motion Toss(double x, double y, double hspeed) {
    gamerig::Float32Motion m;
    m.x = static_cast<float>(x);
    m.y = static_cast<float>(y);
    m.SetH(hspeed);
    m.SetV(-4.5);
    m.gravity = 0.2f;
    return m;
}

class HammerTest : public ShotsTest {
protected:
    // A wall 8 cells high at x 128..143 standing on the floor (top 192); view 0 over the room.
    void SetUp() override {
        ParentsTest::SetUp();
        if (HasFailure()) return;
        std::vector<std::string> rows(4, "");
        for (int k = 0; k < 8; ++k) rows.push_back("        #");
        rows.push_back(std::string(24, '#'));
        rows.push_back(std::string(24, '#'));
        Level(rows);
        PinView();
    }
};

// Thrown either way, through the wall and the floor: where the replay says at every step, mirrored
// from its first step when flying left, at its peak 48.4 px up after 22 steps of motion, falling
// faster than anything capped at 4; gone in the step after its y passes the view's bottom (216),
// also when it left the view at the side long before.
TEST_F(HammerTest, ArcsThroughTheTerrainUntilItFallsBelowTheView) {
    struct Case {
        const char* name;
        double x, hspeed;
    };
    const double bottom = rig.Num(nullptr, "view_yview", 0) + rig.Num(nullptr, "view_hview", 0);
    const double right = rig.Num(nullptr, "view_wview", 0);
    for (const Case& c : {Case{"right through the wall", 100, 1.5}, Case{"left through the wall", 170, -1.5},
                          Case{"out at the side", right - 8, 1.5}}) {
        SCOPED_TRACE(c.name);
        Clean();
        const int mark = Mark();
        const size_t log = rig.Log().size();
        CInstance* hammer = Throw(R::obj_hammer, c.x, 150, c.hspeed);
        gamerig::Float32Motion replay = Toss(c.x, 150, c.hspeed);
        replay.Step();
        int steps = 1, peakStep = 0;
        double peak = 1e9, fastest = 0, lowest = 0, furthest = 0;
        bool crossedWall = false;
        while (Alive(hammer, R::obj_hammer) && steps < 200) {
            SCOPED_TRACE("after step " + std::to_string(steps));
            ASSERT_EQ(rig.Num(hammer, "x"), replay.x);
            ASSERT_EQ(rig.Num(hammer, "y"), replay.y);
            ASSERT_EQ(rig.Num(hammer, "vspeed"), replay.vspeed);
            ASSERT_EQ(rig.Num(hammer, "image_xscale"), c.hspeed < 0 ? -1 : 1);
            ASSERT_EQ(rig.Num(hammer, "bbox_right") - rig.Num(hammer, "bbox_left"), 7) << "mirrored or not, 8 px wide";
            if (replay.y < peak) peak = replay.y, peakStep = steps;
            fastest = std::max(fastest, static_cast<double>(replay.vspeed));
            lowest = std::max(lowest, static_cast<double>(replay.y));
            furthest = std::max(furthest, rig.Num(hammer, "bbox_left"));
            crossedWall |= rig.Num(hammer, "bbox_right") >= 128 && rig.Num(hammer, "bbox_left") <= 143 &&
                           rig.Num(hammer, "bbox_bottom") >= 64;
            rig.Step();
            replay.Step();
            ++steps;
        }
        EXPECT_FALSE(Alive(hammer, R::obj_hammer));
        EXPECT_EQ(peakStep, 22);
        EXPECT_NEAR(150 - peak, 48.4, 1e-3);
        EXPECT_GT(fastest, 4);
        EXPECT_GT(lowest, bottom) << "its last place was below the view";
        EXPECT_LE(lowest - fastest, bottom) << "and the one before was not";
        EXPECT_EQ(crossedWall, c.x < right - 100);
        if (c.x > right - 100) {
            EXPECT_GT(furthest, right + 16) << "beyond the view's side while it flew";
        }
        EXPECT_TRUE(Since(R::obj_smoke, mark).empty());
        EXPECT_TRUE(Sounds(log, "snd_bump").empty());
    }
}

// Falling and rising through three soft doubles it kills each on its own combo (100, 200, 400 with
// rising notes) and flies on; a hammer block in its way breaks with the bump and the hammer's path
// does not change.
TEST_F(HammerTest, KillsThroughSoftEnemiesAndBreaksAHammerBlock) {
    rig.ClearUserEvents();
    std::vector<int> ids;
    for (double y : {104.0, 120.0, 170.0}) ids.push_back(Enemy(96, y, 0)->id);
    CInstance* block = Make(R::obj_hammerblock, 128, 96);
    const double score = Score();
    const size_t log = rig.Log().size();
    CInstance* a = Throw(R::obj_hammer, 104, 150, 0);
    CInstance* b = Throw(R::obj_hammer, 136, 150, 0);
    gamerig::Float32Motion ra = Toss(104, 150, 0), rb = Toss(136, 150, 0);
    ra.Step(), ra.Step();
    rb.Step();
    for (int k = 0; k < 50; ++k) {   // a is last at 192 (the view's bottom is 216)
        ASSERT_TRUE(Alive(a, R::obj_hammer) && Alive(b, R::obj_hammer));
        ASSERT_EQ(rig.Num(a, "y"), ra.y);
        ASSERT_EQ(rig.Num(b, "y"), rb.y);
        rig.Step();
        ra.Step(), rb.Step();
    }
    for (int id : ids) EXPECT_TRUE(Defeated(id)) << id;
    EXPECT_EQ(Sounds(log, "snd_kick"), (std::vector<std::string>{"snd_kick", "snd_kick2", "snd_kick3"}));
    EXPECT_EQ(Score(), score + 700);
    EXPECT_EQ(rig.Num(a, "hitpoint"), 3);
    EXPECT_FALSE(Alive(block, R::obj_hammerblock));
    EXPECT_EQ(Sounds(log, "snd_b"), (std::vector<std::string>{"snd_bump", "snd_break"}));
}

}  // namespace
}  // namespace shotstest

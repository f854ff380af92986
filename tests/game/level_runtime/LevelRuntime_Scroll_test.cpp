// The section's helpers of scroll and backdrop: the animated backgrounds and one-way scrolling.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "LevelRuntime.h"
#include "Room/Room_Main.h"

using gamerig::LevelSection;
using namespace runtimetest;

namespace ZK_UNITY_ID {

LevelSection Section(int w, int h, std::map<std::string, std::string> keys) {
    LevelSection s;
    s.keys = std::move(keys);
    s.keys["WIDTH"] = std::to_string(w);
    s.keys["HEIGHT"] = std::to_string(h);
    return s;
}

class ScrollTest : public LevelTest {
protected:
    CInstance* Player() const { return rig.Instances(R::obj_vorlo).empty() ? nullptr : rig.Instances(R::obj_vorlo)[0]; }
    // background_index[0] after each of `steps` steps, as a position in `frames`.
    std::vector<int> Shown(int steps, const std::vector<int>& frames) {
        std::vector<int> out;
        for (int n = 0; n < steps; ++n) {
            rig.Step();
            const double b = rig.Num(ctrl, "background_index", 0);
            int at = -1;
            for (size_t k = 0; k < frames.size(); ++k)
                if (frames[k] == b) at = static_cast<int>(k);
            out.push_back(at);
        }
        return out;
    }
};

// The first swap shows the frame already there: frame 0 stays eight steps from the animator's
// creation, and every later frame seven.
TEST_F(ScrollTest, AnimatedBackdropsStepThroughTheirFramesEverySevenSteps) {
    struct Case {
        const char* name;
        std::vector<int> frames;   // the background's resources, 0 first
        std::vector<int> order;    // positions in `frames` in playing order
    };
    const Case cases[] = {
        {"STARRY NIGHT", {R::bg_starrynight_0, R::bg_starrynight_1, R::bg_starrynight_2}, {0, 1, 2, 1}},
        {"ICE", {R::bg_ice_0, R::bg_ice_1, R::bg_ice_2, R::bg_ice_3, R::bg_ice_4, R::bg_ice_5}, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        ASSERT_NE(Start(Section(24, 14, {{"BACKGROUND", std::string("\"") + c.name + "\""}})), nullptr);
        CInstance* animator = Only(R::obj_bganimator);
        ASSERT_NE(animator, nullptr) << c.name;
        // Steps the animator has already lived through (its alarm counts down from 1, then 7).
        const double left = rig.Num(animator, "alarm", 0), numb = rig.Num(animator, "numb");
        const int lived = numb == 0 ? 1 - static_cast<int>(left) : 8 - static_cast<int>(left);
        ASSERT_GE(lived, 0) << c.name;
        const std::vector<int> shown = Shown(60, c.frames);
        std::vector<int> want;
        for (int step = lived + 1; step <= lived + 60; ++step) {
            const int swaps = step < 8 ? 0 : 1 + (step - 8) / 7;
            want.push_back(c.order[static_cast<size_t>(swaps) % c.order.size()]);
        }
        EXPECT_EQ(shown, want) << c.name << " (the animator had lived " << lived << " steps)";
    }
    ASSERT_NE(Start(Section(24, 14, {{"BACKGROUND", "\"CLASSIC\""}})), nullptr);
    EXPECT_TRUE(All(R::obj_bganimator).empty()) << "a backdrop that does not animate";
}

// From the room's start the limit takes the camera's place wherever the player stands; from then on
// the camera may only go right (the controller holds it at the limit even while its barrier is up).
TEST_F(ScrollTest, TheClassicScrollFollowsTheCameraThenHoldsItsFurthestPoint) {
    ASSERT_NE(Start(Section(150, 14, {{"CLASSIC_SCROLL", "1"}})), nullptr);
    CInstance* scroll = Only(R::obj_classicscroll);
    ASSERT_NE(scroll, nullptr);
    CInstance* player = Player();
    ASSERT_NE(player, nullptr);
    rig.Set(ctrl, "barrier", kit::Value(1));
    rig.Set(ctrl, "alarm", kit::Value(-1), 6);
    struct Move {
        double barrier, playerX, target;
    };
    const Move moves[] = {{1, 600, 600}, {1, 300, 600}, {0, 200, 600}, {0, 700, 700}, {0, 650, 700}, {1, 900, 900}};
    for (const Move& m : moves) {
        rig.Set(ctrl, "barrier", kit::Value(m.barrier));
        rig.Set(player, "x", kit::Value(m.playerX));
        rig.Set(player, "hspeed", kit::Value(0));
        rig.Step();
        EXPECT_EQ(rig.Num(ctrl, "x"), m.target) << "barrier " << m.barrier << " player at " << m.playerX;
        EXPECT_EQ(rig.Num(scroll, "x"), m.target) << "barrier " << m.barrier << " player at " << m.playerX;
        EXPECT_EQ(rig.Num(scroll, "y"), 0);
    }
}

// Walking: the view follows right, stays on the way back, and the player is held 5 px inside it.
TEST_F(ScrollTest, WalkingBackUnderTheClassicScrollLeavesTheViewWhereItWas) {
    // The player's start is its upper cell: an empty row between it and the floor lets it stand.
    LevelSection s = Section(150, 14, {{"CLASSIC_SCROLL", "1"}});
    s.rows = std::vector<std::string>(12, "");
    s.rows[10] = "  V";
    s.rows.push_back(std::string(150, '#'));
    s.rows.push_back(std::string(150, '#'));
    s.legend = {{'#', kSolid}, {'V', "OBJECTS=VORLO"}};
    ASSERT_NE(Start(s), nullptr);
    rig.LiftStartBarrier(ctrl);
    rig.Step(5);
    CInstance* player = Player();
    ASSERT_NE(player, nullptr);
    const auto walk = [&](int key, int steps) {
        rig.Press(key);
        rig.Step(steps);
        rig.Release(key);
        rig.Step(60);   // until it has slid to a stop
        ASSERT_EQ(rig.Num(player, "hspeed"), 0);
    };
    walk(39, 400);
    const double far = rig.Num(ctrl, "view_xview", 0);
    ASSERT_GT(far, 200) << "walking right scrolls";
    walk(37, 400);
    EXPECT_EQ(rig.Num(ctrl, "view_xview", 0), far);
    EXPECT_EQ(rig.Num(player, "x"), far + 5);
    EXPECT_EQ(rig.Num(Only(R::obj_classicscroll), "x"), rig.Num(ctrl, "x"));
}

// The scroll's own step, on its own: with the barrier down it pulls a controller that fell behind
// back to its limit; otherwise the limit takes the controller's place, either way.
TEST_F(ScrollTest, TheClassicScrollsStepHoldsOrFollowsTheControllerByItsBarrier) {
    ASSERT_NE(Start(Section(150, 14, {{"CLASSIC_SCROLL", "1"}})), nullptr);
    CInstance* scroll = Only(R::obj_classicscroll);
    ASSERT_NE(scroll, nullptr);
    struct Case {
        double barrier, ctrlX, scrollX, wantCtrl, wantScroll;
    };
    const Case cases[] = {{0, 300, 600, 600, 600}, {0, 700, 600, 700, 700}, {1, 300, 600, 300, 300}, {1, 700, 600, 700, 700},
                          {0, 600, 600, 600, 600}};
    for (const Case& c : cases) {
        rig.Set(ctrl, "barrier", kit::Value(c.barrier));
        rig.Set(ctrl, "x", kit::Value(c.ctrlX));
        rig.Set(scroll, "x", kit::Value(c.scrollX));
        kit::EventPerform(scroll, scroll, 3, 2);
        EXPECT_EQ(rig.Num(ctrl, "x"), c.wantCtrl) << "barrier " << c.barrier << " controller " << c.ctrlX;
        EXPECT_EQ(rig.Num(scroll, "x"), c.wantScroll) << "barrier " << c.barrier << " controller " << c.ctrlX;
    }
}

}  // namespace

namespace ZK_UNITY_ID {

// ---- The autoscroller ----

class AutoscrollTest : public ScrollTest {
protected:
    CInstance* Scroller() const { return rig.Instances(R::obj_autoscroll).empty() ? nullptr : rig.Instances(R::obj_autoscroll)[0]; }
    void DestroyPlayer() {
        if (CInstance* p = Player()) Remove(p);
    }
    void Remove(CInstance* i) {
        CInstance* self = i;
        CInstance* other = i;
        kit::With(self, other, static_cast<int>(Id(i)), [&] { kit::Call(B::instance_destroy, self, other); });
    }
};

// A course right → up → right → end, the markers 16 × 16 like the autoscroller: each turn comes in
// the step its box first touches the marker's, 15 px before the boxes coincide.
TEST_F(AutoscrollTest, TheAutoscrollerFollowsItsCourseAndTheCameraFollowsIt) {
    LevelSection s = Section(60, 30, {});
    s.rows = std::vector<std::string>(30, "");
    s.rows[8] = std::string(20, ' ') + "R" + std::string(19, ' ') + "E";
    s.rows[20] = "  A" + std::string(17, ' ') + "U";
    s.legend = {{'A', "OBJECTS=AUTOSCROLLER"}, {'U', "MARKERS=UP"}, {'R', "MARKERS=RIGHT"}, {'E', "MARKERS=END"}};
    ASSERT_NE(Start(s), nullptr);
    DestroyPlayer();
    CInstance* a = Scroller();
    ASSERT_NE(a, nullptr);
    EXPECT_DOUBLE_EQ(rig.Num(a, "speed"), 0.5);
    std::vector<std::pair<double, double>> turns;   // where the direction changed, and the stop
    double dir = rig.Num(a, "direction");
    for (int n = 0; n < 2000 && rig.Num(a, "speed") > 0; ++n) {
        rig.Step();
        if (rig.Num(a, "direction") != dir || rig.Num(a, "speed") == 0) {
            dir = rig.Num(a, "direction");
            turns.push_back({rig.Num(a, "x"), rig.Num(a, "y")});
        }
        EXPECT_EQ(rig.Num(ctrl, "x"), std::nearbyint(rig.Num(a, "x"))) << "the camera's target, step " << n;
    }
    ASSERT_EQ(turns.size(), 3u);
    EXPECT_NEAR(turns[0].first, 320 - 15, 1e-3) << "up";
    EXPECT_NEAR(turns[0].second, 320, 1e-3);
    EXPECT_NEAR(turns[1].first, 320 - 15, 1e-3) << "right";
    EXPECT_NEAR(turns[1].second, 128 + 15, 1e-3);
    EXPECT_NEAR(turns[2].first, 640 - 15, 1e-3) << "end";
    EXPECT_EQ(rig.Num(a, "direction"), 0);
    rig.Step(10);
    EXPECT_NEAR(rig.Num(a, "x"), 640 - 15, 1e-3) << "stopped";
}

TEST_F(AutoscrollTest, ASpeedMarkerGivesItsSpeed) {
    LevelSection s = Section(60, 14, {});
    s.rows = std::vector<std::string>(14, "");
    s.rows[5] = "  A     S";
    s.legend = {{'A', "OBJECTS=AUTOSCROLLER"}, {'S', "MARKERS=SPEED"}};
    ASSERT_NE(Start(s), nullptr);
    DestroyPlayer();
    CInstance* marker = rig.Instances(R::obj_speedmarker).at(0);
    rig.Set(marker, "setspeed", kit::Value(2));   // its text modifier's number
    CInstance* a = Scroller();
    while (rig.Num(a, "x") + 15 < 128) {
        EXPECT_DOUBLE_EQ(rig.Num(a, "speed"), 0.5);
        rig.Step();
    }
    EXPECT_DOUBLE_EQ(rig.Num(a, "speed"), 2);
}

// The player's rules while it scrolls, the view standing at (0, 0) (a still autoscroller).
TEST_F(AutoscrollTest, ThePlayerIsKeptBelowTheViewsTopAndDiesPinnedOrBelowTheView) {
    struct Case {
        const char* what;
        double x, y;
        double wallX;   // a solid column's left edge, or -1
        double barrier;
        bool dies;
        double deadX, deadY;
    };
    const Case cases[] = {
        {"pinned at the left edge", 5, 120, 8, 0, true, 8, -1},
        {"pinned at the left edge, barrier up", 5, 120, 8, 1, false, 0, 0},
        {"at the left edge, no wall", 5, 120, -1, 0, false, 0, 0},
        {"pinned at the right edge", 379, 120, 368, 0, true, 384 - 8, -1},
        {"wholly below the view", 100, 260, -1, 0, true, 100, 216 - 32},
        {"below the view, barrier up", 100, 260, -1, 1, false, 0, 0},
    };
    for (const Case& c : cases) {
        LevelSection s = Section(60, 30, {});
        s.rows = std::vector<std::string>(30, "");
        s.rows[5] = "  A";
        s.rows[0] = "  V";
        s.legend = {{'A', "OBJECTS=AUTOSCROLLER"}, {'V', "OBJECTS=VORLO"}};
        ASSERT_NE(Start(s), nullptr);
        CInstance* a = Scroller();
        rig.Set(a, "speed", kit::Value(0));
        rig.Set(ctrl, "alarm", kit::Value(-1), 6);
        rig.Set(ctrl, "barrier", kit::Value(1));
        rig.Step(2);
        ASSERT_EQ(rig.Num(ctrl, "view_xview", 0), 0);
        ASSERT_EQ(rig.Num(ctrl, "view_yview", 0), 0);
        if (c.wallX >= 0)
            for (double y = 64; y < 224; y += 16) rig.Create(R::obj_solid, c.wallX, y);
        CInstance* player = Player();
        rig.Set(ctrl, "barrier", kit::Value(c.barrier));
        rig.Set(player, "x", kit::Value(c.x));
        rig.Set(player, "y", kit::Value(c.y));
        rig.Set(player, "vspeed", kit::Value(0));
        rig.Set(player, "hspeed", kit::Value(0));
        rig.Step();
        const std::vector<CInstance*> dead = All(R::obj_deadvorlo);
        ASSERT_EQ(dead.size(), c.dies ? 1u : 0u) << c.what;
        EXPECT_EQ(All(R::obj_vorlo).empty(), c.dies) << c.what;
        if (!c.dies) continue;
        EXPECT_EQ(rig.Num(dead[0], "x"), c.deadX) << c.what;
        if (c.deadY >= 0) EXPECT_EQ(rig.Num(dead[0], "y"), c.deadY) << c.what;
        else EXPECT_NEAR(rig.Num(dead[0], "y"), c.y, 2) << c.what << ": at the player's height";
        // Once the player is dying the course stops, whatever sets it going again.
        rig.Set(a, "speed", kit::Value(1));
        rig.Step();
        EXPECT_EQ(rig.Num(a, "speed"), 0) << c.what;
    }
}

TEST_F(AutoscrollTest, AJumpAboveTheViewIsHeldFortyEightPixelsAboveItsTopEvenUnderTheBarrier) {
    LevelSection s = Section(60, 60, {});
    s.rows = std::vector<std::string>(60, "");
    s.rows[40] = "  A";
    s.rows[38] = "  V";
    s.legend = {{'A', "OBJECTS=AUTOSCROLLER"}, {'V', "OBJECTS=VORLO"}};
    ASSERT_NE(Start(s), nullptr);
    rig.Set(Scroller(), "speed", kit::Value(0));
    rig.Set(ctrl, "alarm", kit::Value(-1), 6);
    rig.Step(2);
    const double vy = rig.Num(ctrl, "view_yview", 0);
    ASSERT_GT(vy, 100);
    for (double barrier : {0.0, 1.0}) {
        rig.Set(ctrl, "barrier", kit::Value(barrier));
        rig.Set(Player(), "y", kit::Value(vy - 100));
        rig.Set(Player(), "vspeed", kit::Value(0));
        rig.Step();
        ASSERT_NE(Player(), nullptr);
        EXPECT_NEAR(rig.Num(Player(), "y"), vy - 48, 1) << "barrier " << barrier;
    }
}

// An attempt resuming at a checkpoint has no autoscroll in that section (and keeps a one-way
// scroll); the attempt's later room starts keep it, and so does a fresh attempt.
TEST_F(AutoscrollTest, ACheckpointRestartLeavesTheSectionWithoutItsAutoscroller) {
    struct Case {
        double vorlostart, checkpointX;
        bool kept;
    };
    const Case cases[] = {{0, 400, false}, {1, 400, true}, {0, -4, true}};
    for (const Case& c : cases) {
        ASSERT_NE(Start(Section(60, 14, {{"CLASSIC_SCROLL", "1"}})), nullptr);
        ASSERT_EQ(All(R::obj_classicscroll).size(), 1u);
        kit::SetGlobal(V::vorlostart, c.vorlostart);
        kit::SetGlobal(V::checkpoint_x, c.checkpointX);
        rig.Create(R::obj_autoscroll, 32, 32);
        EXPECT_EQ(All(R::obj_autoscroll).size(), c.kept ? 1u : 0u) << c.vorlostart << " " << c.checkpointX;
        EXPECT_EQ(All(R::obj_classicscroll).size(), c.kept ? 0u : 1u) << c.vorlostart << " " << c.checkpointX;
        kit::SetGlobal(V::checkpoint_x, -4);
    }
}

// The same through the section build: the attempt's first room start at a checkpoint leaves the
// section with its one-way scroll, the attempt's next room start keeps the autoscroller.
TEST_F(AutoscrollTest, AfterACheckpointRestartTheNextRoomStartOfTheAttemptKeepsTheAutoscroller) {
    LevelSection s = Section(60, 14, {{"CLASSIC_SCROLL", "1"}});
    s.rows = std::vector<std::string>(14, "");
    s.rows[5] = "  A";
    s.rows[10] = "  V";
    s.rows[12] = std::string(60, '#');
    s.legend = {{'A', "OBJECTS=AUTOSCROLLER"}, {'V', "OBJECTS=VORLO"}, {'#', kSolid}};
    ASSERT_NE(Start(s), nullptr);
    ASSERT_EQ(All(R::obj_autoscroll).size(), 1u);
    EXPECT_TRUE(All(R::obj_classicscroll).empty()) << "an autoscrolling section never scrolls one way";
    const int room = Room_FindByName("rm_template");
    kit::SetGlobal(V::vorlostart, 0);
    kit::SetGlobal(V::checkpoint_x, 200);
    kit::SetGlobal(V::checkpoint_y, 160);
    rig.GoTo(room);
    EXPECT_TRUE(All(R::obj_autoscroll).empty()) << "resumed at the checkpoint";
    EXPECT_EQ(All(R::obj_classicscroll).size(), 1u);
    EXPECT_EQ(kit::GetGlobal(V::vorlostart).Real(), 1);
    rig.GoTo(room);
    EXPECT_EQ(All(R::obj_autoscroll).size(), 1u) << "a later room start of the same attempt";
    EXPECT_TRUE(All(R::obj_classicscroll).empty());
}

}  // namespace

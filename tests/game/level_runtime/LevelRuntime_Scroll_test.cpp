// The section's helpers of scroll and backdrop: the animated backgrounds and one-way scrolling.
#include <map>
#include <string>
#include <vector>

#include "LevelRuntime.h"

using gamerig::LevelSection;
using namespace runtimetest;

namespace {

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
            const double b = Num(ctrl, "background_index", 0);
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
        const double left = Num(animator, "alarm", 0), numb = Num(animator, "numb");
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
        EXPECT_EQ(Num(ctrl, "x"), m.target) << "barrier " << m.barrier << " player at " << m.playerX;
        EXPECT_EQ(Num(scroll, "x"), m.target) << "barrier " << m.barrier << " player at " << m.playerX;
        EXPECT_EQ(Num(scroll, "y"), 0);
    }
}

// Walking: the view follows right, stays on the way back, and the player is held 5 px inside it.
TEST_F(ScrollTest, WalkingBackUnderTheClassicScrollLeavesTheViewWhereItWas) {
    LevelSection s = Section(150, 14, {{"CLASSIC_SCROLL", "1"}});
    s.rows = std::vector<std::string>(12, "");
    s.rows[11] = "  V";
    s.rows.push_back(std::string(150, '#'));
    s.rows.push_back(std::string(150, '#'));
    s.legend = {{'#', kSolid}, {'V', "OBJECTS=VORLO"}};
    ASSERT_NE(Start(s), nullptr);
    rig.Step(5);
    CInstance* player = Player();
    // The walk itself is the player's business: here it moves 2 px a step along the floor.
    const auto walk = [&](double dx, int steps) {
        for (int n = 0; n < steps; ++n) {
            rig.Set(player, "x", kit::Value(Num(player, "x") + dx));
            rig.Step();
        }
    };
    walk(2, 300);
    const double far = Num(ctrl, "view_xview", 0);
    ASSERT_GT(far, 300) << "walking right scrolls";
    walk(-2, 300);
    EXPECT_EQ(Num(ctrl, "view_xview", 0), far);
    EXPECT_EQ(Num(player, "x"), far + 5);
    EXPECT_EQ(Num(Only(R::obj_classicscroll), "x"), Num(ctrl, "x"));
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
        EXPECT_EQ(Num(ctrl, "x"), c.wantCtrl) << "barrier " << c.barrier << " controller " << c.ctrlX;
        EXPECT_EQ(Num(scroll, "x"), c.wantScroll) << "barrier " << c.barrier << " controller " << c.ctrlX;
    }
}

}  // namespace

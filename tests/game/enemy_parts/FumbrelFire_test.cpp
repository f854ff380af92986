// The fumbrels' fire, made as they spit it: at the plant's place, with hspeed -1 or 1 written toward
// the player (or nothing, 0, for the green one). Its arc against the single-precision replay
// (gravity 0.1, friction 0.005 on the whole speed), the end only below the view, the hurt.
#include <algorithm>
#include <cmath>
#include <vector>

#include "EnemyKit.h"

namespace ZK_UNITY_ID {

using enemykit::Ref;

class FumbrelFireTest : public enemykit::SectionTest {
protected:
    void Section() {
        std::vector<std::string> rows = enemykit::Flat(40);
        rows[11][2] = 'P';
        ASSERT_NE(Build(rows), nullptr);
    }
    CInstance* Fire(double x, double y, double h) {
        return enemykit::Spawn(rig, R::obj_fumbrelfire, x, y, [&](CInstance* i) {
            if (h != 0) rig.Set(i, "hspeed", h);
        });
    }
};

// Each step as the replay: it rises about 40 steps (about 80 px), its drift fading with the speed,
// then falls; out of the view to the side or above it flies on, and it is gone on the first step
// that finds its y below the view's bottom edge.
TEST_F(FumbrelFireTest, ArcsAsTheReplayAndEndsOnlyBelowTheView) {
    enum View { kAround, kAbove, kBeside };  // the fire's start from the view's edges
    struct Row {
        const char* what;
        double h;
        View view;
    } const rows[] = {
        {"left", -1, kAround}, {"straight", 0, kAround}, {"right", 1, kAround},
        {"above the view", 0, kAbove}, {"beside the view", 1, kBeside},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Section();
        const double w = rig.Num(nullptr, "view_wview", 0), h = rig.Num(nullptr, "view_hview", 0);
        const double viewX = r.view == kBeside ? 300 + 20 - w : 100, viewY = r.view == kAbove ? 120 : 0;
        enemykit::PlaceView(rig, viewX, viewY);
        const double bottom = viewY + h;
        const size_t line = rig.Log().size();
        CInstance* f = Fire(300, 176, r.h);
        const std::vector<std::string> played = rig.PlayedSince(line);
        EXPECT_EQ(std::count(played.begin(), played.end(), "snd_magmo"), 1);
        const Ref ref(f);
        gamerig::Float32Motion m;
        m.x = 300;
        m.y = 176;
        m.SetV(-4);
        m.gravity = 0.1f;
        m.friction = 0.005f;
        m.SetH(r.h);
        int apex = 0, step = 0;
        bool outside = false;
        while (true) {
            const bool below = m.y > bottom;  // what this step's check finds
            rig.Step();
            ++step;
            if (below) break;
            ASSERT_TRUE(Alive(ref)) << step;
            m.Step();
            ASSERT_EQ(static_cast<float>(rig.Num(f, "vspeed")), m.vspeed) << step;
            ASSERT_EQ(static_cast<float>(rig.Num(f, "hspeed")), m.hspeed) << step;
            ASSERT_NEAR(f->x, m.x, 1e-3) << step;
            ASSERT_NEAR(f->y, m.y, 1e-3) << step;
            if (!apex && m.vspeed >= 0) apex = step;
            outside |= rig.Num(f, "bbox_bottom") < viewY || rig.Num(f, "bbox_left") > viewX + w;
            ASSERT_LT(step, 400);
        }
        EXPECT_FALSE(Alive(ref));
        EXPECT_NEAR(apex, 40, 2);
        if (r.view != kAround) {
            EXPECT_TRUE(outside) << "left the view and came back";
        }
        if (r.h != 0) {
            EXPECT_LT(std::abs(m.hspeed), std::abs(r.h)) << "the drift decays";
        }
    }
}

// On the player it hurts on every step of the overlap and flies on.
TEST_F(FumbrelFireTest, HurtsOnEveryStepAndFliesOn) {
    Section();
    enemykit::PlaceView(rig, 0, 0);
    CInstance* f = Fire(player->x, player->y + 8, 0);
    const Ref ref(f);
    rig.ClearUserEvents();
    rig.Step(3);
    EXPECT_EQ(UserEvents("ue 0 " + PlayerTag() + " by obj_fumbrelfire"), 3u);
    EXPECT_TRUE(Alive(ref));
}

}  // namespace

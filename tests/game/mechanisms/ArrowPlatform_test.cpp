// The arrow platform in built sections: the launch from the launcher and its replacement, the turns
// the landings make, the rider a jump frees, the burst against a ceiling, and the blinking end of
// its time counted by the runner's alarm order.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "StagePieces.h"

namespace ZK_UNITY_ID {

using enemykit::AlarmStep;
using enemykit::Armed;

const std::map<char, gamerig::Cell> kCells = {{'A', {"ARROW PLATFORM", "", "", ""}}};

constexpr int kEndStep = 3, kEnd = 2;

class ArrowPlatform : public enemykit::SectionTest {
protected:
    // The launcher at column 10 on `row` (row 11 stands on the floor), the player on the floor at
    // column 2.
    CInstance* Section(int row = 8, std::vector<std::string> rows = enemykit::Flat()) {
        rows[static_cast<size_t>(row)][10] = 'A';
        rows[11][2] = 'P';
        if (!Build(rows, kCells) || !player) return nullptr;
        enemykit::PlaceView(rig, 0, 0);
        const std::vector<CInstance*> all = rig.Instances(R::obj_arrowplatform);
        return all.size() == 1 ? all[0] : nullptr;
    }
    void StandOn(CInstance* p) { pieces::PlaceAt(rig, player, rig.Num(p, "x") + 16, rig.Num(p, "bbox_top") - 32); }
    void Away() { pieces::PlaceAt(rig, player, 24, 160); }
    CInstance* Mover() const {
        const std::vector<CInstance*> all = rig.Instances(R::obj_arrowplatform_move);
        return all.size() == 1 ? all[0] : nullptr;
    }
};

// The first step on the launcher makes one platform at its place, rising half a pixel a step from
// that step's motion on. Back on the launcher 15 steps later, the player makes a new one and the
// old is gone without smoke or sound; before that the launcher rests.
TEST_F(ArrowPlatform, LaunchesOnePlatformAndReplacesItSilently) {
    CInstance* launcher = Section();
    ASSERT_NE(launcher, nullptr);
    EXPECT_EQ(rig.Num(launcher, "myplat"), -4);
    StandOn(launcher);
    rig.Step();
    const int launched = rig.StepNumber();
    CInstance* first = Mover();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(rig.Num(launcher, "myplat"), first->id);
    EXPECT_EQ(rig.Num(first, "x"), 160);
    EXPECT_EQ(rig.Num(first, "y"), 127.5);
    EXPECT_EQ(rig.Num(first, "image_index"), 2);
    const enemykit::Ref old = first;
    Away();
    rig.Step(3);
    EXPECT_EQ(rig.Num(first, "y"), 126);
    const size_t sounds = rig.Log().size();
    struct Row {
        int step;
        bool launches;
    };
    for (const Row& r : {Row{launched + 14, false}, Row{launched + 15, true}}) {
        SCOPED_TRACE(r.step);
        while (rig.StepNumber() < r.step - 1) rig.Step();
        StandOn(launcher);
        rig.Step();
        Away();
        EXPECT_EQ(Alive(old), !r.launches);
        EXPECT_EQ(rig.Instances(R::obj_arrowplatform_move).size(), 1u);
    }
    CInstance* second = Mover();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(rig.Num(launcher, "myplat"), second->id);
    EXPECT_EQ(rig.Num(second, "y"), 127.5);
    EXPECT_TRUE(rig.Instances(R::obj_smoke).empty());
    EXPECT_TRUE(pieces::EffectsSince(rig, sounds).empty());
}

// The launching stand is no landing. After a jump off, the first landing turns the platform 4 steps
// later towards the player's facing, each later landing one row on: left, up, right, up, left (facing
// left) or right, up, left, up, right (facing right). Each landing plays snd_move and shows frame 1
// until the turn.
TEST_F(ArrowPlatform, LandingsTurnItTowardsTheFacingThenRoundTheCycle) {
    CInstance* launcher = Section(8, enemykit::Flat(60));
    ASSERT_NE(launcher, nullptr);
    struct Turn {
        double direction, frame;
    };
    const Turn left = {180, 3}, up = {90, 2}, right = {0, 4};
    for (double facing : {-1.0, 1.0}) {
        SCOPED_TRACE(facing);
        StandOn(launcher);
        rig.Step();
        CInstance* m = Mover();
        ASSERT_NE(m, nullptr);
        rig.Step(20);  // riding it up
        EXPECT_EQ(rig.Num(m, "ready"), 1);
        EXPECT_EQ(rig.Num(m, "dir"), 0);
        EXPECT_EQ(rig.Num(m, "direction"), 90);
        const std::vector<Turn> cycle =
            facing < 0 ? std::vector<Turn>{left, up, right, up, left} : std::vector<Turn>{right, up, left, up, right};
        for (const Turn& t : cycle) {
            Away();
            rig.Step();
            EXPECT_EQ(rig.Num(m, "ready"), 0) << "armed once the player has left";
            const size_t from = rig.Log().size();
            StandOn(m);
            rig.Set(player, "direct", facing);
            rig.Step();
            const int landed = rig.StepNumber();
            EXPECT_EQ(rig.Num(m, "ready"), 1);
            EXPECT_EQ(rig.Num(m, "image_index"), 1);
            EXPECT_EQ(pieces::EffectsSince(rig, from), std::vector<std::string>{"snd_move"});
            const double before = rig.Num(m, "direction");
            while (rig.StepNumber() < AlarmStep(landed, 4, Armed::Later) - 1) {
                rig.Step();
                ASSERT_EQ(rig.Num(m, "direction"), before);
            }
            rig.Step();
            EXPECT_EQ(rig.Num(m, "direction"), t.direction);
            EXPECT_EQ(rig.Num(m, "image_index"), t.frame);
            EXPECT_EQ(rig.Num(m, "speed"), 0.5);
        }
        Away();
        rig.Step(16);  // the launcher rests 15 steps after a launch
    }
}

// A player in the air (state 2) inside the band is neither snapped nor carried, and, not being
// carried, arms the platform for a landing.
TEST_F(ArrowPlatform, AJumpingPlayerIsNotCarried) {
    CInstance* launcher = Section();
    ASSERT_NE(launcher, nullptr);
    StandOn(launcher);
    rig.Step();
    CInstance* m = Mover();
    ASSERT_NE(m, nullptr);
    rig.Set(m, "hspeed", 0.5);
    const double top = rig.Num(m, "bbox_top");
    pieces::PlaceAt(rig, player, rig.Num(m, "x") + 16, top - 34);
    rig.Set(player, "state", 2);
    const double x = rig.Num(player, "x"), y = rig.Num(player, "y");
    enemykit::Perform(m, m, kEndStep, kEnd);
    EXPECT_EQ(rig.Num(player, "x"), x);
    EXPECT_EQ(rig.Num(player, "y"), y);
    rig.Set(player, "state", 0);
    enemykit::Perform(m, m, kEndStep, kEnd);
    EXPECT_EQ(rig.Num(player, "x"), x + 0.5);
    EXPECT_EQ(rig.Num(player, "y"), top - 32);
}

// A rising platform that lifts its rider's head into a ceiling bursts: smoke at (x + 8, y), snd_bump,
// and the player unhurt.
TEST_F(ArrowPlatform, ACeilingOverARisingRiderBurstsIt) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[5][10] = '#';
    rows[5][11] = '#';
    CInstance* launcher = Section(11, rows);
    ASSERT_NE(launcher, nullptr);
    const double health = rig.Num(player, "health");
    StandOn(launcher);
    rig.Step();
    CInstance* first = Mover();
    ASSERT_NE(first, nullptr);
    const enemykit::Ref m = first;
    const size_t from = rig.Log().size();
    enemykit::Trace trace{{first, player}, {"x", "y", "bbox_top"}};
    double lastY = 0;
    for (int k = 0; k < 200 && Alive(m); ++k) {
        lastY = rig.Num(Live(m), "y");
        trace.Step(rig);
    }
    ASSERT_FALSE(Alive(m)) << trace.Table();
    // The ceiling's bottom row is 95: the rider's head reached the row below it.
    EXPECT_EQ(rig.Num(player, "bbox_top"), 96) << trace.Table();
    const std::vector<CInstance*> smoke = rig.Instances(R::obj_smoke);
    ASSERT_EQ(smoke.size(), 1u);
    EXPECT_EQ(rig.Num(smoke[0], "x"), 168);
    EXPECT_EQ(rig.Num(smoke[0], "y"), lastY - 0.5);
    EXPECT_EQ(pieces::EffectsSince(rig, from), std::vector<std::string>{"snd_bump"});
    EXPECT_EQ(rig.Num(player, "health"), health);
    EXPECT_EQ(UserEvents("ue 0 " + PlayerTag()), 0u);
}

// From step 1300 of its life it blinks, the hidden spell one step shorter (alarm 1, armed by alarm
// 0, ticks in the same pass); at step 1500 it is gone, silently out of view.
TEST_F(ArrowPlatform, BlinksFromStep1300AndGoesAt1500) {
    CInstance* launcher = Section();
    ASSERT_NE(launcher, nullptr);
    StandOn(launcher);
    rig.Step();
    const int made = rig.StepNumber();
    Away();
    const enemykit::Ref m = Mover();
    ASSERT_TRUE(Alive(m));
    // The expected alpha of every step, from the two alarms' counts.
    std::vector<double> alpha(1500 + 1, 1);
    int hide = AlarmStep(made, 1300, Armed::Later);
    while (hide <= 1500 + made) {
        const int show = AlarmStep(hide, 4, Armed::ThisStep);
        for (int s = hide; s < show && s - made <= 1500; ++s) alpha[static_cast<size_t>(s - made)] = 0;
        hide = AlarmStep(show, 4, Armed::Later);
    }
    const size_t from = rig.Log().size();
    for (int k = 1; k < 1500; ++k) {
        rig.Step();
        ASSERT_TRUE(Alive(m)) << k;
        ASSERT_EQ(rig.Num(Live(m), "image_alpha"), alpha[static_cast<size_t>(k)]) << "step " << k;
    }
    EXPECT_EQ(alpha[1300], 0);
    EXPECT_EQ(alpha[1303], 1);
    rig.Step();
    EXPECT_FALSE(Alive(m));
    EXPECT_TRUE(rig.Instances(R::obj_smoke).empty());
    EXPECT_TRUE(pieces::EffectsSince(rig, from).empty());
}

}  // namespace

// The spell caster's copy, made as the caster makes it (at a random point, nothing written): it
// snaps to the grid, fades in, becomes touchable, faces the player until its casting pose, casts its
// bolt at where the player stands, fades out and goes; a copy off view goes at once; the bolt.
#include <algorithm>
#include <cmath>

#include "EnemyKit.h"

namespace ZK_UNITY_ID {

using enemykit::Armed;
using enemykit::Made;
using enemykit::Ref;

constexpr double kEps = 1e-5;

class QuazzelCopyTest : public enemykit::SectionTest {
protected:
    void Section(bool withPlayer) {
        std::vector<std::string> rows = enemykit::Flat();
        rows[11][18] = 'P';
        ASSERT_NE(Build(rows), nullptr);
        ASSERT_NE(player, nullptr);
        enemykit::PlaceView(rig, 0, 0);
        if (withPlayer) return;
        // The section always starts with a player: take it away.
        for (CInstance* p : rig.Instances(R::obj_vorlo)) kit::Destroy(p, p);
        rig.Step();
        player = nullptr;
    }
    int Plays(size_t from, const std::string& sound) const {
        const std::vector<std::string> played = rig.PlayedSince(from);
        return static_cast<int>(std::count(played.begin(), played.end(), sound));
    }
};

// What the copy shows after each step of its life, by the runner's alarms: fading in from step 2
// every 5 steps, touchable at 27, the pose at 60, the bolt at 64 (armed by the pose's alarm, a step
// earlier than its count of 5), fading out from 88 (the same) every 5 steps, gone at 113.
struct Cycle {
    std::vector<int> fadeIn, fadeOut;
    int touchable, pose, cast, gone;
    Cycle() {
        int at = enemykit::AlarmStep(0, 2, Armed::Later);
        for (int k = 0; k < 5; ++k, at = enemykit::AlarmStep(at, 5, Armed::Later)) fadeIn.push_back(at);
        touchable = at;
        pose = enemykit::AlarmStep(0, 60, Armed::Later);
        cast = enemykit::AlarmStep(pose, 5, Armed::ThisStep);
        at = enemykit::AlarmStep(cast, 25, Armed::ThisStep);
        for (int k = 0; k < 5; ++k, at = enemykit::AlarmStep(at, 5, Armed::Later)) fadeOut.push_back(at);
        gone = at;
    }
    double Alpha(int step) const {
        int in = 0, out = 0;
        for (int s : fadeIn) in += s <= step;
        for (int s : fadeOut) out += s <= step;
        return 0.2 * (in - out);
    }
    bool Touchable(int step) const { return step >= touchable && step < fadeOut[0]; }
};

TEST_F(QuazzelCopyTest, SnapsFadesInCastsAtThePlayerFadesOutAndGoes) {
    Section(true);
    const Cycle c;
    ASSERT_EQ(c.touchable, 27);
    ASSERT_EQ(c.cast, 64);
    ASSERT_EQ(c.fadeOut, (std::vector<int>{88, 93, 98, 103, 108}));
    ASSERT_EQ(c.gone, 113);
    CInstance* copy = enemykit::Spawn(rig, R::obj_quazzel2, 133.7, 70.2);
    const Ref ref(copy);
    EXPECT_EQ(copy->x, 128 + 8) << "snapped to the 16-px grid, then 8 px right";
    EXPECT_EQ(copy->y, 64);
    EXPECT_EQ(rig.Num(copy, "image_alpha"), 0);
    EXPECT_EQ(rig.Num(copy, "direct"), -1);
    const double px = 40, py = player->y;  // where the player stands at the cast
    const int mark = enemykit::Mark(rig);
    const size_t from = rig.Log().size();
    for (int step = 1; step < c.gone; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        if (step == c.pose + 2) rig.Set(player, "x", px);  // too late to turn it, in time for the aim
        rig.Step();
        ASSERT_TRUE(Alive(ref));
        EXPECT_NEAR(rig.Num(copy, "image_alpha"), c.Alpha(step), kEps);
        EXPECT_EQ(rig.Num(copy, "hardness"), c.Touchable(step) ? 1 : 100);
        EXPECT_EQ(rig.Num(copy, "stomp"), c.Touchable(step) ? 2 : -1);
        EXPECT_EQ(rig.Num(copy, "image_index"), step >= c.pose ? 1 : 0);
        EXPECT_EQ(rig.Num(copy, "direct"), 1) << "faces the player on its right";
        EXPECT_EQ(enemykit::Of(enemykit::Inventory(rig, mark), "obj_magic").size(), step >= c.cast ? 1u : 0u);
        if (step == c.cast) {
            EXPECT_EQ(Plays(from, "snd_magic"), 1);
            const std::vector<Made> bolt = enemykit::Of(enemykit::Inventory(rig, mark), "obj_magic");
            ASSERT_EQ(bolt.size(), 1u);
            // Made at the copy's left edge, 16 px below its top, and moved once along its aim.
            const double dx = px - 128, dy = py - 80, d = std::hypot(dx, dy);
            EXPECT_NEAR(bolt[0].hspeed, dx / d, kEps);
            EXPECT_NEAR(bolt[0].vspeed, dy / d, kEps);
            EXPECT_NEAR(bolt[0].x, 128 + dx / d, kEps);
            EXPECT_NEAR(bolt[0].y, 80 + dy / d, kEps);
        }
    }
    rig.Step();
    EXPECT_FALSE(Alive(ref));
}

// The player level with the copy counts as left of it; while it fades no contact happens at all,
// once whole a touch from the side hurts.
TEST_F(QuazzelCopyTest, FacesLeftOfALevelPlayerAndIsTouchableOnlyWhenWhole) {
    Section(true);
    CInstance* copy = enemykit::Spawn(rig, R::obj_quazzel2, 200, 160);
    rig.Set(player, "x", copy->x);
    rig.Set(copy, "direct", 1);
    rig.Set(player, "invincible", 1);
    rig.Step();
    EXPECT_EQ(rig.Num(copy, "direct"), -1);
    // The two overlap all along: nothing until the copy is whole at step 27, a hit in that step.
    rig.ClearUserEvents();
    for (int step = 2; step <= 27; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        rig.Set(player, "invincible", 1);
        rig.Step();
        EXPECT_EQ(UserEvents("ue 0 " + PlayerTag()), step == 27 ? 1u : 0u);
    }
}

// A copy whose snapped box lies beyond the view's margin goes in its first step, before it casts.
TEST_F(QuazzelCopyTest, CopyOutsideTheViewGoesBeforeCasting) {
    Section(true);
    const double right = rig.Num(nullptr, "view_wview", 0) + 16;
    const int mark = enemykit::Mark(rig);
    const Ref far(enemykit::Spawn(rig, R::obj_quazzel2, right + 16, 64));  // snapped box left edge: right + 16
    rig.Step();
    EXPECT_FALSE(Alive(far));
    rig.Step(70);
    EXPECT_TRUE(enemykit::Of(enemykit::Inventory(rig, mark), "obj_magic").empty());
}

// The bolt flies on through the player, hurting it on every step they overlap.
TEST_F(QuazzelCopyTest, BoltHurtsOnEveryStepOfOverlapAndNeedsAPlayer) {
    Section(true);
    const double px = player->x, py = player->y;
    CInstance* bolt = enemykit::Spawn(rig, R::obj_magic, px - 40, py + 8);
    EXPECT_NEAR(rig.Num(bolt, "image_speed"), 0.3, 1e-6);
    EXPECT_NEAR(rig.Num(bolt, "speed"), 1, kEps);
    const Ref ref(bolt);
    rig.ClearUserEvents();
    int hits = 0;
    for (int step = 0; step < 70; ++step) {
        rig.Set(player, "invincible", 1);
        const size_t before = UserEvents("ue 0 " + PlayerTag() + " by obj_magic");
        rig.Step();
        hits += UserEvents("ue 0 " + PlayerTag() + " by obj_magic") > before;
    }
    EXPECT_GT(hits, 10);
    EXPECT_TRUE(Alive(ref));
}

// With no player the copy still casts, facing left, and its bolt is gone in its own Create.
TEST_F(QuazzelCopyTest, WithNoPlayerTheBoltIsGoneInItsCreate) {
    Section(false);
    const Ref lone(enemykit::Spawn(rig, R::obj_magic, 100, 100));
    EXPECT_FALSE(Alive(lone));
    CInstance* copy = enemykit::Spawn(rig, R::obj_quazzel2, 160, 64);
    const int mark = enemykit::Mark(rig);
    const size_t from = rig.Log().size();
    rig.Step(64);
    EXPECT_EQ(rig.Num(copy, "direct"), -1);
    EXPECT_EQ(Plays(from, "snd_magic"), 1);
    EXPECT_TRUE(enemykit::Of(enemykit::Inventory(rig, mark), "obj_magic").empty());
}

}  // namespace

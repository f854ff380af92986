// The thrown shots, made as their throwers make them: the wrench's arc and the puffnik ball's level
// flight each way against the replay until they leave the view, and both hurting on every step of
// overlap without being used up.
#include "EnemyKit.h"

namespace ZK_UNITY_ID {

using enemykit::Ref;

constexpr double kEps = 1e-4;

class ThrownShotsTest : public enemykit::SectionTest {
protected:
    void SetUp() override {
        SectionTest::SetUp();
        std::vector<std::string> rows = enemykit::Flat();
        rows[11][1] = 'P';
        ASSERT_NE(Build(rows), nullptr);
        ASSERT_NE(player, nullptr);
        enemykit::PlaceView(rig, 0, 0);
    }
    // Runs the shot until it is gone (at most `limit` steps) checking it against the replay; the
    // steps it lived.
    int FlyAsReplay(CInstance* shot, gamerig::Float32Motion m, int limit) {
        const Ref ref(shot);
        for (int step = 1; step <= limit; ++step) {
            const float x = m.x, y = m.y;
            m.Step();
            rig.Step();
            if (!Alive(ref)) {
                // Gone only once past the view's margin.
                const double w = rig.Num(nullptr, "view_wview", 0), h = rig.Num(nullptr, "view_hview", 0);
                EXPECT_TRUE(x < -16 || x > w + 16 || y < -16 || y > h + 16) << "at " << x << ", " << y;
                return step;
            }
            EXPECT_NEAR(shot->x, m.x, kEps) << "step " << step;
            EXPECT_NEAR(shot->y, m.y, kEps) << "step " << step;
        }
        return limit;
    }
};

// Thrown either way the wrench rises for 100 steps, about 50 px, then falls ever faster, always
// 1 px a step sideways; the ball flies level at 1.5 either way. Neither is mirrored.
TEST_F(ThrownShotsTest, WrenchArcsAndBallFliesLevelAsTheirReplays) {
    for (const double way : {1.0, -1.0}) {
        SCOPED_TRACE(way > 0 ? "right" : "left");
        CInstance* wrench = enemykit::Spawn(rig, R::obj_wrench, 192, 120, [&](CInstance* i) { rig.Set(i, "hspeed", way); });
        EXPECT_EQ(rig.Num(wrench, "image_speed"), 0.5);
        EXPECT_EQ(wrench->image_xscale, 1);
        gamerig::Float32Motion w;
        w.x = 192;
        w.y = 120;
        w.SetV(-1);
        w.SetH(way);
        w.gravity = 0.01f;
        const Ref wref(wrench);
        float top = w.y;
        int topStep = 0;
        gamerig::Float32Motion probe = w;
        for (int step = 1; step <= 150; ++step) {
            probe.Step();
            if (probe.y < top) top = probe.y, topStep = step;
        }
        EXPECT_NEAR(topStep, 100, 1);
        EXPECT_NEAR(120 - top, 50, 1);
        const int lived = FlyAsReplay(wrench, w, 400);
        EXPECT_LT(lived, 400) << "it left the view";
        EXPECT_GT(lived, 150);

        CInstance* ball = enemykit::Spawn(rig, R::obj_puffnikball, 192, 100, [&](CInstance* i) { rig.Set(i, "hspeed", way * 1.5); });
        EXPECT_EQ(ball->image_xscale, 1);
        gamerig::Float32Motion b;
        b.x = 192;
        b.y = 100;
        b.SetH(way * 1.5);
        EXPECT_LT(FlyAsReplay(ball, b, 400), 400);
    }
}

// On the player both hurt in every step they overlap and fly on; a ball nobody gave a speed stands
// where it was made.
TEST_F(ThrownShotsTest, BothHurtOnEveryStepOfOverlapAndStay) {
    const double px = player->x, py = player->y;
    const Ref wrench(enemykit::Spawn(rig, R::obj_wrench, px, py + 16, [&](CInstance* i) { rig.Set(i, "hspeed", 0.0); }));
    const Ref ball(enemykit::Spawn(rig, R::obj_puffnikball, px + 4, py + 16));
    rig.ClearUserEvents();
    for (int step = 0; step < 6; ++step) {
        rig.Set(player, "invincible", 1);
        rig.Step();
    }
    EXPECT_EQ(UserEvents("ue 0 " + PlayerTag() + " by obj_wrench"), 6u);
    EXPECT_EQ(UserEvents("ue 0 " + PlayerTag() + " by obj_puffnikball"), 6u);
    EXPECT_TRUE(Alive(wrench));
    ASSERT_TRUE(Alive(ball));
    EXPECT_EQ(Live(ball)->x, px + 4);
    EXPECT_EQ(Live(ball)->y, py + 16);
}

// A shot's mask is its sprite's box: overlapping the player by its one corner pixel hurts, and one
// pixel further off does not.
TEST_F(ThrownShotsTest, ShotsHurtAPlayerTheyMeetOnlyByACornerPixel) {
    const std::pair<int, const char*> shots[] = {{R::obj_wrench, "obj_wrench"}, {R::obj_puffnikball, "obj_puffnikball"}, {R::obj_magic, "obj_magic"}};
    for (const auto& [object, name] : shots) {
        for (const int gap : {0, 1}) {
            SCOPED_TRACE(std::string(name) + (gap ? " one pixel off" : " on the corner"));
            CInstance* shot = enemykit::Spawn(rig, object, player->x - 32, player->y - 32);
            const Ref ref(shot);
            rig.Set(shot, "speed", 0);
            rig.Set(shot, "gravity", 0);
            // The shot's bottom-right pixel on the player's top-left one (or one pixel up-left of it).
            rig.Set(shot, "x", shot->x + rig.Num(player, "bbox_left") - rig.Num(shot, "bbox_right") - gap);
            rig.Set(shot, "y", shot->y + rig.Num(player, "bbox_top") - rig.Num(shot, "bbox_bottom") - gap);
            rig.Set(player, "invincible", 1);
            rig.ClearUserEvents();
            rig.Step();
            EXPECT_EQ(UserEvents("ue 0 " + PlayerTag() + " by " + name), gap ? 0u : 1u);
            ASSERT_TRUE(Alive(ref));
            Remove(ref);
        }
    }
}

}  // namespace

// The cloud flower's clouds, made by the player's jump key in the air: the chain of three, the
// forming, the blink, the end in smoke, standing on one, and the parked third cloud.
#include <cmath>

#include "forms/PlayerForms.h"

namespace playerforms {
namespace ZK_UNITY_ID {

class Cloud : public FormsPlay {
protected:
    void Press() {
        rig.Press(kShift);
        rig.Step();
        rig.Release(kShift);
    }
    // A jump from where the player stands, then a press of the key near the top: the cloud made then,
    // or null.
    CInstance* JumpAndCloud() {
        Press();
        rig.Step(6);
        const int mark = enemykit::Mark(rig);
        Press();
        made = rig.StepNumber();
        for (CInstance* c : rig.Instances(R::obj_cloud))
            if (c->id > mark) return c;
        return nullptr;
    }
    // Steps until the player stands (at most `most`).
    void Land(int most = 120) {
        for (int k = 0; k < most && P("state") == 2; ++k) rig.Step();
    }
    // Steps on until step `step` of the run.
    void To(int step) {
        while (rig.StepNumber() < step) rig.Step();
    }
};

// Three clouds in a chain, each stood on; a fourth press makes nothing, also after the third has
// gone from view, until the player has landed; then a new chain starts at 1.
TEST_F(Cloud, AChainOfThreeThenNothingUntilTheGround) {
    Play(Floor(40));
    PowerUp(19);
    rig.Step(2);
    std::vector<CInstance*> clouds;
    for (double n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const double y = P("y");
        CInstance* c = JumpAndCloud();
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(Num(c, "num"), n);
        EXPECT_LT(P("y"), y);
        Land();
        ASSERT_EQ(P("state"), 0);
        EXPECT_EQ(P("y") + 32, Num(c, "y")) << "standing on it";
        clouds.push_back(c);
    }
    EXPECT_EQ(JumpAndCloud(), nullptr) << "a fourth";
    EXPECT_EQ(Count(R::obj_cloud), 3u);
    Land();

    // The third ends 360 steps after it was made and is parked; the player drops through.
    const enemykit::Ref third = clouds[2];
    while (Alive(third) && Num(clouds[2], "x") != -1000) rig.Step();
    ASSERT_TRUE(Alive(third));
    EXPECT_EQ(Count(R::obj_cloud), 1u) << "the first two are gone";
    // Falling where it was (the player takes a few steps to call it the air).
    for (int k = 0; k < 10 && P("state") != 2; ++k) rig.Step();
    ASSERT_EQ(P("state"), 2);
    EXPECT_GT(P("vspeed"), 0);
    Press();
    EXPECT_EQ(Count(R::obj_cloud), 1u) << "still counted";
    Land(200);
    ASSERT_EQ(P("y"), 160);
    for (int k = 0; k < 10 && Alive(third); ++k) rig.Step();
    EXPECT_FALSE(Alive(third)) << "gone with the player down";
    CInstance* fresh = JumpAndCloud();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(Num(fresh, "num"), 1);
    EXPECT_EQ(Dialogs(), 0u);
}

// One cloud's life: it puffs up in 11 steps and stays on its last frame, blinks from step 260 at the
// runner's rhythm (3 faint, 4 solid, faint again at 267), and at 360 goes in three puffs along its
// width; the player on it drops through.
TEST_F(Cloud, FormsBlinksAndEndsInThreePuffs) {
    Play(Floor(40));
    PowerUp(19);
    rig.Step(2);
    CInstance* c = JumpAndCloud();
    ASSERT_NE(c, nullptr);
    const int born = made;
    const double x = Num(c, "x"), y = Num(c, "y");
    int formed = -1;
    while (rig.StepNumber() < born + 20) {
        rig.Step();
        if (formed < 0 && Num(c, "image_speed") == 0) formed = rig.StepNumber() - born;
    }
    EXPECT_EQ(formed, 11);
    EXPECT_EQ(Num(c, "image_index"), 2);
    Land();
    To(born + 258);
    std::vector<double> alpha;
    for (int k = 259; k <= 268; ++k) {
        rig.Step();
        alpha.push_back(std::round(Num(c, "image_alpha") * 10) / 10);
    }
    EXPECT_EQ(alpha, (std::vector<double>{1, 0.4, 0.4, 0.4, 1, 1, 1, 1, 0.4, 0.4}));

    To(born + 359);
    ASSERT_EQ(P("y") + 32, y) << "standing on it";
    const int mark = enemykit::Mark(rig);
    rig.Step();
    EXPECT_EQ(Count(R::obj_cloud), 0u);
    std::vector<enemykit::Made> puffs = enemykit::Of(enemykit::Inventory(rig, mark), "obj_smoke");
    ASSERT_EQ(puffs.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(puffs[k].x, x + 16 * k);
        EXPECT_EQ(puffs[k].y, y);
    }
    rig.Step(4);
    EXPECT_GT(P("y") + 32, y) << "dropped through";
    EXPECT_EQ(Dialogs(), 0u);
}

// The parked third cloud waits while the player is in the air: its first check comes 7 steps after
// its end (armed by the end's own alarm), then one every step; with no player it goes at the first.
TEST_F(Cloud, TheParkedThirdWaitsForTheGround) {
    Play(Floor(40));
    for (bool airborne : {true, false}) {
        SCOPED_TRACE(airborne);
        CInstance* c = ByCreator(R::obj_cloud, 400, 100, [](CInstance* i) { kit::Set(i, V::num, 3); });
        const int born = made;
        if (!airborne) {
            kit::Destroy(player, player);
            player = nullptr;
        }
        To(born + 360);
        ASSERT_EQ(Num(c, "x"), -1000);
        if (airborne) {
            // Held in the air from here on.
            for (int k = 0; k < 20; ++k) {
                Put(player, "y", 40);
                Put(player, "vspeed", 0);
                Put(player, "state", 2);
                rig.Step();
            }
            EXPECT_EQ(Count(R::obj_cloud), 1u);
            Land(200);
            rig.Step();
            EXPECT_EQ(Count(R::obj_cloud), 0u);
            continue;
        }
        rig.Step(6);
        EXPECT_EQ(Count(R::obj_cloud), 1u) << "before its first check";
        rig.Step();
        EXPECT_EQ(Count(R::obj_cloud), 0u) << "step 367";
    }
    EXPECT_EQ(Dialogs(), 0u);
}

// A fireball falling onto a cloud bounces off its top.
TEST_F(Cloud, AFireballBouncesOnIt) {
    Play(Floor(40));
    CInstance* c = ByCreator(R::obj_cloud, 300, 120);
    CInstance* ball = ByCreator(R::obj_fireball, 320, 90, [](CInstance* i) { kit::Set(i, V::hspeed, 0); });
    ASSERT_NE(ball, nullptr);
    const enemykit::Ref ballRef = ball;
    bool fell = false, rose = false;
    for (int k = 0; k < 40; ++k) {
        rig.Step();
        ASSERT_TRUE(Alive(ballRef));
        ASSERT_LE(Num(ball, "bbox_bottom"), Num(c, "y") + 5) << k;
        if (Num(ball, "vspeed") > 0) fell = true;
        if (fell && Num(ball, "vspeed") < 0) rose = true;
    }
    EXPECT_TRUE(rose);
    EXPECT_EQ(Dialogs(), 0u);
}

}  // namespace
}  // namespace playerforms

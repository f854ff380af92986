// The statue's flame, made as the statue makes it and as the classic grothmar makes it (its sprite
// and a mirror written after the Create): it flies left at 1 px a step until it leaves the view and
// hurts on every step of overlap.
#include "EnemyKit.h"

namespace ZK_UNITY_ID {

using enemykit::Ref;

class StatueFireTest : public enemykit::SectionTest {
protected:
    void SetUp() override {
        SectionTest::SetUp();
        std::vector<std::string> rows = enemykit::Flat();
        rows[11][20] = 'P';
        ASSERT_NE(Build(rows), nullptr);
        ASSERT_NE(player, nullptr);
        enemykit::PlaceView(rig, 0, 0);
    }
};

// Both looks fly left, a pixel a step, through everything, and end once their box is more than
// 16 px left of the view. The boss's mirror turns the box about the origin, not the flight.
TEST_F(StatueFireTest, FliesLeftUntilOffViewWhateverItsLook) {
    for (const bool boss : {false, true}) {
        SCOPED_TRACE(boss ? "the boss's flame" : "the statue's flame");
        CInstance* fire = enemykit::Spawn(rig, R::obj_grothmarstatue_fire, 120, 40, [&](CInstance* i) {
            if (!boss) return;
            rig.Set(i, "sprite_index", R::spr_grothmarfire);
            rig.Set(i, "image_xscale", -1);
        });
        const Ref ref(fire);
        EXPECT_NEAR(rig.Num(fire, "image_speed"), 0.15, 1e-6);
        EXPECT_EQ(rig.Num(fire, "hspeed"), -1);
        if (boss) {
            // Mirrored about its origin, the middle of its 24 px: the same 24 columns, x - 12 to x + 11.
            EXPECT_EQ(rig.Num(fire, "bbox_left"), 120 - 12);
            EXPECT_EQ(rig.Num(fire, "bbox_right"), 120 + 11);
            EXPECT_EQ(rig.Num(fire, "bbox_bottom"), 40 + 14);
        } else {
            EXPECT_EQ(rig.Num(fire, "bbox_left"), 120);
            EXPECT_EQ(rig.Num(fire, "bbox_right"), 120 + 15);
        }
        const double reach = rig.Num(fire, "bbox_right") - 120;  // right edge from x
        int step = 0;
        while (Alive(ref) && step < 300) {
            const double x = fire->x;
            rig.Step();
            ++step;
            if (!Alive(ref)) {
                EXPECT_LT(x + reach, -16) << "gone only beyond the margin";
                EXPECT_GE(x + 1 + reach, -16) << "gone in the first step beyond it";
                break;
            }
            ASSERT_EQ(fire->x, 120 - step);
            ASSERT_EQ(fire->y, 40);
        }
        EXPECT_FALSE(Alive(ref));
    }
}

// On the player it hurts in every step they overlap and flies on.
TEST_F(StatueFireTest, HurtsOnEveryStepOfOverlap) {
    // Made with its left edge just inside the player's right one: a dozen steps of overlap ahead.
    const Ref fire(enemykit::Spawn(rig, R::obj_grothmarstatue_fire, rig.Num(player, "bbox_right") - 2, player->y + 12));
    rig.ClearUserEvents();
    for (int step = 0; step < 6; ++step) {
        rig.Set(player, "invincible", 1);
        rig.Step();
    }
    EXPECT_EQ(UserEvents("ue 0 " + PlayerTag() + " by obj_grothmarstatue_fire"), 6u);
    EXPECT_TRUE(Alive(fire));
}

}  // namespace

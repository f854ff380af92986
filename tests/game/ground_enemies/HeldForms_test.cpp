// The held tinkrel and fusko, made as their owners make them: the tinkrel's shake and its walker
// back over the same box, the fusko's fuse and its blast over its box, the blast in the player's
// hands, and a form sliding into an enemy: the enemy dies and scores, the form falls as a body in
// the frame it showed and never explodes.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "GroundSection.h"
#include "Object/Object_Main.h"

namespace ZK_UNITY_ID {

using enemykit::Made;

class HeldFormsTest : public groundtest::Section {
protected:
    void Build() {
        std::vector<std::string> rows = enemykit::Flat(30);
        rows[11][26] = 'P';
        Section::Build(rows);
    }
    // Stomped (user event 1) as the level's walker: the held form it leaves.
    CInstance* StompedWalker(int walker, int held, double x, double direct) {
        CInstance* w = enemykit::Spawn(rig, walker, x, 176, [&](CInstance* i) {
            rig.Set(i, "alarm", -1, 10);
            rig.Set(i, "direct", direct);
        });
        const int mark = enemykit::Mark(rig);
        enemykit::PerformUser(w, w, 1);
        const std::vector<Made> made = enemykit::Of(enemykit::Inventory(rig, mark), Object_GetName(held));
        return made.size() == 1 ? made[0].instance : nullptr;
    }
    double Score() const { return rig.Get(nullptr, "score").Real(); }
};

// A stomped tinkrel facing left lies 8 px left of its x; from step 240 its picture shakes a pixel
// right and left by turns every 2 steps (drawn at round(x) + 8 - 8·direct + the shake), and at
// step 300 the walker is back at its old x.
TEST_F(HeldFormsTest, TheTinkrelShakesThenWalksOffFromTheSameBox) {
    Build();
    CInstance* held = StompedWalker(R::obj_tinkrel, R::obj_tinkrel_hold, 108, -1);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->x, 100);
    EXPECT_EQ(rig.Num(held, "direct"), -1);
    EXPECT_EQ(rig.Num(held, "image_speed"), 0);
    EXPECT_EQ(rig.Num(held, "hitpoint"), 0);
    EXPECT_EQ(rig.Num(held, "held"), 0);
    rig.LogCalls({"draw_sprite_ext"});
    const std::string picture = "call draw_sprite_ext(" + std::to_string(R::spr_tinkrel_hold) + ", ";
    for (int step = 1; step < 300; ++step) {
        const size_t from = rig.Log().size();
        rig.Step();
        ASSERT_EQ(held->x, 100) << "lying still";
        const double shake = step < 240 ? 0 : ((step - 240) / 2) % 2 == 0 ? 1 : -1;
        ASSERT_EQ(rig.Num(held, "offset"), shake) << "step " << step;
        if (step == 239 || step == 240 || step == 242) {
            const std::string at = ", " + std::to_string(116 + static_cast<int>(shake)) + ", 176, -1, 1, 0,";
            EXPECT_EQ(Logged(from, picture), 1u) << "step " << step;
            EXPECT_EQ(Logged(from, at), 1u) << "step " << step << ": " << rig.Log().back();
        }
    }
    const enemykit::Ref ref(held);
    const int mark = enemykit::Mark(rig);
    rig.Step();
    EXPECT_FALSE(Alive(ref));
    const std::vector<Made> walkers = enemykit::Of(enemykit::Inventory(rig, mark), "obj_tinkrel");
    ASSERT_EQ(walkers.size(), 1u);
    EXPECT_EQ(walkers[0].x, 108);
    EXPECT_EQ(walkers[0].y, 176);
}

// A stomped fusko: still for 100 steps, its fuse from step 100, and at step 200 the blast, centred
// on the form's box.
TEST_F(HeldFormsTest, TheFuskosFuseAndItsBlastOverTheBox) {
    Build();
    CInstance* held = StompedWalker(R::obj_fusko, R::obj_fusko_hold, 108, 1);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->x, 100);
    EXPECT_EQ(rig.Num(held, "image_speed"), 0);
    rig.Step(99);
    EXPECT_EQ(rig.Num(held, "image_speed"), 0);
    rig.Step();
    EXPECT_FLOAT_EQ(rig.Num(held, "image_speed"), 0.3);
    rig.Step(99);
    const int mark = enemykit::Mark(rig);
    rig.Step();
    const std::vector<Made> blasts = enemykit::Of(enemykit::Inventory(rig, mark), "obj_explosion");
    ASSERT_EQ(blasts.size(), 1u);
    CInstance* blast = blasts[0].instance;
    EXPECT_EQ((rig.Num(blast, "bbox_left") + rig.Num(blast, "bbox_right") + 1) / 2, 108);
    EXPECT_EQ((rig.Num(blast, "bbox_top") + rig.Num(blast, "bbox_bottom") + 1) / 2, 184);
    EXPECT_EQ(rig.Instances(R::obj_fusko_hold).size(), 0u);
}

// Picked up at step 150 and still carried at step 200, the fusko explodes in the player's hands:
// the player is hit and its hands are empty.
TEST_F(HeldFormsTest, CarriedTheFuskoBlowsUpInTheHands) {
    Build();
    const double px = rig.Num(player, "x");
    CInstance* held = StompedWalker(R::obj_fusko, R::obj_fusko_hold, px, 1);
    ASSERT_NE(held, nullptr);
    rig.Step(149);
    // Taken up as the player's touch with the key down takes it.
    rig.Set(player, "holding", 2);
    rig.Set(held, "held", 1);
    rig.Set(held, "gravity", 0);
    rig.Set(held, "speed", 0);
    rig.Step();
    rig.Set(player, "invincible", 0);
    rig.ClearUserEvents();
    rig.Step(49);
    ASSERT_EQ(rig.Num(held, "held"), 1) << "carried";
    EXPECT_EQ(rig.Num(player, "holding"), 2);
    const int mark = enemykit::Mark(rig);
    rig.Step();
    EXPECT_EQ(enemykit::Of(enemykit::Inventory(rig, mark), "obj_explosion").size(), 1u);
    EXPECT_EQ(rig.Instances(R::obj_fusko_hold).size(), 0u);
    EXPECT_EQ(rig.Num(player, "holding"), 0) << "hands freed";
    EXPECT_EQ(UserEvents("ue 0 " + PlayerTag()), 1u) << "the player is hit";
}

// Sliding into a pudro each form kills it (scored on the form's own chain) and falls as a body over
// its box, at (round(x), round(y + 16)), in its picture and the frame it showed; the fusko, its fuse
// running, never explodes.
TEST_F(HeldFormsTest, SlidingIntoAnEnemyBothFallNoBlast) {
    Build();
    struct Row {
        int walker, held, sprite;
        int fuse;  // steps lying before the slide
    };
    const Row table[] = {{R::obj_tinkrel, R::obj_tinkrel_hold, R::spr_tinkrel_hold, 0},
                         {R::obj_fusko, R::obj_fusko_hold, R::spr_fusko_hold, 120}};
    for (const Row& row : table) {
        SCOPED_TRACE(Object_GetName(row.held));
        CInstance* held = StompedWalker(row.walker, row.held, 108, 1);
        ASSERT_NE(held, nullptr);
        rig.Step(row.fuse);
        const enemykit::Ref ref(held);
        CInstance* pudro = enemykit::Spawn(rig, R::obj_pudro, 104, 176, [&](CInstance* i) { rig.Set(i, "alarm", -1, 10); });
        const enemykit::Ref prey(pudro);
        rig.Set(held, "x", 100.6);
        rig.Set(held, "hspeed", 3);
        const double y = held->y, frame = rig.Num(held, "image_index");
        if (row.fuse) { EXPECT_GT(frame, 0) << "the fuse is running"; }
        const double score = Score();
        const int mark = enemykit::Mark(rig);
        enemykit::PerformCollision(held, pudro);
        EXPECT_FALSE(Alive(ref));
        EXPECT_FALSE(Alive(prey));
        EXPECT_EQ(Score(), score + 100);
        const std::vector<Made> bodies = enemykit::Of(enemykit::Inventory(rig, mark), "obj_enemy_dead");
        ASSERT_EQ(bodies.size(), 2u) << "the pudro's and the form's";
        const Made& body = bodies[1];
        EXPECT_EQ(body.sprite, row.sprite);
        EXPECT_EQ(body.frame, frame);
        EXPECT_EQ(body.x, 101);
        EXPECT_EQ(body.y, std::round(y + 16));
        rig.Step(100);
        EXPECT_EQ(enemykit::Of(enemykit::Inventory(rig, mark), "obj_explosion").size(), 0u) << "never explodes";
        for (const Made& m : enemykit::Inventory(rig, mark))
            if (m.object != "obj_vorlo") kit::Call(B::instance_destroy, m.instance, m.instance);
    }
}

}  // namespace

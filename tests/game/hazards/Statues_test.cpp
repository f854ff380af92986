// The boss's statues in sections built by the level controller: the plain one's breaths every 200
// steps, skipped (never delayed) with no player or out of sight, each a flame a pixel under its
// corner and one snd_flames; the gold one's hop toward the player 100 steps after it was made and
// after each landing, its frames, facing and drawing in the air, its turn at a wall, and its stillness
// on the ground.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HazardKit.h"

namespace ZK_UNITY_ID {

using enemykit::Made;
using hazardkit::HazardTest;

// The statue at (160, 96) on a wide section. A breath is a flame at (160, 97) and one snd_flames in
// the same step. Out of sight (the view from x 192 on: its box ends 17 px left of the view) or with
// no player the breath at 100 is skipped and the next try is still at 300; the view is put back over
// it at step 150.
TEST_F(HazardTest, StatueBreathesEvery200WhileSeen) {
    struct Row {
        const char* what;
        double viewX;  // until step 150, then 0
        bool player;
        std::vector<int> breaths;
    };
    const Row table[] = {
        {"in sight", 0, true, {100, 300}},
        {"its box 16 px left of the view", 191, true, {100, 300}},
        {"its box 17 px left of the view", 192, true, {300}},
        {"no player", 0, false, {}},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.what);
        std::vector<std::string> rows = enemykit::Flat(60);
        rows[6][10] = '&';
        rows[11][40] = 'P';
        ASSERT_NE(BuildHazards(rows), nullptr);
        ASSERT_NE(player, nullptr);
        if (!r.player) kit::Call(B::instance_destroy, player, player);
        enemykit::PlaceView(rig, r.viewX, 0);
        CInstance* statue = At(R::obj_grothmarstatue, 160, 96);
        ASSERT_NE(statue, nullptr);
        const size_t from = rig.Log().size();
        // What each try (steps 100 and 300) made, seen right after it.
        size_t made = 0;
        for (int at : {100, 300}) {
            rig.Step(StepOf(at - 1) - rig.StepNumber());
            const int mark = enemykit::Mark(rig);
            rig.Step();
            const std::vector<Made> all = enemykit::Inventory(rig, mark);
            const std::vector<Made> flames = enemykit::Of(all, "obj_grothmarstatue_fire");
            EXPECT_EQ(all.size(), flames.size()) << "nothing else made";
            for (const Made& f : flames) {
                EXPECT_EQ(rig.Num(f.instance, "xstart"), 160);
                EXPECT_EQ(rig.Num(f.instance, "ystart"), 97);
            }
            made += flames.size();
            EXPECT_EQ(rig.Num(statue, "alarm", 0), 200) << "re-armed whatever happened";
            if (at == 100) {
                rig.Step(50);
                enemykit::PlaceView(rig, 0, 0);
            }
        }
        rig.Step(20);
        EXPECT_EQ(HeardSince("snd_flames", from), r.breaths);
        EXPECT_EQ(made, r.breaths.size());
    }
}

// The plain statue is terrain: the player stands on it.
TEST_F(HazardTest, StatueIsSolidGround) {
    std::vector<std::string> rows = enemykit::Flat(24);
    rows[8][10] = '&';
    rows[4][10] = 'P';
    ASSERT_NE(BuildHazards(rows), nullptr);
    ASSERT_NE(player, nullptr);
    rig.Set(player, "x", 168);
    rig.Step(60);
    EXPECT_EQ(rig.Num(player, "bbox_bottom"), 127) << "on the statue's top at 128";
    EXPECT_EQ(rig.Num(player, "vspeed"), 0);
}

// The gold statue at (168, 176) on the floor, the player on a ledge above at the row's x offset.
// Its first hop comes at 100 (y lifted a pixel, vspeed -6, frame 1) toward the player, left when
// the player is right above it; it moves a pixel a step sideways only in the air, rises on frame 1,
// falls on frame 0, is drawn mirrored against its motion (x scale -sign(hspeed)), lands back on the
// floor and hops again exactly 100 steps after the landing. A wall to its right turns it in the air
// and it lands moving away from it.
TEST_F(HazardTest, GoldStatueHops) {
    struct Row {
        const char* what;
        double playerDx;
        bool wall;
        double hop;  // the first hop's hspeed
    };
    const Row table[] = {
        {"player right", 40, false, 1},
        {"player right above", 0, false, -1},
        {"player left", -40, false, -1},
        {"player right, a wall in the way", 40, true, 1},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.what);
        std::vector<std::string> rows = enemykit::Flat(24);
        for (int c = 2; c < 22; ++c) rows[3][c] = '#';
        rows[2][10] = 'P';
        rows[11][10] = '$';
        if (r.wall)
            for (int row = 5; row < 12; ++row) rows[row][12] = '#';
        ASSERT_NE(BuildHazards(rows), nullptr);
        ASSERT_NE(player, nullptr);
        enemykit::PlaceView(rig, 0, 0);
        CInstance* gold = At(R::obj_grothmarstatue_gold, 168, 176);
        ASSERT_NE(gold, nullptr);
        rig.Set(player, "x", 168 + r.playerDx);
        rig.LogCalls({"draw_sprite_ext"});

        rig.Step(StepOf(99) - rig.StepNumber());
        EXPECT_EQ(gold->x, 168) << "still before its hop";
        EXPECT_EQ(gold->y, 176);
        EXPECT_EQ(rig.Num(gold, "direct"), -1);
        EXPECT_EQ(rig.Num(gold, "image_index"), 0);
        rig.Step();
        EXPECT_EQ(rig.Num(gold, "hspeed"), r.hop);
        EXPECT_FLOAT_EQ(rig.Num(gold, "vspeed"), -5.7);
        EXPECT_EQ(gold->y, 175 - 5.7f) << "lifted a pixel, then the hop's first move";
        EXPECT_EQ(rig.Num(gold, "image_index"), 1);
        EXPECT_FLOAT_EQ(rig.Num(gold, "gravity"), 0.3);

        // Through the air to the landing: gravity 0 again and the side speed gone in one step.
        double lastH = r.hop, x = gold->x;
        bool turned = false;
        int landed = -1;
        for (int k = 101; k < 200 && landed < 0; ++k) {
            const size_t drawn = rig.Log().size();
            const double fall = rig.Num(gold, "vspeed");  // what its step sees, before this step's pull
            rig.Step();
            const double h = rig.Num(gold, "hspeed");
            if (h == 0) {
                landed = k;
                break;
            }
            ASSERT_FLOAT_EQ(rig.Num(gold, "gravity"), 0.3) << "step " << k;
            EXPECT_EQ(rig.Num(gold, "image_index"), fall > 0.01 ? 0 : 1) << "step " << k;
            EXPECT_EQ(rig.Num(gold, "direct"), -h) << "step " << k;
            for (const std::vector<double>& d : enemykit::DrawCalls(rig, drawn))
                if (d.size() > 4 && d[0] == R::spr_grothmarstatue_gold) {
                    EXPECT_EQ(d[4], -h) << "step " << k;
                }
            if (h != lastH) turned = true;
            lastH = h;
            x = gold->x;
        }
        ASSERT_GT(landed, 100);
        EXPECT_EQ(gold->y, 176) << "back on the floor";
        EXPECT_EQ(gold->x, x) << "no move in the landing step";
        EXPECT_EQ(rig.Num(gold, "direct"), -lastH) << "kept from the last move";
        EXPECT_EQ(turned, r.wall);
        if (r.wall) {
            EXPECT_EQ(lastH, -1) << "lands moving away from the wall";
            EXPECT_LE(rig.Num(gold, "bbox_right"), 191);
        } else {
            EXPECT_EQ(x, 168 + r.hop * (landed - 100)) << "a pixel a step from the hop on";
        }

        rig.Step(StepOf(landed + 99) - rig.StepNumber());
        EXPECT_EQ(gold->x, x) << "never moves on the ground";
        EXPECT_EQ(rig.Num(gold, "vspeed"), 0);
        rig.Step();
        EXPECT_FLOAT_EQ(rig.Num(gold, "vspeed"), -5.7) << "the next hop (-6 and a step's pull), 100 steps after the landing";
    }
}

// With no player the gold statue stays and looks again every 100 steps.
TEST_F(HazardTest, GoldStatueWaitsForAPlayer) {
    std::vector<std::string> rows = enemykit::Flat(24);
    rows[11][10] = '$';
    rows[11][2] = 'P';
    ASSERT_NE(BuildHazards(rows), nullptr);
    ASSERT_NE(player, nullptr);
    kit::Call(B::instance_destroy, player, player);
    enemykit::PlaceView(rig, 0, 0);
    CInstance* gold = At(R::obj_grothmarstatue_gold, 168, 176);
    ASSERT_NE(gold, nullptr);
    rig.Step(StepOf(100) - rig.StepNumber());
    EXPECT_EQ(rig.Num(gold, "alarm", 0), 100);
    rig.Step(150);
    EXPECT_EQ(gold->x, 168);
    EXPECT_EQ(gold->y, 176);
    EXPECT_EQ(rig.Num(gold, "hspeed"), 0);
    EXPECT_EQ(rig.Num(gold, "alarm", 0), 50);
}

}  // namespace

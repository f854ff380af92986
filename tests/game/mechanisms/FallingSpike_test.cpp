// The falling spike in built sections: its trigger window, the shaking and the fall replayed in
// single precision until it is gone below the view, the block it leaves when it goes early, and the
// hurt at every step of contact.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StagePieces.h"

namespace ZK_UNITY_ID {

using enemykit::AlarmStep;
using enemykit::Armed;

const std::map<char, gamerig::Cell> kCells = {{'F', {"FALLING SPIKE", "", "", ""}}};

class FallingSpike : public enemykit::SectionTest {
protected:
    void Section(int width = 24) {
        std::vector<std::string> rows = enemykit::Flat(width);
        rows[11][2] = 'P';
        ASSERT_NE(Build(rows, kCells), nullptr);
        ASSERT_NE(player, nullptr);
        enemykit::PlaceView(rig, 0, 0);
    }
    CInstance* Block(CInstance* spike) const { return pieces::Kept(rig, spike, "mysolid", R::obj_solid); }
    // The player at rest with its x and y at (x, y).
    void Hold(double x, double y) { pieces::PlaceAt(rig, player, x, y); }
};

// A player lower than the spike with x strictly between x − 72 and x + 88 triggers it; at either end,
// or level with the spike, it does not.
TEST_F(FallingSpike, TriggerWindowIsExclusive) {
    Section();
    struct Row {
        double x, y;
        bool triggers;
    };
    // The spike at (160, 48): the window is 88 < x < 248, below y 48.
    const Row table[] = {{88, 160, false}, {89, 160, true}, {248, 160, false}, {247, 160, true},
                         {100, 48, false}, {100, 49, true}, {300, 160, false}};
    for (const Row& r : table) {
        SCOPED_TRACE("player at " + std::to_string(r.x) + ", " + std::to_string(r.y));
        CInstance* spike = rig.Create(R::obj_fallingspike, 160, 48);
        ASSERT_NE(spike, nullptr);
        CInstance* block = Block(spike);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(rig.Num(spike, "bbox_left"), 159);
        EXPECT_EQ(rig.Num(spike, "bbox_right"), 176);
        Hold(r.x, r.y);
        rig.Step();
        EXPECT_EQ(rig.Num(spike, "ready"), r.triggers ? 1 : 0);
        EXPECT_EQ(rig.Num(spike, "image_speed"), r.triggers ? 1 : 0);
        EXPECT_EQ(rig.Get(spike, "alarm", 0).Real(), r.triggers ? 80 : -1);
        kit::Destroy(spike, spike);
        kit::Destroy(block, block);
        rig.Step();
    }
}

// Triggered, it shakes through its four frames for 80 steps with its block in place; then the block
// goes, the animation stops on frame 0 and it falls 0.25, 0.5, ... 4 px in its 16th step and 4.25 px
// in every step after (its cap written in the step, exceeded by one step of gravity), through the
// floor, until it lies more than 16 px below the view, where it is gone in its next step.
TEST_F(FallingSpike, ShakesThenFallsThroughEverythingAndLeavesTheView) {
    Section();
    CInstance* spike = rig.Create(R::obj_fallingspike, 160, 48);
    CInstance* block = Block(spike);
    ASSERT_NE(block, nullptr);
    const int blockId = block->id;
    Hold(168, 160);
    enemykit::Trace trace{{spike}, {"y", "vspeed", "image_index", "image_speed", "ready"}};
    trace.Step(rig);
    ASSERT_EQ(rig.Num(spike, "ready"), 1);
    Hold(40, 160);  // out of the way of the fall
    const int letGo = AlarmStep(1, 80, Armed::Later);
    for (int s = 2; s < letGo; ++s) {
        trace.Step(rig);
        ASSERT_EQ(rig.Num(spike, "image_index"), (s - 1) % 4) << trace.Table();
        ASSERT_EQ(rig.Num(spike, "y"), 48);
        ASSERT_NE(Block(spike), nullptr);
    }
    enemykit::EnemyFall fall;
    fall.m.x = 160;
    fall.m.y = 48;
    const double viewBottom = rig.Num(nullptr, "view_yview", 0) + rig.Num(nullptr, "view_hview", 0);
    int steps = 0;
    bool outside = false;
    for (; steps < 200; ++steps) {
        trace.Step(rig);
        if (outside) break;
        if (steps == 0) {
            EXPECT_EQ(rig.Num(spike, "gravity"), 0.25);
            EXPECT_EQ(rig.Num(spike, "image_speed"), 0);
            EXPECT_EQ(rig.Num(spike, "image_index"), 0);
            bool blockLeft = true;
            for (CInstance* s : rig.Instances(R::obj_solid)) blockLeft = blockLeft && s->id != blockId;
            EXPECT_TRUE(blockLeft) << "the block goes as it lets go";
        }
        const float before = fall.m.y;
        fall.Step();
        ASSERT_EQ(static_cast<float>(rig.Num(spike, "y")), fall.m.y) << "fall step " << steps + 1 << "\n" << trace.Table();
        if (steps + 1 == 16) {
            EXPECT_EQ(fall.m.y - before, 4.0f);
        } else if (steps + 1 > 16) {
            EXPECT_EQ(fall.m.y - before, 4.25f);
        }
        outside = rig.Num(spike, "bbox_top") > viewBottom + 16;
    }
    EXPECT_TRUE(rig.Instances(R::obj_fallingspike).empty()) << "gone the step after it was outside\n" << trace.Table();
    EXPECT_GT(fall.m.y, 192) << "it fell through the floor";
}

// Triggered and then left more than 16 px beyond the view's edge but within the culling margin, it is
// still active and goes at once, before it lets go: its block stays hanging.
TEST_F(FallingSpike, GoneBeforeItLetsGoLeavesItsBlock) {
    Section(40);
    CInstance* spike = rig.Create(R::obj_fallingspike, 160, 48);
    CInstance* block = Block(spike);
    Hold(168, 160);
    rig.Step();
    ASSERT_EQ(rig.Num(spike, "ready"), 1);
    // Its box ends at 176: the view's left edge at 196 puts it 20 px beyond.
    enemykit::PlaceView(rig, 196, 0);
    rig.Step();
    EXPECT_TRUE(rig.Instances(R::obj_fallingspike).empty());
    bool hanging = false;
    for (CInstance* s : rig.Instances(R::obj_solid)) hanging = hanging || s == block;
    EXPECT_TRUE(hanging);
    EXPECT_EQ(block->x, 160);
    EXPECT_EQ(block->y, 48);
}

// Every step of contact with the spike's box (a pixel wider than its block on both sides) performs
// the player's user event 0; just over the block or touching it from below is no contact.
TEST_F(FallingSpike, HurtsAtEveryStepOfContact) {
    Section();
    CInstance* spike = rig.Create(R::obj_fallingspike, 160, 96);
    ASSERT_NE(spike, nullptr);
    const double height = pieces::BoxHeight(rig, player);
    struct Row {
        const char* what;
        double boxLeft, boxTop;
        size_t hits;
    };
    const Row table[] = {{"pressed against the left side", 150, 96, 3},
                         {"pressed against the right side", 176, 96, 3},
                         {"just over the block", 163, 96 - height - 1, 0},
                         {"under the block", 163, 112, 0}};
    for (const Row& r : table) {
        SCOPED_TRACE(r.what);
        rig.ClearUserEvents();
        for (int k = 0; k < 3; ++k) {
            rig.Set(player, "invincible", 1);
            pieces::PlaceBox(rig, player, r.boxLeft, r.boxTop);
            rig.Step();
        }
        EXPECT_EQ(UserEvents("ue 0 " + PlayerTag() + " by obj_fallingspike#"), r.hits);
    }
}

}  // namespace

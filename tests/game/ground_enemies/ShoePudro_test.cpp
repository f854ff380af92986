// The shoe pudro: its rhythm by the runner's counts (stand, crouch timed by the head's animation,
// wait, leap, land), which way it faces and leaps, what a bump from below leaves with and without a
// block, the stomp and the kill, and its drawing.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "EnemyKit.h"
#include "Object/Instance.h"

namespace ZK_UNITY_ID {

using enemykit::Made;

constexpr int kAlarm = 2, kDraw = 8;

const std::map<char, gamerig::Cell> kCells = {{'h', {"SHOE PUDRO", "", "", ""}}};

class ShoePudroTest : public enemykit::SectionTest {
protected:
    // The flat section, the shoe pudro on the floor at (96, 176) and the player at column 20.
    void SetUp() override {
        SectionTest::SetUp();
        if (HasFatalFailure()) return;
        std::vector<std::string> rows = enemykit::Flat();
        rows[11][20] = 'P';
        rows[11][6] = 'h';
        ASSERT_NE(Build(rows, kCells), nullptr);
        ASSERT_NE(player, nullptr);
        enemykit::PlaceView(rig, 0, 0);
        const auto all = rig.Instances(R::obj_shoepudro);
        ASSERT_EQ(all.size(), 1u);
        shoe = all[0];
    }
    // How many shoes and heads the next draw of `s` puts where.
    std::vector<std::string> Draws(CInstance* s) {
        const size_t from = rig.Log().size();
        enemykit::Perform(s, s, kDraw, 0);
        return {rig.Log().begin() + static_cast<long>(from), rig.Log().end()};
    }
    CInstance* shoe = nullptr;
};

// With the player to the right: facing right from step 2, standing until step 50, crouching with
// the head playing its 7 frames at 0.3 (single precision: the 24th step after the crouch began
// reaches 7),
// waiting 9 steps (the alarm armed at the animation's end ticks in that step), leaping at 1.375
// with -7.5 lifted a pixel, and standing again where it lands for 50 steps more.
TEST_F(ShoePudroTest, RhythmByTheRunnersCounts) {
    EXPECT_EQ(shoe->sprite_index, R::spr_pellodhead);
    EXPECT_EQ(rig.Num(shoe, "bbox_left"), 96);
    EXPECT_EQ(rig.Num(shoe, "bbox_bottom"), 191);
    enemykit::Trace trace{{shoe}, {"x", "y", "ready", "image_index", "image_speed", "hspeed", "vspeed", "alarm"}};
    std::vector<std::pair<int, double>> phases;
    double ready = 0;
    int jump = -1, land = -1;
    for (int k = 1; k <= 200; ++k) {
        trace.Step(rig);
        if (trace.rows.size() > 300) trace.rows.erase(trace.rows.begin(), trace.rows.begin() + 100);
        SCOPED_TRACE(k);
        if (k >= 2) {
            ASSERT_EQ(rig.Num(shoe, "direct"), 1) << trace.Table();
        }
        const double now = rig.Num(shoe, "ready");
        if (now != 3) {
            ASSERT_EQ(rig.Num(shoe, "hspeed"), 0) << trace.Table();
        }
        if (now == ready) continue;
        phases.emplace_back(k, now);
        ready = now;
        if (now == 3 && jump < 0) {
            jump = k;
            EXPECT_EQ(rig.Num(shoe, "hspeed"), 1.375) << trace.Table();
            EXPECT_EQ(shoe->y, 176 - 1 - 7.5 + 0.25) << trace.Table();
        }
        if (now == 0 && land < 0) {
            land = k;
            EXPECT_EQ(shoe->y, 176) << trace.Table();
            EXPECT_EQ(shoe->x, 96 + 1.375 * (land - jump)) << trace.Table();
        }
    }
    const int crouchEnd = 50 + 24;
    ASSERT_GE(phases.size(), 5u) << trace.Table();
    EXPECT_EQ(phases[0], std::make_pair(50, 1.0));
    EXPECT_EQ(phases[1], std::make_pair(crouchEnd, 2.0));
    EXPECT_EQ(phases[2], std::make_pair(crouchEnd + 9, 3.0));
    EXPECT_EQ(phases[3].second, 0);
    EXPECT_EQ(phases[4], std::make_pair(land + 50, 1.0));
}

// Which way it faces (Alarm 10: left when the player is level or left) and leaps (Alarm 1: right
// only from the box's middle, x + 8), by the runner's comparison; with no player, left both times.
TEST_F(ShoePudroTest, FacingAndLeapTable) {
    struct Row {
        double dx;  // the player's x from the shoe pudro's
        int face;
        double leap;
    };
    const Row rows[] = {{-1, -1, -1.375}, {0, -1, -1.375}, {7.99, 1, -1.375}, {8, 1, 1.375}, {8 - 1e-7, 1, 1.375}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.dx);
        rig.Set(player, "x", shoe->x + row.dx);
        rig.Set(shoe, "direct", 5);
        enemykit::Perform(shoe, shoe, kAlarm, 10);
        EXPECT_EQ(rig.Num(shoe, "direct"), row.face);
        EXPECT_EQ(rig.Num(shoe, "hspeed"), 0) << "it never walks";
        const double y = shoe->y;
        enemykit::Perform(shoe, shoe, kAlarm, 1);
        EXPECT_EQ(rig.Num(shoe, "hspeed"), row.leap);
        EXPECT_EQ(rig.Num(shoe, "vspeed"), -7.5);
        EXPECT_EQ(shoe->y, y - 1);
        EXPECT_EQ(rig.Num(shoe, "ready"), 3);
        rig.Set(shoe, "y", y);
        rig.Set(shoe, "hspeed", 0);
        rig.Set(shoe, "vspeed", 0);
    }
    for (CInstance* p : rig.Instances(R::obj_vorlo)) kit::Call(B::instance_destroy, p, p);
    rig.Set(shoe, "direct", 5);
    enemykit::Perform(shoe, shoe, kAlarm, 10);
    EXPECT_EQ(rig.Num(shoe, "direct"), 5) << "no player: the facing stays";
    enemykit::Perform(shoe, shoe, kAlarm, 1);
    EXPECT_EQ(rig.Num(shoe, "hspeed"), -1.375);
}

// Without a player from the start it faces left and leaps left.
TEST_F(ShoePudroTest, WithoutAPlayerItLeapsLeft) {
    for (CInstance* p : rig.Instances(R::obj_vorlo)) kit::Call(B::instance_destroy, p, p);
    rig.Step(90);
    EXPECT_EQ(rig.Num(shoe, "direct"), -1);
    EXPECT_EQ(rig.Num(shoe, "ready"), 3);
    EXPECT_LT(shoe->x, 96);
}

// What the defeats leave, facing left: bumped with a block overlapping it, the rider falls from
// under the 8-px head (spr_pudro) and the empty shoe is thrown up from (x, y - 6) facing its way;
// bumped with no block there, stomped and killed, it falls whole showing the shoe.
TEST_F(ShoePudroTest, DefeatTable) {
    struct Row {
        const char* what;
        int how;  // 0 bumped on a block, 1 bumped without one, 2 killed, 3 stomped
    };
    const Row rows[] = {{"bumped on a block", 0}, {"bumped alone", 1}, {"killed", 2}, {"stomped", 3}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CInstance* s = enemykit::Spawn(rig, R::obj_shoepudro, 160.5, 120.25, [&](CInstance* i) { rig.Set(i, "direct", -1); });
        rig.Set(s, "image_index", 1);
        CInstance* block = row.how == 0 ? rig.Create(R::obj_blockparent, 160, 134) : nullptr;
        const int mark = enemykit::Mark(rig);
        rig.ClearUserEvents();
        if (row.how <= 1) enemykit::PerformUser(s, block ? block : player, 5);
        if (row.how == 2) enemykit::PerformUser(s, player, 0);
        if (row.how == 3) enemykit::PerformUser(s, player, 1);
        const auto made = enemykit::Inventory(rig, mark);
        EXPECT_TRUE(rig.Instances(R::obj_shoepudro).size() == 1u) << "only the section's one is left";
        if (row.how == 0) {
            ASSERT_EQ(made.size(), 2u);
            EXPECT_EQ(made[0].object, "obj_enemy_dead");
            EXPECT_EQ(made[0].x, 160);
            EXPECT_EQ(made[0].y, 128);
            EXPECT_EQ(made[0].sprite, R::spr_pudro);
            EXPECT_EQ(made[1].object, "obj_getshoe");
            EXPECT_EQ(made[1].x, 160.5);
            EXPECT_EQ(made[1].y, 114.25);
            EXPECT_EQ(made[1].vspeed, -5);
            EXPECT_EQ(rig.Num(made[1].instance, "direct"), -1);
            EXPECT_EQ(made[1].sprite, R::spr_pellodshoe);
            EXPECT_EQ(UserEvents("ue 0 obj_shoepudro"), 0u);
        } else {
            ASSERT_EQ(made.size(), 1u);
            EXPECT_EQ(made[0].object, row.how == 3 ? "obj_enemy_stomped" : "obj_enemy_dead");
            EXPECT_EQ(made[0].x, 160);
            EXPECT_EQ(made[0].y, 136);
            EXPECT_EQ(made[0].sprite, R::spr_pellodshoe);
            EXPECT_EQ(made[0].frame, 1);
            EXPECT_EQ(made[0].xscale, row.how == 3 ? 1 : -1);
            EXPECT_EQ(made[0].yscale, -1);
            if (row.how == 1) {
                EXPECT_EQ(UserEvents("ue 0 obj_shoepudro"), 1u);
            }
        }
        for (const Made& m : made) kit::Call(B::instance_destroy, m.instance, m.instance);
        if (block) kit::Call(B::instance_destroy, block, block);
    }
}

// The shoe is drawn every step covering the box either way it faces, with the frame its counter
// says (taken modulo the frame count, so a counter that has run for ever still draws); the head
// only while it crouches, above the box's middle.
TEST_F(ShoePudroTest, DrawsTheShoeAlwaysAndTheHeadWhileCrouching) {
    rig.LogCalls({"draw_sprite_ext"});
    const std::string shoeCall = "call draw_sprite_ext(" + std::to_string(R::spr_pellodshoe) + ", ";
    const std::string headCall = "call draw_sprite_ext(" + std::to_string(R::spr_pellodhead) + ", ";
    for (int k = 1; k <= 100; ++k) {
        const size_t from = rig.Log().size();
        rig.Step();
        SCOPED_TRACE(k);
        const size_t shoes = Logged(from, shoeCall), heads = Logged(from, headCall);
        ASSERT_EQ(shoes, 1u);
        ASSERT_EQ(heads, rig.Num(shoe, "ready") == 1 ? 1u : 0u);
    }
    rig.Set(shoe, "x", 100.5);
    rig.Set(shoe, "y", 150);
    rig.Set(shoe, "secanim", 1000);
    rig.Set(shoe, "ready", 1);
    rig.Set(shoe, "image_index", 3);
    for (const double direct : {1.0, -1.0}) {
        SCOPED_TRACE(direct);
        rig.Set(shoe, "direct", direct);
        const auto draws = Draws(shoe);
        ASSERT_EQ(draws.size(), 2u);
        const std::string shoeAt = direct > 0 ? "1000, 100, 150, 1, 1, 0," : "1000, 116, 150, -1, 1, 0,";
        const std::string headAt = direct > 0 ? "3, 108, 142, 1, 1, 0," : "3, 108, 142, -1, 1, 0,";
        EXPECT_NE(draws[0].find(shoeCall + shoeAt), std::string::npos) << draws[0];
        EXPECT_NE(draws[1].find(headCall + headAt), std::string::npos) << draws[1];
    }
}

}  // namespace

// The chained biter on its post at (160, 96) in a flat section: the lunge toward where the player
// stood (sideways only the way it faces, within 40 px, past a near target), the drift home in half
// pixels that ends on the post and holds frame 1, the runner's beat of lunges, the retries without a
// player, the links drawn between post and biter, and the remains where it was killed.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "HazardKit.h"

namespace ZK_UNITY_ID {

using hazardkit::HazardTest;
using XY = std::pair<double, double>;

constexpr double kPostX = 160, kPostY = 96;

class ChainBiterTest : public HazardTest {
protected:
    CInstance* BuildBiter() {
        std::vector<std::string> rows = enemykit::Flat(24);
        rows[6][10] = 'O';
        rows[11][20] = 'P';
        if (!BuildHazards(rows) || rig.Instances(R::obj_chainmawgrit).size() != 1) return nullptr;
        return rig.Instances(R::obj_chainmawgrit)[0];
    }
    // The player held at (x, y) for the next step, unhurt by the biter.
    void Hold(double x, double y) {
        rig.Set(player, "x", x);
        rig.Set(player, "y", y);
        rig.Set(player, "vspeed", 0);
        rig.Set(player, "invincible", -1);
    }
    // Runs to step `k`, the player held at (x, y) in each step.
    void HoldUntil(int k, double x, double y) {
        while (Now() < k) {
            Hold(x, y);
            rig.Step();
        }
    }
};

// Lunges from step 60 (the player seen from (faceX, 96) while waiting, then standing at the target
// as the lunge begins): the positions after steps 60 to 65 and after 88, its last lunging step.
TEST_F(ChainBiterTest, LungesWithinItsReach) {
    struct Row {
        const char* what;
        double faceX;     // where the player stands while it waits: its facing
        XY target;        // where the player stands when the lunge begins
        double direct;
        std::vector<XY> path;  // steps 60 to 65
        XY last;               // step 88
    };
    const Row table[] = {
        {"behind it: no reach that way, only up", 300, {60, 20}, 1,
         {{160, 88}, {160, 80}, {160, 72}, {160, 64}, {160, 56}, {160, 56}}, {160, 56}},
        {"far ahead: stops 40 px out", 60, {60, 96}, -1,
         {{152, 96}, {144, 96}, {136, 96}, {128, 96}, {120, 96}, {120, 96}}, {120, 96}},
        {"3 px ahead: one bite, 5 px past it", 60, {157, 96}, -1,
         {{152, 96}, {152, 96}, {152, 96}, {152, 96}, {152, 96}, {152, 96}}, {152, 96}},
        {"3 px above: swings 8 px to and fro", 60, {157, 93}, -1,
         {{152, 88}, {152, 96}, {152, 88}, {152, 96}, {152, 88}, {152, 96}}, {152, 88}},
        {"above and ahead", 300, {300, 20}, 1,
         {{168, 88}, {176, 80}, {184, 72}, {192, 64}, {200, 56}, {200, 56}}, {200, 56}},
        {"below and ahead", 300, {300, 150}, 1,
         {{168, 104}, {176, 112}, {184, 120}, {192, 128}, {200, 136}, {200, 136}}, {200, 136}},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.what);
        CInstance* b = BuildBiter();
        ASSERT_NE(b, nullptr);
        ASSERT_NE(player, nullptr);
        HoldUntil(59, r.faceX, 96);
        ASSERT_EQ(rig.Num(b, "ready"), 0);
        ASSERT_EQ(rig.Num(b, "direct"), r.direct);
        ASSERT_EQ(b->x, kPostX);
        std::vector<XY> path;
        for (int k = 60; k <= 65; ++k) {
            Hold(r.target.first, r.target.second);
            rig.Step();
            path.push_back({b->x, b->y});
            EXPECT_EQ(rig.Num(b, "hspeed"), 0);
            EXPECT_EQ(rig.Num(b, "vspeed"), 0);
        }
        EXPECT_EQ(path, r.path);
        EXPECT_EQ(rig.Num(b, "xtarget"), r.target.first);
        EXPECT_EQ(rig.Num(b, "ytarget"), r.target.second);
        HoldUntil(88, r.faceX, 96);
        EXPECT_EQ(rig.Num(b, "ready"), 1);
        EXPECT_EQ(XY(b->x, b->y), r.last);
        EXPECT_EQ(rig.Num(b, "direct"), r.direct) << "the facing holds through the lunge";
    }
}

// After the lunge (ended by the runner at 89) it drifts home half a pixel a step on each axis,
// arrives exactly on the post, holds frame 1 and faces the player there; the next lunge is at 239.
TEST_F(ChainBiterTest, DriftsHomeAndLungesAgainOnTheRunnersBeat) {
    CInstance* b = BuildBiter();
    ASSERT_NE(b, nullptr);
    HoldUntil(59, 60, 96);
    Hold(300, 20);  // behind it: it only rises, to 40 px above the post
    rig.Step();
    HoldUntil(88, 300, 20);
    ASSERT_EQ(XY(b->x, b->y), XY(160, 56));
    ASSERT_EQ(rig.Num(b, "ready"), 1);
    HoldUntil(89, 300, 20);
    EXPECT_EQ(rig.Num(b, "ready"), 0);
    EXPECT_EQ(b->y, 56.5);

    // 40 px at 0.5: the 80th drift step (168) lands on the post.
    std::vector<double> ys;
    for (int k = 90; k <= 168; ++k) {
        HoldUntil(k, 300, 20);
        ys.push_back(b->y);
        ASSERT_EQ(b->x, kPostX);
        if (k < 168) {
            EXPECT_EQ(rig.Num(b, "direct"), -1) << "not turned before it is home, step " << k;
        }
    }
    for (size_t i = 0; i < ys.size(); ++i) ASSERT_EQ(ys[i], 57 + 0.5 * static_cast<double>(i));
    EXPECT_EQ(b->y, kPostY);
    EXPECT_EQ(rig.Num(b, "direct"), 1) << "home: faces the player on its right";
    for (int k = 169; k <= 238; ++k) {
        HoldUntil(k, 300, 96);
        ASSERT_EQ(XY(b->x, b->y), XY(kPostX, kPostY)) << "step " << k;
        ASSERT_EQ(std::floor(rig.Num(b, "image_index")), 1) << "step " << k;
        ASSERT_EQ(rig.Num(b, "ready"), 0) << "step " << k;
    }
    HoldUntil(239, 300, 96);
    EXPECT_EQ(rig.Num(b, "ready"), 1);
    EXPECT_EQ(b->x, 168);
}

// With no player, Alarm 0 looks again every 30 steps and nothing moves.
TEST_F(ChainBiterTest, WithoutAPlayerLooksAgainEvery30Steps) {
    CInstance* b = BuildBiter();
    ASSERT_NE(b, nullptr);
    for (CInstance* p : rig.Instances(R::obj_vorlo)) kit::Call(B::instance_destroy, p, p);
    rig.LogCalls({"instance_exists"});
    const size_t from = rig.Log().size();
    rig.Step(160 - Now());
    // The Step asks once a step at the post; Alarm 0 asks once more.
    std::map<int, int> asks;
    for (size_t k = from; k < rig.Log().size(); ++k) {
        const std::string& l = rig.Log()[k];
        if (l.find("call instance_exists(0) obj_chainmawgrit") != std::string::npos) ++asks[std::stoi(l) - built];
    }
    std::vector<int> twice;
    for (const auto& [step, n] : asks)
        if (n == 2) twice.push_back(step);
    EXPECT_EQ(asks.size(), 160u) << "one look a step at the post";
    EXPECT_EQ(twice, (std::vector<int>{60, 90, 120, 150}));
    EXPECT_EQ(rig.Num(b, "ready"), 0);
    EXPECT_EQ(XY(b->x, b->y), XY(kPostX, kPostY));
}

// The links at the post and a quarter, half and three quarters of the way, unrounded; the biter
// from round(x) (ties to even), mirrored over its own 16 columns when facing left.
TEST_F(ChainBiterTest, DrawsFourLinksThenTheBiter) {
    CInstance* b = BuildBiter();
    ASSERT_NE(b, nullptr);
    struct Row {
        double x, y, direct;
        std::vector<std::string> links;  // the draw_sprite lines' coordinates
        const char* biter;               // the draw_sprite_ext line's x, y, xscale
    };
    const Row table[] = {
        {120.5, 90.5, -1, {"160, 96)", "150.125, 94.625)", "140.25, 93.25)", "130.375, 91.875)"}, ", 136, 90.5, -1, 1,"},
        {121.5, 90.5, -1, {"160, 96)", "150.375, 94.625)", "140.75, 93.25)", "131.125, 91.875)"}, ", 138, 90.5, -1, 1,"},
        {183.5, 100, 1, {"160, 96)", "165.875, 97)", "171.75, 98)", "177.625, 99)"}, ", 184, 100, 1, 1,"},
    };
    rig.LogCalls({"draw_sprite", "draw_sprite_ext"});
    rig.Step();
    for (const Row& r : table) {
        SCOPED_TRACE(r.x);
        rig.Set(b, "x", r.x);
        rig.Set(b, "y", r.y);
        rig.Set(b, "direct", r.direct);
        const size_t from = rig.Log().size();
        enemykit::Perform(b, b, 8 /* draw */, 0);
        std::vector<std::string> calls(rig.Log().begin() + static_cast<long>(from), rig.Log().end());
        ASSERT_EQ(calls.size(), 5u);
        const std::string chain = "call draw_sprite(" + std::to_string(R::spr_chain) + ", 0, ";
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_NE(calls[i].find(chain + r.links[i]), std::string::npos) << calls[i];
        }
        EXPECT_NE(calls[4].find("call draw_sprite_ext("), std::string::npos) << calls[4];
        EXPECT_NE(calls[4].find(r.biter), std::string::npos) << calls[4];
    }
}

// Killed in mid-lunge or on the way home: the body and the four falling links start from the
// biter's rounded place, not the post's.
TEST_F(ChainBiterTest, KilledLeavesBodyAndLinksWhereItIs) {
    struct Row {
        int step;
        XY at;
    };
    for (const Row& r : {Row{63, {128, 112}}, Row{89, {120, 112}}}) {
        SCOPED_TRACE(r.step);
        CInstance* b = BuildBiter();
        ASSERT_NE(b, nullptr);
        HoldUntil(r.step, 60, 96);
        const enemykit::Ref ref(b);
        const int mark = enemykit::Mark(rig);
        enemykit::PerformUser(b, b, 0);
        EXPECT_FALSE(Alive(ref));
        const auto made = enemykit::Inventory(rig, mark);
        const auto body = enemykit::Of(made, "obj_enemy_dead");
        const auto links = enemykit::Of(made, "obj_enemy_multidead");
        ASSERT_EQ(body.size(), 1u);
        ASSERT_EQ(links.size(), 1u);
        EXPECT_EQ(XY(body[0].x, body[0].y), r.at);
        EXPECT_EQ(body[0].sprite, R::spr_chainmawgrit);
        EXPECT_EQ(XY(links[0].x, links[0].y), r.at);
        EXPECT_EQ(rig.Num(links[0].instance, "killsprite"), R::spr_chain);
        EXPECT_EQ(rig.Num(links[0].instance, "count"), 4);
        EXPECT_EQ(made.size(), 2u);
    }
}

}  // namespace

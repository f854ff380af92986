// The casting mini-bosses and the platform wheel on the offscreen OpenGL device, kept as pictures in
// the artefacts: each caster in its four poses, facing right and left, and the wheel after 100 steps.
// Coarse check: what each figure adds to the picture lies in its own column band and its lowest row
// is its box's bottom, y + 31, whatever the pose. Then the classic boss on its bridge with the axe
// (the bridge drawn 8 px above its box), the classic boss sunk behind the lava, and the bomb thrower
// mid-stride with the bomb it holds. Last the boss door building up, and the view locked on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "EnemyKit.h"
#include "GameArt.h"
#include "GameShot.h"

namespace ZK_UNITY_ID {

struct Member {
    const char* file;
    int object, walk, attack, shell, jump;
};
const Member kMembers[] = {
    {"trimbo.png", R::obj_trimbo, R::spr_trimbo, R::spr_trimbo_attack, R::spr_trimbo_shell, R::spr_trimbo_jump},
    {"havrel.png", R::obj_havrel, R::spr_havrel, R::spr_havrel_attack, R::spr_havrel_shell, R::spr_havrel_jump},
    {"lisquet.png", R::obj_lisquet, R::spr_lisquet, R::spr_lisquet_attack, R::spr_lisquet_shell, R::spr_lisquet_jump},
    {"nozek.png", R::obj_nozek, R::spr_nozek, R::spr_nozek_attack, R::spr_nozek_shell, R::spr_nozek_jump},
    {"galk.png", R::obj_galk, R::spr_galk, R::spr_galk_attack, R::spr_galk_shell, R::spr_galk_jump},
    {"wobrin.png", R::obj_wobrin, R::spr_wobrin, R::spr_wobrin_attack, R::spr_trimbo_shell, R::spr_trimbo_jump},
    {"ambrisk.png", R::obj_ambrisk, R::spr_ambrisk, R::spr_ambrisk_attack, R::spr_trimbo_shell, R::spr_trimbo_jump},
};

constexpr int kBelowHud = 40;

class BossPictureTest : public ::testing::Test {
protected:
    BossPictureTest() : rig(Opts()) {}
    static gamerig::Options Opts() {
        gamerig::Options o = enemykit::RigOptions();
        o.opengl = true;
        return o;
    }
    void SetUp() override {
        ASSERT_TRUE(rig.Start());
        std::vector<std::string> rows = enemykit::Flat(40);
        rows[11][35] = 'P';  // out of the picture
        ASSERT_NE(enemykit::BuildSection(rig, rows), nullptr);
        for (CInstance* p : rig.Instances(R::obj_vorlo)) rig.Set(p, "disablecontrols", 1);
        enemykit::PlaceView(rig, 0, 0);
        rig.Step(2);
    }
    // The rows in columns [l, r] where `with` differs from `without`: the lowest and highest. The
    // HUD's top rows are left out, as its clock may tick between the two pictures.
    static std::pair<int, int> Rows(const gameshot::Shot& with, const gameshot::Shot& without, int l, int r) {
        int top = 1 << 30, bottom = -1;
        for (int y = kBelowHud; y < with.h; ++y)
            for (int x = std::max(l, 0); x <= std::min(r, with.w - 1); ++x)
                if (with.px[static_cast<size_t>(y) * with.w + x] != without.px[static_cast<size_t>(y) * without.w + x]) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        return {top, bottom};
    }
    gamerig::GameRig rig;
};

// Eight figures a picture, 48 px apart: walking, attack, shell and jump facing right, then the same
// facing left. Standing poses stand on the floor; the jump pose is drawn in the air, as it is seen.
TEST_F(BossPictureTest, EachCasterInItsFourPosesBothWays) {
    for (const Member& m : kMembers) {
        SCOPED_TRACE(m.file);
        const int poses[] = {m.walk, m.attack, m.shell, m.jump};
        std::vector<CInstance*> figures;
        for (int i = 0; i < 8; ++i) {
            CInstance* f = rig.Create(m.object, 24 + 48 * i, poses[i % 4] == m.jump ? 120 : 160);
            ASSERT_NE(f, nullptr);
            rig.Set(f, "y", poses[i % 4] == m.jump ? 120 : 160);  // wobrin's Create lifts it onto its ball
            rig.Set(f, "sprite_index", poses[i % 4]);
            rig.Set(f, "image_index", 0);
            rig.Set(f, "image_speed", 0);
            rig.Set(f, "direct", i < 4 ? 1 : -1);
            rig.Set(f, "alarm", -1, 10);
            rig.Set(f, "visible", 0);
            figures.push_back(f);
        }
        for (CInstance* b : rig.Instances(R::obj_wobrinball)) kit::Call(B::instance_destroy, b, b);
        rig.Step();
        const gameshot::Shot without = gameshot::Take();
        ASSERT_FALSE(without.px.empty());
        for (CInstance* f : figures) rig.Set(f, "visible", 1);
        rig.Step();
        const gameshot::Shot with = gameshot::Keep(ZK_FAMILY_ARTEFACTS, m.file);
        ASSERT_EQ(with.w, without.w);
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(i);
            CInstance* f = figures[i];
            const int x = static_cast<int>(std::lround(f->x));
            const auto [top, bottom] = Rows(with, without, x - 23, x + 23);
            ASSERT_GE(bottom, 0) << "drawn";
            EXPECT_EQ(bottom, static_cast<int>(std::floor(rig.Num(f, "bbox_bottom")))) << "feet on the box's bottom";
            EXPECT_GE(top, static_cast<int>(std::floor(rig.Num(f, "bbox_top"))) - 1);
        }
        for (CInstance* f : figures) kit::Call(B::instance_destroy, f, f);
    }
}

// The wheel turns behind where its platforms and riders are set out; what it adds to the picture
// stays within its turned frame's reach of the centre. The platforms and riders, which move between
// the two pictures, are kept out of both (hidden, the riders never started, so no fire either).
TEST_F(BossPictureTest, TheWheelAfterAHundredSteps) {
    CInstance* wheel = rig.Create(R::obj_malgrix, 192, 104);
    ASSERT_NE(wheel, nullptr);
    rig.Set(wheel, "visible", 0);
    for (CInstance* p : rig.Instances(R::obj_malgrix_platform)) rig.Set(p, "visible", 0);
    for (CInstance* r : rig.Instances(R::obj_malgrix_enemy)) {
        rig.Set(r, "visible", 0);
        rig.Set(r, "alarm", -1, 10);
    }
    rig.Step(99);
    const gameshot::Shot without = gameshot::Take();
    rig.Set(wheel, "visible", 1);
    rig.Step();
    const gameshot::Shot with = gameshot::Keep(ZK_FAMILY_ARTEFACTS, "wheel.png");
    ASSERT_FALSE(with.px.empty());
    ASSERT_EQ(with.w, without.w);
    int changed = 0, outside = 0;
    for (int y = kBelowHud; y < with.h; ++y)
        for (int x = 0; x < with.w; ++x) {
            if (with.px[static_cast<size_t>(y) * with.w + x] == without.px[static_cast<size_t>(y) * with.w + x]) continue;
            ++changed;
            if (std::hypot(x + 0.5 - 192, y + 0.5 - 104) > 64) ++outside;
        }
    EXPECT_GT(changed, 88 * 60) << "most of the wheel's frame shows";
    EXPECT_EQ(outside, 0);
    EXPECT_NE(rig.Num(wheel, "image_angle"), 0);
}

// The bridge's pieces are drawn 8 px above their square boxes: what they add is the rows 8 above
// the box's top to 8 above its bottom. The boss stands on them, the axe beside them.
TEST_F(BossPictureTest, TheBridgeWithTheAxeAndTheClassicBoss) {
    std::vector<CInstance*> pieces;
    for (int c = 2; c <= 12; ++c) {
        CInstance* b = rig.Create(R::obj_bridge, 16 * c, 144);
        ASSERT_NE(b, nullptr);
        rig.Set(b, "visible", 0);
        pieces.push_back(b);
    }
    ASSERT_NE(rig.Create(R::obj_axe, 208, 128), nullptr);
    CInstance* boss = rig.Create(R::obj_classicgrothmar, 120, 96);
    ASSERT_NE(boss, nullptr);
    for (int a = 0; a < 3; ++a) rig.Set(boss, "alarm", -1, a);
    rig.Set(boss, "hspeed", 0);
    rig.Step();
    const gameshot::Shot without = gameshot::Take();
    for (CInstance* b : pieces) rig.Set(b, "visible", 1);
    rig.Step();
    const gameshot::Shot with = gameshot::Keep(ZK_FAMILY_ARTEFACTS, "bridge.png");
    ASSERT_FALSE(with.px.empty());
    ASSERT_EQ(with.w, without.w);
    ASSERT_EQ(rig.Num(boss, "bbox_bottom"), 143) << "the boss stands on the bridge";
    const auto [top, bottom] = Rows(with, without, 32, 207);
    EXPECT_EQ(top, rig.Num(pieces[0], "bbox_top") - 8);
    EXPECT_EQ(bottom, rig.Num(pieces[0], "bbox_bottom") - 8);
}

// Sunk into the lava at depth 10, the boss is hidden by the lava's cells: over the boss they look as
// a cell away from it does, while above the lava the boss shows.
TEST_F(BossPictureTest, TheClassicBossBehindTheLava) {
    for (int c = 4; c <= 14; ++c) ASSERT_NE(rig.Create(R::obj_lava, 16 * c, 160), nullptr);
    CInstance* boss = rig.Create(R::obj_classicgrothmar, 104, 100);
    ASSERT_NE(boss, nullptr);
    for (int a = 0; a < 3; ++a) rig.Set(boss, "alarm", -1, a);
    int k = 0;
    while (rig.Num(boss, "ready") == 0 && k++ < 60) rig.Step();
    ASSERT_EQ(rig.Num(boss, "depth"), 10);
    rig.Step(2);
    const gameshot::Shot shot = gameshot::Keep(ZK_FAMILY_ARTEFACTS, "sinking.png");
    ASSERT_FALSE(shot.px.empty());
    const auto at = [&](int x, int y) { return shot.px[static_cast<size_t>(y) * shot.w + x]; };
    const int top = static_cast<int>(std::floor(boss->y));
    ASSERT_LT(top, 156) << "part of it above the lava";
    // Where the lava's art is opaque in every frame it hides what lies behind it (its surface may
    // leave a few pixels clear).
    const std::vector<uint8_t> data = gameart::DataFile();
    std::vector<gameart::Art> lava;
    for (int f = 0; f < 3; ++f) lava.push_back(gameart::SpriteArt(data, R::spr_lava, f));
    const auto opaque = [&](int cx, int cy) {
        for (const gameart::Art& a : lava)
            if (gameart::At(a, cx, cy) >> 24 != 0xFF) return false;
        return true;
    };
    int covered = 0, shown = 0;
    for (int x = 96; x < 112; ++x) {
        for (int y = 160; y < 176; ++y) {
            if (!opaque(x - 96, y - 160)) continue;
            ++covered;
            ASSERT_EQ(at(x, y), at(x + 96, y)) << x << "," << y;  // the cell six to the right
        }
        for (int y = std::max(top, kBelowHud); y < 160; ++y)
            if (at(x, y) != at(x + 96, y)) ++shown;
    }
    EXPECT_GE(covered, 16 * 12) << "the lava's cell is mostly opaque";
    EXPECT_GT(shown, 0) << "its top shows above the lava";
}

// Walking and awake, the bomb thrower shows its stride frame and the bomb it is about to throw,
// behind it: left of its own figure when it faces right.
TEST_F(BossPictureTest, TheBombThrowerMidStrideWithItsBomb) {
    CInstance* boss = rig.Create(R::obj_vintrob, 160, 160);
    ASSERT_NE(boss, nullptr);
    rig.Set(boss, "visible", 0);
    rig.Step(3);
    ASSERT_EQ(rig.Num(boss, "hardness"), 2);
    for (int a : {0, 1, 2}) rig.Set(boss, "alarm", -1, a);
    rig.Set(boss, "hspeed", 0);
    rig.Set(boss, "anim", 1);
    rig.Set(boss, "direct", 1);
    rig.Step();
    const gameshot::Shot without = gameshot::Take();
    rig.Set(boss, "visible", 1);
    rig.Step();
    const gameshot::Shot with = gameshot::Keep(ZK_FAMILY_ARTEFACTS, "vintrob.png");
    ASSERT_FALSE(with.px.empty());
    ASSERT_EQ(rig.Num(boss, "direct"), 1) << "it faces the player on its right";
    const int x = static_cast<int>(std::lround(boss->x));
    // The bomb's left columns, clear of the figure: inked from the packed frame's first to its last
    // inked row there, placed with the bomb's origin one row below its top.
    const gameart::Art bombArt = gameart::SpriteArt(gameart::DataFile(), R::spr_grassbomb, 0);
    int inkTop = -1, inkBottom = -1;
    for (int y = 0; y < bombArt.height; ++y)
        for (int c = 0; c < 4; ++c)
            if (gameart::At(bombArt, c, y) >> 24) {
                if (inkTop < 0) inkTop = y;
                inkBottom = y;
            }
    ASSERT_GE(inkTop, 0) << "the bomb's left columns hold some of its ink";
    const auto [bombTop, bombBottom] = Rows(with, without, x - 16, x - 13);  // the bomb alone
    EXPECT_EQ(bombTop, 159 + inkTop) << "the bomb's origin row is 1 below its top";
    EXPECT_EQ(bombBottom, 159 + inkBottom);
    const auto [top, bottom] = Rows(with, without, x, x + 11);  // the figure's half without the bomb
    EXPECT_EQ(top, 160);
    EXPECT_EQ(bottom, 191);
}

// The boss door at each of its frames (the trigger and the build-up's crashes 20, 39 and 58 steps
// on), with the view following the controller and locked on the door. Coarse check once the puffs
// are gone: the door adds a 16 × 64 column at the view's left edge, where the door stands.
TEST_F(BossPictureTest, TheBossDoorBuildsUpAndTheViewLocksOnIt) {
    rig.Set(nullptr, "view_object", R::obj_levelmanager, 0);
    // At the view's left edge, where the room's end holds the view: the player is already past it.
    CInstance* door = enemykit::Spawn(rig, R::obj_bossdoor, 256, 128);
    ASSERT_NE(door, nullptr);
    rig.Step();
    ASSERT_TRUE(door->visible);
    const int t = rig.StepNumber();
    for (int k : {0, 20, 39, 58}) {
        while (rig.StepNumber() < t + k) rig.Step();
        ASSERT_EQ(rig.Num(door, "image_index"), k == 0 ? 0 : k == 20 ? 1 : k == 39 ? 2 : 3);
        ASSERT_FALSE(gameshot::Keep(ZK_FAMILY_ARTEFACTS, "bossdoor_" + std::to_string(k) + ".png").px.empty());
    }
    rig.Step(60);
    const gameshot::Shot with = gameshot::Keep(ZK_FAMILY_ARTEFACTS, "bossdoor_locked.png");
    ASSERT_EQ(rig.Get(nullptr, "view_xview", 0).Real(), 256) << "the view's left edge on the door";
    const int top = static_cast<int>(door->y - rig.Get(nullptr, "view_yview", 0).Real());
    rig.Set(door, "image_alpha", 0);  // hidden by its alpha: made invisible it would trigger again
    rig.Step();
    const gameshot::Shot without = gameshot::Keep(ZK_FAMILY_ARTEFACTS, "bossdoor_hidden.png");
    ASSERT_FALSE(with.px.empty());
    ASSERT_EQ(with.w, without.w);
    int inside = 0, outside = 0;
    for (int y = kBelowHud; y < with.h; ++y)
        for (int x = 0; x < with.w; ++x) {
            const size_t i = static_cast<size_t>(y) * with.w + x;
            if (with.px[i] == without.px[i]) continue;
            (x < 16 && y >= top && y < top + 64 ? inside : outside) += 1;
        }
    EXPECT_GT(inside, 16 * 64 * 9 / 10) << "the column is filled";
    EXPECT_EQ(outside, 0);
}

}  // namespace

// The mount on the offscreen OpenGL device, kept in artefacts/ for a person: the rider on each
// colour facing both ways and flashing, the blue mount's wings, the tongue out with a caught
// power-up on its tip, and the young mount out of its egg. A coarse check on the rides: the mount's
// art shows inside its box and the rider's above it.
#include <cmath>

#include "EnemyKit.h"
#include "GameArt.h"
#include "game/GameShot.h"

namespace ZK_UNITY_ID {

constexpr int kViewW = 384;

class MountPicture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig.Start());
        std::vector<std::string> rows = enemykit::Flat(30);
        rows[11][5] = 'P';
        ASSERT_NE(enemykit::BuildSection(rig, rows), nullptr);
        kit::SetGlobal(V::pallik, 1);
        ctrl = rig.EnterLevel({.introCard = false});
        ASSERT_NE(ctrl, nullptr);
        rig.LiftStartBarrier(ctrl);
        player = rig.Instances(R::obj_vorlo).at(0);
        rig.Set(player, "disablecontrols", 1);
        enemykit::PlaceView(rig, 0, 0);
        rig.Step(3);
        mount = rig.Instances(R::obj_pallik).at(0);
    }
    void Put(CInstance* i, const char* name, double v) { rig.Set(i, name, kit::Value(v)); }
    double Num(CInstance* i, const char* name) const { return rig.Num(i, name); }
    gameshot::Shot Shot(const std::string& name) { return gameshot::Keep(ZK_FORMS_ARTEFACTS, name); }

    // How many opaque pixels of a sprite frame, drawn with its origin at (x, y) facing `xscale`, show
    // their own colour in the shot.
    int Shows(const gameshot::Shot& shot, int sprite, int frame, int ox, int oy, double x, double y, double xscale) const {
        const gameart::Art art = gameart::SpriteArt(data, sprite, frame);
        const double scale = static_cast<double>(shot.w) / kViewW;
        int n = 0;
        for (int r = 0; r < art.height; ++r)
            for (int c = 0; c < art.width; ++c) {
                const uint32_t p = art.pixels[static_cast<size_t>(r) * art.width + c];
                if (p >> 24 != 0xFF) continue;
                const double sx = x + (c - ox) * xscale + (xscale < 0 ? -1 : 0), sy = y + r - oy;
                const size_t at = static_cast<size_t>((sy + 0.5) * scale) * shot.w + static_cast<size_t>((sx + 0.5) * scale);
                n += at < shot.px.size() && gameart::Distance(shot.px[at], p) <= 2;
            }
        return n;
    }

    gamerig::GameRig rig{enemykit::OpenGlOptions()};
    std::vector<uint8_t> data = gameart::DataFile();
    CInstance* ctrl = nullptr;
    CInstance* player = nullptr;
    CInstance* mount = nullptr;
};

// Each colour, both ways: the mount's frame inside its box, the rider's above it; flashing changes
// the picture where the mount is.
TEST_F(MountPicture, TheRiderOnEachColour) {
    const char* names[4] = {"green", "red", "yellow", "blue"};
    const int walk[4] = {R::spr_pallik_walk, R::spr_pallik_walk_r, R::spr_pallik_walk_y, R::spr_pallik_walk_b};
    for (int colour = 0; colour < 4; ++colour)
        for (const double direct : {1.0, -1.0}) {
            SCOPED_TRACE(std::string(names[colour]) + (direct > 0 ? " right" : " left"));
            kit::SetGlobal(V::ycolor, colour);
            Put(player, "direct", direct);
            Put(player, "isflashing", 0);
            rig.Step();
            ASSERT_EQ(Num(mount, "sprite_index"), walk[colour]);
            const std::string name = std::string("mount_") + names[colour] + (direct > 0 ? "_right" : "_left");
            const gameshot::Shot shot = Shot(name + ".png");
            ASSERT_FALSE(shot.px.empty());
            const double x = std::round(Num(mount, "x")), y = Num(mount, "y");
            const int frame = static_cast<int>(Num(mount, "image_index"));
            EXPECT_GT(Shows(shot, walk[colour], frame, 16, 0, x, y, direct), 100) << "the mount in its box";
            const int rider = static_cast<int>(rig.CallScript(R::scr_vorloride, player).Real());
            const gameart::Art riderArt = gameart::SpriteArt(data, rider, 0);
            EXPECT_GT(Shows(shot, rider, 0, riderArt.width / 2, 0, x - 5 * direct, y - 9, direct), 0) << "the rider above it";
            Put(player, "isflashing", 1);
            rig.Step();
            const gameshot::Shot flash = Shot(name + "_flashing.png");
            EXPECT_LT(Shows(flash, walk[colour], frame, 16, 0, x, y, direct), 20) << "inverted while flashing";
        }
}

// The blue mount with a full mouth wears its wings; the tongue carries a caught power-up back; the
// young mount stands where its egg was.
TEST_F(MountPicture, WingsTongueAndTheYoungMount) {
    kit::SetGlobal(V::ycolor, 3);
    Put(mount, "inmouth", R::obj_shell);
    Put(mount, "mouthsprite", R::spr_shell);
    rig.Step();
    const gameshot::Shot wings = Shot("mount_blue_wings.png");
    ASSERT_FALSE(wings.px.empty());
    const double x = std::round(Num(mount, "x")), y = Num(mount, "y");
    EXPECT_GT(Shows(wings, R::spr_wing, static_cast<int>(Num(mount, "flyanim")) % 2, 8, 0, x - 6, y + 6, 1), 0);

    Put(mount, "inmouth", -4);
    rig.Create(R::obj_test_pickup, 120, 176);
    rig.Set(player, "disablecontrols", kit::Value(0));
    rig.Press(17);
    rig.Step();
    rig.Release(17);
    bool shown = false;
    for (int k = 0; k < 30 && !shown; ++k) {
        rig.Step();
        const std::vector<CInstance*> tongue = rig.Instances(R::obj_tongue);
        if (tongue.empty() || Num(tongue[0], "hunger") != 1) continue;
        shown = true;
        const gameshot::Shot shot = Shot("mount_tongue_catch.png");
        EXPECT_GT(Shows(shot, R::spr_fireflower, 0, 0, 0, Num(tongue[0], "x") + 6 - 8, Num(tongue[0], "y") - 4, 1), 0);
    }
    EXPECT_TRUE(shown);

    CInstance* egg = rig.Create(R::obj_hatch, 240, 176);
    rig.Set(egg, "sprite_index", kit::Value(R::spr_hatch_y));
    for (int k = 0; k < 45 && Num(egg, "sprite_index") != R::spr_pallik_lick_y; ++k) rig.Step();
    ASSERT_EQ(Num(egg, "sprite_index"), R::spr_pallik_lick_y);
    rig.Step();
    const gameshot::Shot young = Shot("mount_young.png");
    EXPECT_GT(Shows(young, R::spr_pallik_lick_y, 0, 16, 0, Num(egg, "x"), Num(egg, "y"), 1), 100);
}

}  // namespace

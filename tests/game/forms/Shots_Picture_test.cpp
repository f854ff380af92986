// Pictures on the offscreen OpenGL device, kept for a person to judge: a fireball at the top of
// its bounce and one bursting at a wall, and the other shots in flight. Coarse checks: the ball's
// picture shows inside its 8 x 8 box where the same spot shows the backdrop once the balls are
// gone; each other shot shows its own placeholder colour in the middle of its box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "GameArt.h"
#include "GameRig.h"
#include "game/GameShot.h"
#include "Object/Instance.h"
#include "kit/Kit.h"
#include "mechanisms/TestCreator.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace ZK_UNITY_ID {

// The back buffer, opaque, kept under `name`.
std::vector<uint32_t> Shot(const std::string& name, int* width) {
    gameshot::Shot shot = gameshot::Keep(ZK_FORMS_ARTEFACTS, name);
    *width = shot.w;
    return std::move(shot.px);
}

TEST(ShotsPicture, AFireballAtTheTopOfItsBounceAndOneBurstingAtAWall) {
    gamerig::Options options{CompiledModule_Describe};
    options.opengl = true;
    gamerig::GameRig rig(options);
    ASSERT_TRUE(rig.Start());
    gamerig::LevelSection s;
    std::string wall(24, ' ');
    wall[20] = '#';
    s.rows = {"", "", "", "", "", "", "", "", "", wall, wall, wall, std::string(24, '#'), std::string(24, '#')};
    s.legend = {{'#', "TILES=8,1"}};
    CInstance* ctrl = rig.StartLevel(gamerig::LevelText({s}));
    ASSERT_NE(ctrl, nullptr);
    rig.Step(100);   // past the intro card
    CInstance* creator = rig.Create(R::obj_test_creator, 0, 0);
    const auto thrown = [&](double x, double hspeed) {
        testcreator::Arm(creator, {R::obj_fireball, x, 180, [&, hspeed](CInstance* i) { rig.Set(i, "hspeed", kit::Value(hspeed)); }});
        rig.Set(creator, "alarm", kit::Value(1), 0);
        rig.Step();
        return testcreator::Made(creator);
    };
    CInstance* bouncing = thrown(120, 0);
    ASSERT_NE(bouncing, nullptr);
    // The bounce's top: the first step whose fall has begun, stepped back to the one before.
    while (rig.Get(bouncing, "vspeed").Real() < 0) rig.Step();
    const double bx = rig.Get(bouncing, "x").Real(), by = rig.Get(bouncing, "y").Real();
    int w = 0;
    const std::vector<uint32_t> top = Shot("fireball_bounce_top.png", &w);
    ASSERT_FALSE(top.empty());

    // A second ball rolling into the wall at x 320, shown in its burst step.
    CInstance* rolling = thrown(290, 3);
    const std::vector<CInstance*> none;
    int guard = 0;
    while (rig.Instances(R::obj_fireball).size() == 2 && ++guard < 30) rig.Step();
    ASSERT_EQ(rig.Instances(R::obj_smoke).size(), 1u) << "burst at the wall";
    ASSERT_NE(rig.Instances(R::obj_fireball)[0], rolling);
    const std::vector<uint32_t> burst = Shot("fireball_burst_at_wall.png", &w);
    ASSERT_EQ(burst.size(), top.size());

    // The first ball bursts too, and its puff plays out: the backdrop alone.
    kit::EventUser(bouncing, bouncing, 0);
    rig.Step(40);
    ASSERT_TRUE(rig.Instances(R::obj_fireball).empty() && rig.Instances(R::obj_smoke).empty());
    const std::vector<uint32_t> backdrop = Shot("fireball_backdrop.png", &w);
    ASSERT_EQ(backdrop.size(), top.size());

    const int h = static_cast<int>(top.size()) / w;
    const double vx = rig.Get(ctrl, "view_xview", 0).Real(), vy = rig.Get(ctrl, "view_yview", 0).Real();
    const double sx = w / 384.0, sy = h / 216.0;
    const auto at = [&](const std::vector<uint32_t>& shot, double rx, double ry) {
        return shot[static_cast<size_t>((ry - vy) * sy) * w + static_cast<size_t>((rx - vx) * sx)];
    };
    // The ball's box is x - 4 .. x + 3, y + 4 .. y + 11; most of its pixels differ from the backdrop.
    int differs = 0;
    for (int dy = 4; dy <= 11; ++dy)
        for (int dx = -4; dx <= 3; ++dx) differs += at(top, bx + dx + 0.5, by + dy + 0.5) != at(backdrop, bx + dx + 0.5, by + dy + 0.5);
    EXPECT_GT(differs, 48) << "of 64 pixels";
}

// How far two colours are apart, in the largest of their channels' differences.
int Distance(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift : {0, 8, 16}) most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return most;
}

// A shuriken at 0 and at 60 degrees, a hammer flying left (mirrored), a boomerang on its way back
// and a super ball at a wall, each held still where it is drawn.
TEST(ShotsPicture, TheOtherShotsInFlight) {
    gamerig::Options options{CompiledModule_Describe};
    options.opengl = true;
    gamerig::GameRig rig(options);
    ASSERT_TRUE(rig.Start());
    gamerig::LevelSection s;
    std::string wall(24, ' ');
    wall[20] = '#';
    s.rows = {"", "", "", "", "", "", "", "", "", wall, wall, wall, std::string(24, '#'), std::string(24, '#')};
    s.legend = {{'#', "TILES=8,1"}};
    CInstance* ctrl = rig.StartLevel(gamerig::LevelText({s}));
    ASSERT_NE(ctrl, nullptr);
    rig.Step(100);   // past the intro card
    rig.Set(nullptr, "view_object", kit::Value(-1), 0);
    rig.Set(nullptr, "view_xview", kit::Value(0), 0);
    rig.Set(nullptr, "view_yview", kit::Value(0), 0);
    const auto still = [&](int object, double x, double y, double hspeed) {
        CInstance* i = rig.Create(object, x, y);
        for (const char* v : {"vspeed", "gravity", "image_speed"}) rig.Set(i, v, kit::Value(0));
        rig.Set(i, "hspeed", kit::Value(hspeed));
        for (int a = 0; a < 4; ++a) rig.Set(i, "alarm", kit::Value(-1), a);
        return i;
    };
    struct Drawn {
        const char* name;
        CInstance* shot;
        int sprite;
    };
    CInstance* flat = still(R::obj_shuriken, 60, 100, 0);
    CInstance* turned = still(R::obj_shuriken, 110, 100, 0);
    rig.Set(flat, "image_angle", kit::Value(-60));   // its step turns a still one by +60
    rig.Set(turned, "image_angle", kit::Value(0));
    CInstance* boomerang = still(R::obj_boomerang_b, 200, 120, -1.5);
    rig.Set(boomerang, "ready", kit::Value(1));
    const Drawn drawn[] = {{"shuriken at 0", flat, R::spr_shuriken},
                           {"shuriken at 60", turned, R::spr_shuriken},
                           {"hammer flying left", still(R::obj_hammer, 160, 100, -1.5), R::spr_hammer2},
                           {"boomerang coming back", boomerang, R::spr_boomerang_b},
                           {"super ball at a wall", still(R::obj_superball, 316, 170, 0), R::spr_superball}};
    rig.Step();
    ASSERT_EQ(rig.Get(flat, "image_angle").Real(), 0);
    ASSERT_EQ(rig.Get(turned, "image_angle").Real(), 60);
    ASSERT_EQ(rig.Get(drawn[2].shot, "image_xscale").Real(), -1);
    ASSERT_EQ(rig.Get(drawn[4].shot, "bbox_right").Real(), 318) << "next to the wall's face at 320";
    const gameshot::Shot shot = gameshot::Keep(ZK_FORMS_ARTEFACTS, "shots_in_flight.png");
    ASSERT_FALSE(shot.px.empty());
    const double sx = shot.w / 384.0, sy = (static_cast<double>(shot.px.size()) / shot.w) / 216.0;
    const std::vector<uint8_t> data = gameart::DataFile();
    for (const Drawn& d : drawn) {
        SCOPED_TRACE(d.name);
        const gameart::Art frame = gameart::SpriteArt(data, d.sprite, 0);
        ASSERT_GT(frame.width, 0);
        // Every pixel of the unturned box is the sprite's colour: take the frame's middle.
        const uint32_t colour = frame.pixels[static_cast<size_t>(frame.height / 2) * frame.width + frame.width / 2];
        const double cx = (rig.Get(d.shot, "bbox_left").Real() + rig.Get(d.shot, "bbox_right").Real() + 1) / 2;
        const double cy = (rig.Get(d.shot, "bbox_top").Real() + rig.Get(d.shot, "bbox_bottom").Real() + 1) / 2;
        const uint32_t seen = shot.px[static_cast<size_t>(cy * sy) * shot.w + static_cast<size_t>(cx * sx)];
        EXPECT_LE(Distance(seen, colour), 8) << std::hex << seen << " against " << colour;
    }
}

}  // namespace

// A built section at step 100 (after the intro card) on the offscreen OpenGL device, with the HUD in challenge mode on a
// DAREDEVIL and KEEP_POWERUP section, kept as a picture for a person to judge; coarse checks: a solid
// cell shows the tile sheet's own pixel and the score box holds glyph pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "GameArt.h"
#include "GameRig.h"
#include "game/GameShot.h"
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace ZK_UNITY_ID {

TEST(LevelRuntimePicture, ABuiltSectionWithItsHudShowsTheSheetAndTheScore) {
    gamerig::Options options{CompiledModule_Describe};
    options.opengl = true;
    gamerig::GameRig rig(options);
    ASSERT_TRUE(rig.Start());
    gamerig::LevelSection s;
    s.rows = {"", "", "", "", "", "", "", "", "    c c c", "", "  V", "", "########################",
              "########################"};
    s.legend = {{'#', "TILES=8,1"}, {'c', "OBJECTS=COIN"}, {'V', "OBJECTS=VORLO"}};
    s.keys = {{"DAREDEVIL", "1"}, {"KEEP_POWERUP", "1"}};
    CInstance* ctrl = rig.StartLevel(gamerig::LevelText({s}));
    ASSERT_NE(ctrl, nullptr);
    kit::SetGlobal(V::gamemode, 2);
    kit::SetGlobal(V::coins, 42);
    rig.Set(ctrl, "score", kit::Value(1234));
    // The intro card covers the level until its 90th step.
    rig.Step(100);

    const gameshot::Shot picture = gameshot::Keep(ZK_RUNTIME_ARTEFACTS, "section_with_hud_step_100.png");
    ASSERT_FALSE(picture.px.empty());
    const int w = picture.w, h = picture.h;
    const std::vector<uint32_t>& shot = picture.px;

    const double vx = rig.Get(ctrl, "view_xview", 0).Real(), vy = rig.Get(ctrl, "view_yview", 0).Real();
    const double sx = w / 384.0, sy = h / 216.0;
    const auto at = [&](double rx, double ry) {
        return shot[static_cast<size_t>((ry - vy) * sy) * w + static_cast<size_t>((rx - vx) * sx)];
    };
    // The centre of the ground cell at room cell (20, 13): the sheet's cell (8, 1).
    const gameart::Art sheet = gameart::BackgroundArt(gameart::DataFile(), R::bg_tiles);
    EXPECT_EQ(at(20 * 16 + 8, 13 * 16 + 8), sheet.pixels[static_cast<size_t>(24) * sheet.width + 136] | 0xFF000000u);
    // The score box (seven 8-pixel digits from vx + 326, vy + 4) holds more than one colour.
    std::set<uint32_t> colours;
    for (int y = 4; y < 12; ++y)
        for (int x = 326; x < 382; ++x) colours.insert(at(vx + x, vy + y));
    EXPECT_GT(colours.size(), 2u);
}

// The back buffer, opaque, and kept as a picture under `name`.
std::vector<uint32_t> Shot(const std::string& name, int* width) {
    gameshot::Shot shot = gameshot::Keep(ZK_RUNTIME_ARTEFACTS, name);
    *width = shot.w;
    return std::move(shot.px);
}

// The storm's brightest flash step, and a bomb's blast over a row of blocks, kept for a person to
// judge; coarse check: the flash lights the sky.
TEST(LevelRuntimePicture, AStormsFlashLightsTheSkyAndABlastShowsOverBlocks) {
    gamerig::Options options{CompiledModule_Describe};
    options.opengl = true;
    gamerig::GameRig rig(options);
    ASSERT_TRUE(rig.Start());
    gamerig::LevelSection s;
    // The question blocks are bare until their own objects are built; the row of tiles shows.
    s.rows = {"", "", "", "", "", "", "", "", "", "    bbbbbb", "    ######", "  V", "########################",
              "########################"};
    s.legend = {{'#', "TILES=8,1"}, {'b', "OBJECTS=QUESTION BLOCK"}, {'V', "OBJECTS=VORLO"}};
    s.keys = {{"RAIN", "1"}};
    CInstance* ctrl = rig.StartLevel(gamerig::LevelText({s}));
    ASSERT_NE(ctrl, nullptr);
    rig.Step(100);
    for (CInstance* storm : rig.Instances(R::obj_stormmaker)) rig.Set(storm, "alarm", kit::Value(-1), 0);
    int w = 0;
    const std::vector<uint32_t> before = Shot("storm_before_flash.png", &w);
    ASSERT_FALSE(before.empty());
    rig.Create(R::obj_lightningsheet, 0, 0);
    rig.Step(5);   // alpha 1.0
    const std::vector<uint32_t> flash = Shot("storm_brightest_flash.png", &w);
    ASSERT_EQ(flash.size(), before.size());
    // The sky over the top quarter of the view, away from the HUD's corners.
    const auto light = [&](const std::vector<uint32_t>& shot) {
        double sum = 0;
        const int h = static_cast<int>(shot.size()) / w;
        for (int y = h / 8; y < h / 4; ++y)
            for (int x = w / 4; x < w * 3 / 4; ++x) {
                const uint32_t p = shot[static_cast<size_t>(y) * w + x];
                sum += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
            }
        return sum;
    };
    EXPECT_GT(light(flash), light(before) * 1.2);
    rig.Step(100);
    rig.Create(R::obj_explosion, 120, 150);
    rig.Step(4);
    EXPECT_FALSE(Shot("blast_over_blocks.png", &w).empty());
}

// Four images, four masks: the data file holds one mask per image, each different and none empty.
TEST(BlastArtTest, TheDataFileHoldsFourDifferentMasksForTheBlast) {
    const std::vector<uint8_t> b = gameart::DataFile();
    ASSERT_FALSE(b.empty());
    const size_t sprt = *zkdata::FindChunk(b, "SPRT") + 8;
    const uint32_t entry = zkdata::ReadU32(b, sprt + 4 + 4 * static_cast<size_t>(R::spr_explosion));
    ASSERT_EQ(zkdata::ReadU32(b, entry + 4), 64u);
    ASSERT_EQ(zkdata::ReadU32(b, entry + 8), 64u);
    ASSERT_EQ(zkdata::ReadU32(b, entry + 56), 4u);
    const size_t masksAt = entry + 60 + 4 * 4;
    ASSERT_EQ(zkdata::ReadU32(b, masksAt), 4u);
    const size_t bytes = 64 / 8 * 64;  // rows of eight bytes, leftmost pixel the high bit
    std::vector<std::vector<uint8_t>> masks;
    for (size_t k = 0; k < 4; ++k) {
        const auto start = b.begin() + static_cast<std::ptrdiff_t>(masksAt + 4 + k * bytes);
        masks.emplace_back(start, start + static_cast<std::ptrdiff_t>(bytes));
    }
    auto solid = [&](int k, int x, int y) { return (masks[k][y * 8 + x / 8] >> (7 - x % 8) & 1) != 0; };
    for (int k = 0; k < 4; ++k) {
        EXPECT_NE(std::count(masks[k].begin(), masks[k].end(), 0), static_cast<long>(bytes)) << "image " << k;
        for (int j = k + 1; j < 4; ++j) EXPECT_NE(masks[k], masks[j]) << "images " << k << " and " << j;
    }
    // The middle is solid in the flash and the fireball, clear once the blast has become smoke.
    EXPECT_TRUE(solid(0, 32, 32));
    EXPECT_TRUE(solid(1, 32, 32));
    EXPECT_FALSE(solid(2, 32, 32));
    EXPECT_FALSE(solid(3, 32, 32));
    EXPECT_TRUE(solid(3, 56, 8));
    EXPECT_FALSE(solid(1, 56, 8));
}

}  // namespace

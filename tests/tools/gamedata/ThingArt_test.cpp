// The things' looks over the game's own catalogue: every sprite of the player's, the blocks', the
// items', the level's and the mechanisms' folders is drawn by a rule (no placeholder), in the game's
// palette only, with ink in every frame; animated sprites change from frame to frame; slopes are drawn
// exactly to their masks; and the blast's masks are its frames' ink.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "gamedata/Art.h"
#include "gamedata/Catalogue.h"
#include "gamedata/Draw.h"
#include "gamedata/Looks.h"
#include "gamedata/Palette.h"

namespace ZK_UNITY_ID {

using namespace gamedata;

const Catalogue& Game() {
    static const Catalogue c = [] {
        LoadOptions o;
        o.catalogueDir = std::string(ZK_SOURCE_DIR) + "/game";
        o.ledgerDir = std::string(ZK_SOURCE_DIR) + "/tools/gamedata/ledger";
        return LoadCatalogue(o);
    }();
    return c;
}

bool ThingsFolder(const std::string& folder) {
    static const std::set<std::string> folders = {"player", "forms", "blocks", "level", "level_runtime", "mechanisms"};
    return folders.count(folder) > 0;
}

const std::set<uint32_t>& Palette() {
    namespace p = palette;
    static const std::set<uint32_t> colours = {
        p::kBlack, p::kInk, p::kGreyDark, p::kGrey, p::kGreyLight, p::kWhite, p::kRedDark, p::kRed, p::kOrange,
        p::kGoldDark, p::kGold, p::kYellow, p::kCream, p::kBrownDark, p::kBrown, p::kTan, p::kSkin, p::kBrick,
        p::kMortar, p::kGreenDark, p::kGreen, p::kGreenLight, p::kOlive, p::kNavy, p::kBlueDark, p::kBlue, p::kSky,
        p::kSkyLight, p::kCyan, p::kWater, p::kPurpleDark, p::kPurple, p::kViolet, p::kPink, p::kLavaDark, p::kLava,
        p::kFlame, p::kStoneDark, p::kStone, p::kNight};
    return colours;
}

const SpriteRec& Sprite(const std::string& name) {
    const Catalogue& c = Game();
    return c.sprites[static_cast<size_t>(c.Index(Kind::Sprite, name))];
}

TEST(ThingArtTest, EverySpriteOfTheThingsFoldersIsDrawnByARuleInThePaletteWithInkInEachFrame) {
    const Catalogue& c = Game();
    ASSERT_TRUE(c.errors.empty());
    int drawn = 0;
    for (const SpriteRec& s : c.sprites) {
        const LookInfo look = LookOf(s, c);
        if (!ThingsFolder(look.folder) || !s.font.empty()) continue;
        const SpriteArt art = PaintSprite(s, "", look);
        ++drawn;
        EXPECT_FALSE(art.placeholder) << s.name << " (" << look.folder << ") has no rule";
        if (art.placeholder) continue;
        ASSERT_EQ(static_cast<int>(art.frames.size()), s.frames) << s.name;
        for (int f = 0; f < s.frames; ++f) {
            const Image& img = art.frames[f];
            ASSERT_EQ(img.width, s.width) << s.name;
            ASSERT_EQ(img.height, s.height) << s.name;
            int ink = 0;
            for (uint32_t px : img.pixels) {
                if (!(px >> 24)) continue;
                ++ink;
                if (!Palette().count(px)) {
                    ADD_FAILURE() << s.name << " frame " << f << " uses " << std::hex << px << ", not in the palette";
                    break;
                }
            }
            EXPECT_GT(ink, 0) << s.name << " frame " << f << " is empty";
        }
    }
    EXPECT_GT(drawn, 500) << "the player's forms alone are some 380 sprites";
}

// A sprite whose frames animate something must show it: each frame differs from the one before.
TEST(ThingArtTest, AnimatedThingsChangeFromFrameToFrame) {
    const char* animated[] = {"spr_vorlo_big_walk", "spr_vorlo_leaf_spin", "spr_vorlo_rock_roll", "spr_vorlo_karate_melee",
                              "spr_coin", "spr_pcoin", "spr_qblock", "spr_star", "spr_fireflower", "spr_door",
                              "spr_spring", "spr_smoke", "spr_splash", "spr_sparkles", "spr_explosion", "spr_flag",
                              "spr_conveyor", "spr_watertop", "spr_lava", "spr_qblock_spiked", "spr_pmeter",
                              "spr_healthcircle", "spr_hatch", "spr_pallik_walk",
                              "spr_platformspin", "spr_fireball", "spr_bouncer", "spr_pow", "spr_inshell"};
    const Catalogue& c = Game();
    for (const char* name : animated) {
        const SpriteRec& s = Sprite(name);
        ASSERT_GT(s.frames, 1) << name;
        const SpriteArt art = PaintSprite(s, "", LookOf(s, c));
        ASSERT_FALSE(art.placeholder) << name;
        for (int f = 1; f < s.frames; ++f)
            EXPECT_NE(art.frames[f].pixels, art.frames[f - 1].pixels) << name << " frames " << f - 1 << " and " << f;
    }
}

// A slope's earth fills exactly its mask: the player walks on what is drawn.
TEST(ThingArtTest, SlopesAreDrawnExactlyToTheirMasks) {
    const Catalogue& c = Game();
    for (const char* name : {"spr_slope_r", "spr_slope_l", "spr_slope_sr", "spr_slope_sl", "spr_islope_r",
                             "spr_islope_l", "spr_islope_sr", "spr_islope_sl"}) {
        const SpriteRec& s = Sprite(name);
        const SpriteArt art = PaintSprite(s, "", LookOf(s, c));
        ASSERT_EQ(art.masks.size(), 1u) << name;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                ASSERT_EQ((art.frames[0].At(x, y) >> 24) != 0, art.masks[0][static_cast<size_t>(y) * s.width + x] != 0)
                    << name << " at (" << x << ", " << y << ")";
    }
}

// The blast's masks are its frames' ink, so they differ image by image; its geometry is kept.
TEST(ThingArtTest, TheBlastsMasksAreItsFramesInk) {
    const Catalogue& c = Game();
    const SpriteRec& s = Sprite("spr_explosion");
    EXPECT_EQ(s.shape, "image");
    EXPECT_EQ(std::make_tuple(s.width, s.height, s.originX, s.originY, s.frames), std::make_tuple(64, 64, 24, 24, 4));
    const SpriteArt art = PaintSprite(s, "", LookOf(s, c));
    ASSERT_EQ(art.masks.size(), 4u);
    for (int f = 0; f < 4; ++f) {
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ((art.frames[f].At(x, y) >> 24) != 0, art.masks[f][static_cast<size_t>(y) * 64 + x] != 0)
                    << "frame " << f << " at (" << x << ", " << y << ")";
        for (int g = 0; g < f; ++g) EXPECT_NE(art.masks[f], art.masks[g]) << f << " and " << g;
    }
}

// The player draws itself with the shell slide's look, so the look has the player looks' size and
// origin, and its shell rests on the bottom row centred on the origin, where the player's feet are.
TEST(ThingArtTest, TheInShellLookStandsWhereThePlayersLooksStand) {
    const Catalogue& c = Game();
    const SpriteRec& shell = Sprite("spr_inshell");
    for (const char* player : {"spr_vorlo_big_slide", "spr_vorlo_big_duck", "spr_vorlo_big_walk"}) {
        const SpriteRec& p = Sprite(player);
        EXPECT_EQ(std::make_tuple(shell.width, shell.height, shell.originX, shell.originY),
                  std::make_tuple(p.width, p.height, p.originX, p.originY))
            << player;
    }
    const SpriteArt art = PaintSprite(shell, "", LookOf(shell, c));
    ASSERT_FALSE(art.placeholder);
    for (size_t f = 0; f < art.frames.size(); ++f) {
        const Image& img = art.frames[f];
        int bottom = -1, left = img.width, right = -1;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                if (img.At(x, y) >> 24) bottom = std::max(bottom, y), left = std::min(left, x), right = std::max(right, x);
        EXPECT_EQ(bottom, shell.height - 1) << "frame " << f;
        EXPECT_LE(std::abs((left + right + 1) / 2.0 - shell.originX), 1.0) << "frame " << f << " spans " << left << ".." << right;
    }
}

// The moving saw's picture: the block fills the lower 16 x 16 (the cell under the origin), the blade
// stands above it with its first opaque row 28 px above the origin, and the rows above that are
// clear.
TEST(ThingArtTest, TheMovingSawsBladeStandsAboveItsBlock) {
    const SpriteRec& s = Sprite("spr_movingsaw");
    ASSERT_EQ(std::make_tuple(s.width, s.height, s.originX, s.originY), std::make_tuple(16, 48, 0, 32));
    const SpriteArt art = PaintSprite(s, "", LookOf(s, Game()));
    ASSERT_FALSE(art.placeholder);
    const Image& img = art.frames[0];
    auto rowInk = [&](int y) {
        int n = 0;
        for (int x = 0; x < img.width; ++x) n += (img.At(x, y) >> 24) != 0;
        return n;
    };
    for (int y = 0; y < 4; ++y) EXPECT_EQ(rowInk(y), 0) << "row " << y;
    EXPECT_GT(rowInk(4), 0);
    for (int y = 32; y < 48; ++y) EXPECT_EQ(rowInk(y), 16) << "the block's row " << y;
    // The blade is a wheel, wide in its middle rows, not a rod.
    int widest = 0;
    for (int y = 4; y < 32; ++y) widest = std::max(widest, rowInk(y));
    EXPECT_GE(widest, 12);
}

}  // namespace ZK_UNITY_ID

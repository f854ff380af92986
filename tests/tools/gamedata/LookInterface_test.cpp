// The interface's pictures over the real catalogue: palette entries told apart, buttons that show
// their three states, windows painted only within each frame's size, and every colour from the
// game's one palette.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "gamedata/Art.h"
#include "gamedata/Builder.h"
#include "gamedata/Catalogue.h"
#include "gamedata/Looks.h"
#include "GameLook.h"

namespace ZK_UNITY_ID {

using namespace gamedata;

using gamelook::Game;

SpriteArt Paint(const std::string& name) {
    const SpriteRec& s = gamelook::Sprite(name);
    return PaintSprite(s, BuildOptions{}.fontFile, LookOf(s, Game()));
}

// The palette's colours, read from its header.
std::set<uint32_t> PaletteColours() {
    std::ifstream in(std::string(ZK_SOURCE_DIR) + "/tools/gamedata/Palette.h");
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    std::set<uint32_t> out;
    const std::regex hex("0x(FF[0-9A-Fa-f]{6})");
    for (auto it = std::sregex_iterator(s.begin(), s.end(), hex); it != std::sregex_iterator(); ++it)
        out.insert(static_cast<uint32_t>(std::stoul((*it)[1].str(), nullptr, 16)));
    return out;
}

int Inked(const Image& img) {
    int n = 0;
    for (uint32_t p : img.pixels) n += (p >> 24) != 0;
    return n;
}

// Every entry of a palette or list has a picture of its own: no frame is blank or the same as
// another frame of its set. (The item and enemy icons are their entries' own pictures, some of
// which are thin outlines.)
TEST(LookInterfaceTest, EveryIconOfASetIsInkedAndDiffersFromTheOthers) {
    for (const char* set : {"spr_editor_top_icons", "spr_editor_control_icons", "spr_editor_item_icons", "spr_editor_block_icons",
                            "spr_editor_enemy_icons", "spr_editor_modifier_icons", "spr_editor_warp_icons", "spr_editor_music_icons",
                            "spr_editor_background_icons", "spr_check_x", "spr_dialogue_portrait"}) {
        const SpriteArt art = Paint(set);
        ASSERT_FALSE(art.placeholder) << set;
        for (size_t a = 0; a < art.frames.size(); ++a) {
            const bool entries = std::string(set) == "spr_editor_item_icons" || std::string(set) == "spr_editor_enemy_icons";
            EXPECT_GT(Inked(art.frames[a]), entries ? 10 : 20) << set << " frame " << a;
            for (size_t b = 0; b < a; ++b) EXPECT_NE(art.frames[a].pixels, art.frames[b].pixels) << set << " frames " << b << " and " << a;
        }
    }
}

// A button's frames are raised, lit under the pointer and pressed: three different pictures of the
// same outline.
TEST(LookInterfaceTest, ButtonsShowTheirThreeStatesInTheSameOutline) {
    for (const char* name : {"spr_button", "spr_button_m", "spr_button_l"}) {
        const SpriteArt art = Paint(name);
        ASSERT_EQ(art.frames.size(), 3u) << name;
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < a; ++b) {
                EXPECT_NE(art.frames[a].pixels, art.frames[b].pixels) << name;
                for (size_t i = 0; i < art.frames[a].pixels.size(); ++i)
                    ASSERT_EQ(art.frames[a].pixels[i] >> 24 != 0, art.frames[b].pixels[i] >> 24 != 0) << name << " pixel " << i;
            }
    }
}

// Windows of several heights: each frame is painted to its own size and clear beyond it, with its
// rim on the last row and column of that size.
TEST(LookInterfaceTest, WindowFramesArePaintedToTheirOwnSizes) {
    for (const char* name : {"spr_editor_window", "spr_editor_window_top"}) {
        const SpriteRec& s = Game().sprites[Game().Index(Kind::Sprite, name)];
        const SpriteArt art = Paint(name);
        ASSERT_EQ(art.frames.size(), s.frameSizes.size()) << name;
        for (size_t f = 0; f < art.frames.size(); ++f) {
            const int w = s.frameSizes[f][0], h = s.frameSizes[f][1];
            const Image& img = art.frames[f];
            int outside = 0;
            for (int y = 0; y < img.height; ++y)
                for (int x = 0; x < img.width; ++x)
                    if (x >= w || y >= h) outside += (img.At(x, y) >> 24) != 0;
            EXPECT_EQ(outside, 0) << name << " frame " << f;
            EXPECT_NE(img.At(w / 2, h - 1) >> 24, 0u) << name << " frame " << f << " bottom rim";
            EXPECT_NE(img.At(w - 1, h / 2) >> 24, 0u) << name << " frame " << f << " right rim";
        }
    }
}

// The interface, the fonts and the scenes take every colour from the one palette (the grid overlay's
// half-clear lines aside).
TEST(LookInterfaceTest, PicturesUseOnlyThePalettesColours) {
    const std::set<uint32_t> palette = PaletteColours();
    ASSERT_GE(palette.size(), 32u);
    for (const SpriteRec& s : Game().sprites) {
        const LookInfo look = LookOf(s, Game());
        if (look.folder != "editor" && look.folder != "editor_palettes" && look.folder != "shell") continue;
        const SpriteArt art = PaintSprite(s, BuildOptions{}.fontFile, look);
        std::set<uint32_t> foreign;
        for (const Image& img : art.frames)
            for (uint32_t p : img.pixels)
                if ((p >> 24) && !palette.count(p)) foreign.insert(p);
        EXPECT_TRUE(foreign.empty()) << s.name << " uses " << foreign.size() << " colours outside the palette, e.g. " << std::hex
                                     << (foreign.empty() ? 0 : *foreign.begin());
    }
    for (const BackgroundRec& b : Game().backgrounds) {
        if (b.grid > 0) continue;
        const Image img = PaintBackground(b);
        std::set<uint32_t> foreign;
        for (uint32_t p : img.pixels)
            if ((p >> 24) && !palette.count(p)) foreign.insert(p);
        EXPECT_TRUE(foreign.empty()) << b.name << " uses " << foreign.size() << " colours outside the palette";
    }
}

}  // namespace ZK_UNITY_ID

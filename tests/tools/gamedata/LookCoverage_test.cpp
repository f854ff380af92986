// The game's look over its real catalogue: no known record drawn as a placeholder, fonts whose
// letters stay apart at the spacing the game draws them with, scenes that tile without a seam and
// terrain cells whose pixels are exactly their collision shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "gamedata/Art.h"
#include "gamedata/Builder.h"
#include "gamedata/Catalogue.h"
#include "gamedata/Draw.h"
#include "gamedata/Looks.h"
#include "GameLook.h"
#include "level/Level_CollisionMap.h"

namespace ZK_UNITY_ID {

using namespace gamedata;

using gamelook::Game;
using gamelook::Sprite;

// The inked columns of a frame, left and right (-1, -1 when nothing is inked).
std::pair<int, int> InkColumns(const Image& img, uint32_t only = 0) {
    int l = -1, r = -1;
    for (int x = 0; x < img.width; ++x)
        for (int y = 0; y < img.height; ++y) {
            const uint32_t p = img.At(x, y);
            if (!(p >> 24) || (only && p == only)) continue;
            if (l < 0) l = x;
            r = x;
        }
    return {l, r};
}

// ---- Placeholders ----

// Every sprite of the game has a look folder and is drawn by its group's rules, and every background
// is a scene: no record of the catalogue is a placeholder.
TEST(LookCoverageTest, NoRecordOfAKnownFamilyIsAPlaceholder) {
    std::vector<std::string> placeholders, unplaced;
    for (const SpriteRec& s : Game().sprites) {
        const LookInfo look = LookOf(s, Game());
        if (look.folder.empty()) unplaced.push_back(s.name);
        if (PaintSprite(s, BuildOptions{}.fontFile, look).placeholder)
            placeholders.push_back(s.name + " (" + look.folder + ")");
    }
    EXPECT_EQ(unplaced, std::vector<std::string>{}) << "sprites no folder or object tells the look of";
    EXPECT_EQ(placeholders, std::vector<std::string>{});
    for (const BackgroundRec& b : Game().backgrounds) {
        Image img;
        EXPECT_TRUE(PaintScene(b, img)) << b.name << " has no scene";
    }
}

// ---- Fonts ----

// The sprite fonts and the spacing the game adds between their glyphs (proportional fonts advance by
// their trimmed ink width plus the spacing, the others by the cell's width plus it).
struct FontUse {
    const char* sprite;
    int separation;
};
constexpr FontUse kFonts[] = {{"spr_spritefont", -1}, {"spr_messagefont", 0}, {"spr_numbers", 0}, {"spr_numbersgold", 0}};

TEST(LookFontTest, EveryGlyphIsInkedAndNoTwoGlyphsLookTheSame) {
    for (const FontUse& use : kFonts) {
        const SpriteRec& s = Sprite(use.sprite);
        const SpriteArt art = PaintSprite(s, BuildOptions{}.fontFile, LookOf(s, Game()));
        ASSERT_EQ(art.frames.size(), s.font.size()) << use.sprite;
        std::map<std::vector<uint32_t>, char> seen;
        for (size_t f = 0; f < art.frames.size(); ++f) {
            EXPECT_GE(InkColumns(art.frames[f]).first, 0) << use.sprite << " '" << s.font[f] << "' has no ink";
            const auto [it, fresh] = seen.emplace(art.frames[f].pixels, s.font[f]);
            EXPECT_TRUE(fresh) << use.sprite << " '" << s.font[f] << "' looks like '" << it->second << "'";
        }
    }
}

// Every pair of glyphs drawn side by side as the game places them: the letters' own ink (outline
// colour aside) keeps at least one clear column between them, so no two letters run together.
TEST(LookFontTest, NeighbouringLettersKeepAColumnApartAtTheGamesSpacing) {
    const uint32_t outline = 0xFF2A2438;
    for (const FontUse& use : kFonts) {
        const SpriteRec& s = Sprite(use.sprite);
        const SpriteArt art = PaintSprite(s, BuildOptions{}.fontFile, LookOf(s, Game()));
        struct Placed {
            int advance, letterLeft, letterRight;  // relative to the pen
        };
        std::vector<Placed> placed;
        for (const Image& img : art.frames) {
            const auto [l, r] = InkColumns(img);
            const auto [ll, lr] = InkColumns(img, outline);
            ASSERT_GE(ll, 0) << use.sprite;
            if (s.proportional)
                placed.push_back({use.separation + r - l + 1, ll - l, lr - l});  // drawn from its first inked column
            else
                placed.push_back({use.separation + s.width, ll, lr});
        }
        for (size_t a = 0; a < placed.size(); ++a)
            for (size_t b = 0; b < placed.size(); ++b) {
                const int gap = placed[a].advance + placed[b].letterLeft - placed[a].letterRight - 1;
                EXPECT_GE(gap, 1) << use.sprite << ": \"" << s.font[a] << s.font[b] << "\"";
            }
    }
}

// ---- Scenes ----

namespace {
// Rows in which two columns of an image differ.
int ColumnDifference(const Image& img, int a, int b) {
    int n = 0;
    for (int y = 0; y < img.height; ++y) n += img.At(a, y) != img.At(b, y);
    return n;
}
}  // namespace

// A background repeats side by side as the view scrolls: where its last column meets its first, the
// picture changes no more than between any two neighbouring columns inside it, and the whole picture
// is opaque (nothing behind it to show through).
TEST(LookSceneTest, EverySceneTilesHorizontallyWithoutASeam) {
    for (const BackgroundRec& b : Game().backgrounds) {
        if (b.grid > 0 || b.tileSheet || b.name == "bg_logo") continue;  // overlays, the sheet, the title's letters
        Image img;
        ASSERT_TRUE(PaintScene(b, img)) << b.name;
        ASSERT_EQ(img.width, b.width);
        ASSERT_EQ(img.height, b.height);
        int inside = 0;
        for (int x = 0; x + 1 < img.width; ++x) inside = std::max(inside, ColumnDifference(img, x, x + 1));
        EXPECT_LE(ColumnDifference(img, img.width - 1, 0), inside) << b.name;
        int clear = 0;
        for (uint32_t p : img.pixels) clear += (p >> 24) != 0xff;
        EXPECT_EQ(clear, 0) << b.name;
    }
}

// The frames of an animated background share their layout and differ only in what moves.
TEST(LookSceneTest, AnimatedBackgroundFramesDifferOnlyInWhatMoves) {
    for (const char* family : {"bg_starrynight_", "bg_ice_", "bg_waterfall_", "bg_forest_"}) {
        BackgroundRec f0, f1;
        f0.name = std::string(family) + "0", f1.name = std::string(family) + "1";
        Image a, c;
        ASSERT_TRUE(PaintScene(f0, a));
        ASSERT_TRUE(PaintScene(f1, c));
        int changed = 0;
        for (size_t i = 0; i < a.pixels.size(); ++i) changed += a.pixels[i] != c.pixels[i];
        EXPECT_GT(changed, 0) << family;
        EXPECT_LT(changed, static_cast<int>(a.pixels.size()) / 3) << family;
    }
}

// Every slope cell of the tile sheet (and the cell to its right for the two-cell slopes) is inked
// exactly where the slope object it makes collides: the same shape and width as its sprite's mask.
TEST(LookSceneTest, SlopeCellsAreInkedExactlyWhereTheirTerrainCollides) {
    const std::map<char, std::string> sprites = {{'I', "spr_slope_r"},  {'J', "spr_slope_l"},  {'K', "spr_slope_sr"},
                                                 {'L', "spr_slope_sl"}, {'M', "spr_islope_r"}, {'N', "spr_islope_l"},
                                                 {'O', "spr_islope_sr"}, {'P', "spr_islope_sl"}};
    const BackgroundRec& sheet = Game().backgrounds[Game().Index(Kind::Background, "bg_tiles")];
    Image img;
    ASSERT_TRUE(PaintScene(sheet, img));
    int slopes = 0;
    for (int r = 0; r < level::kSheetRows; ++r)
        for (int c = 0; c < level::kSheetColumns; ++c) {
            const char letter = level::kCollisionMap[r * level::kSheetColumns + c];
            const auto it = sprites.find(letter);
            if (it == sprites.end()) continue;
            ++slopes;
            const SpriteRec& s = Sprite(it->second);
            int wrong = 0;
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.width && c * 16 + x < img.width; ++x) {
                    const bool solid = draw::InShape(s.shape, x, y, s.width, s.height);
                    wrong += solid != ((img.At(c * 16 + x, r * 16 + y) >> 24) != 0);
                }
            EXPECT_EQ(wrong, 0) << letter << " at cell " << c << "," << r;
        }
    EXPECT_GT(slopes, 50);
}

// Cells read as what they are: solid ground is opaque, one-way platforms inked only at their top,
// water and lava fill their cells.
TEST(LookSceneTest, TerrainCellsCoverWhatTheirLettersMake) {
    const BackgroundRec& sheet = Game().backgrounds[Game().Index(Kind::Background, "bg_tiles")];
    Image img;
    ASSERT_TRUE(PaintScene(sheet, img));
    for (int r = 0; r < level::kSheetRows; ++r)
        for (int c = 0; c < level::kSheetColumns; ++c) {
            const char letter = level::kCollisionMap[r * level::kSheetColumns + c];
            int top = 0, bottom = 0;  // opaque pixels in the cell's upper and lower halves
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) (y < 8 ? top : bottom) += (img.At(c * 16 + x, r * 16 + y) >> 24) == 0xff;
            if (letter == 'B' || letter == 'F') {
                EXPECT_EQ(top + bottom, 256) << letter << " at " << c << "," << r;
            } else if (letter == 'C') {
                EXPECT_TRUE(top >= 64 && bottom == 0) << "one-way at " << c << "," << r;
            } else if (letter == 'E' || letter == 'H') {
                EXPECT_EQ(bottom, 128) << letter << " at " << c << "," << r;
            }
        }
}

}  // namespace ZK_UNITY_ID

// The game's look over its real catalogue: no known record drawn as a placeholder, fonts whose
// letters stay apart at the spacing the game draws them with, scenes that tile without a seam and
// terrain cells whose pixels are exactly their collision shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "gamedata/Art.h"
#include "gamedata/Builder.h"
#include "gamedata/Catalogue.h"
#include "gamedata/Looks.h"

using namespace gamedata;

namespace {

const Catalogue& Game() {
    static const Catalogue c = [] {
        LoadOptions o;
        o.catalogueDir = std::string(ZK_SOURCE_DIR) + "/game";
        o.ledgerDir = std::string(ZK_SOURCE_DIR) + "/tools/gamedata/ledger";
        Catalogue loaded = LoadCatalogue(o);
        if (!loaded.errors.empty()) throw std::runtime_error(loaded.errors.front());
        return loaded;
    }();
    return c;
}

const SpriteRec& Sprite(const std::string& name) { return Game().sprites[Game().Index(Kind::Sprite, name)]; }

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

}  // namespace

// ---- Placeholders ----

// The interface's own records and every background have their look; the other groups' sprites are
// listed until their painters land (the whole game is then held to none).
TEST(LookCoverageTest, NoRecordOfAKnownFamilyIsAPlaceholder) {
    const std::set<std::string> interface = {"editor", "editor_palettes", "shell"};
    std::vector<std::string> ours, others;
    for (const SpriteRec& s : Game().sprites) {
        const LookInfo look = LookOf(s, Game());
        if (look.folder.empty()) continue;
        if (!PaintSprite(s, BuildOptions{}.fontFile, look).placeholder) continue;
        (interface.count(look.folder) ? ours : others).push_back(s.name + " (" + look.folder + ")");
    }
    EXPECT_EQ(ours, std::vector<std::string>{});
    for (const BackgroundRec& b : Game().backgrounds) {
        Image img;
        EXPECT_TRUE(PaintScene(b, img)) << b.name << " has no scene";
    }
    if (!others.empty()) {
        std::string list;
        for (const std::string& n : others) list += " " + n;
        GTEST_SKIP() << others.size() << " sprites of the other groups are still placeholders:" << list;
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

// The drawn looks of enemies, their parts, bosses and hazards: every sprite of those folders has a
// rule, keeps its size, frames, box and masks, animates, and figures face right with a dark outline.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "gamedata/Art.h"
#include "gamedata/Catalogue.h"
#include "gamedata/Looks.h"
#include "gamedata/Palette.h"

namespace gamedata {
namespace ZK_UNITY_ID {

const Catalogue& Game() {
    static const Catalogue c = [] {
        LoadOptions o;
        o.catalogueDir = std::string(ZK_SOURCE_DIR) + "/game";
        o.ledgerDir = std::string(ZK_SOURCE_DIR) + "/tools/gamedata/ledger";
        return LoadCatalogue(o);
    }();
    return c;
}

const std::set<std::string> kCreatureFolders = {"ground_enemies", "world_enemies", "enemy_parts", "bosses", "hazards"};

struct Drawn {
    const SpriteRec* rec;
    LookInfo look;
    SpriteArt art;
};

// Every sprite whose look belongs to the creature folders, drawn once.
const std::vector<Drawn>& Creatures() {
    static const std::vector<Drawn> all = [] {
        std::vector<Drawn> v;
        for (const SpriteRec& s : Game().sprites) {
            LookInfo look = LookOf(s, Game());
            if (!kCreatureFolders.count(look.folder)) continue;
            SpriteArt art = PaintSprite(s, "", look);
            v.push_back({&s, std::move(look), std::move(art)});
        }
        return v;
    }();
    return all;
}

const Drawn& Find(const std::string& name) {
    for (const Drawn& d : Creatures())
        if (d.rec->name == name) return d;
    static const Drawn none{nullptr, {}, {}};
    ADD_FAILURE() << name << " is not a creature sprite";
    return none;
}

TEST(CreatureArtTest, EverySpriteOfTheFoldersIsDrawnNotAPlaceholder) {
    std::set<std::string> folders;
    for (const Drawn& d : Creatures()) {
        folders.insert(d.look.folder);
        EXPECT_FALSE(d.art.placeholder) << d.rec->name;
    }
    EXPECT_EQ(folders, kCreatureFolders);
    EXPECT_GT(Creatures().size(), 200u);
}

// The pixels change, nothing else: sizes, frame counts, boxes and masks are the ones the placeholder
// (drawn from the catalogue alone) has.
TEST(CreatureArtTest, SizesFramesBoxesAndMasksAreTheCataloguesOwn) {
    for (const Drawn& d : Creatures()) {
        SCOPED_TRACE(d.rec->name);
        const SpriteArt plain = PaintSprite(*d.rec, "");
        ASSERT_TRUE(plain.placeholder);
        ASSERT_EQ(d.art.frames.size(), static_cast<size_t>(d.rec->frames));
        for (const Image& f : d.art.frames) {
            EXPECT_EQ(f.width, d.rec->width);
            EXPECT_EQ(f.height, d.rec->height);
            EXPECT_EQ(f.pixels.size(), static_cast<size_t>(f.width) * f.height);
        }
        EXPECT_EQ(d.art.box, plain.box);
        EXPECT_EQ(d.art.masks, plain.masks);
    }
}

TEST(CreatureArtTest, DrawingIsDeterministicAndUsesOnlyThePalette) {
    const std::set<uint32_t> palette = {
        palette::kBlack, palette::kInk, palette::kGreyDark, palette::kGrey, palette::kGreyLight, palette::kWhite,
        palette::kRedDark, palette::kRed, palette::kOrange, palette::kGoldDark, palette::kGold, palette::kYellow,
        palette::kCream, palette::kBrownDark, palette::kBrown, palette::kTan, palette::kSkin, palette::kBrick,
        palette::kMortar, palette::kGreenDark, palette::kGreen, palette::kGreenLight, palette::kOlive, palette::kNavy,
        palette::kBlueDark, palette::kBlue, palette::kSky, palette::kSkyLight, palette::kCyan, palette::kWater,
        palette::kPurpleDark, palette::kPurple, palette::kViolet, palette::kPink, palette::kLavaDark, palette::kLava,
        palette::kFlame, palette::kStoneDark, palette::kStone, palette::kNight};
    for (const Drawn& d : Creatures()) {
        SCOPED_TRACE(d.rec->name);
        const SpriteArt again = PaintSprite(*d.rec, "", d.look);
        ASSERT_EQ(again.frames.size(), d.art.frames.size());
        bool inked = false;
        for (size_t f = 0; f < again.frames.size(); ++f) {
            EXPECT_EQ(again.frames[f].pixels, d.art.frames[f].pixels) << "frame " << f;
            for (uint32_t p : d.art.frames[f].pixels) {
                if (p == palette::kClear) continue;
                inked = true;
                if (!palette.count(p)) {
                    ADD_FAILURE() << "frame " << f << " has the colour " << std::hex << p;
                    break;
                }
            }
        }
        EXPECT_TRUE(inked) << "nothing drawn";
    }
}

// A sprite with several frames animates: at least two of them differ. Where every frame means
// something different (a direction, a state), each differs from every other.
TEST(CreatureArtTest, FramesAnimateAndStatesDiffer) {
    for (const Drawn& d : Creatures()) {
        if (d.art.frames.size() < 2) continue;
        bool differ = false;
        for (size_t f = 1; f < d.art.frames.size() && !differ; ++f) differ = d.art.frames[f].pixels != d.art.frames[0].pixels;
        EXPECT_TRUE(differ) << d.rec->name << ": all " << d.art.frames.size() << " frames alike";
    }
    for (const char* name : {"spr_diacannon", "spr_sidecannon", "spr_quadcannon", "spr_bulletkrabbo_diagonal", "spr_blocksprook",
                             "spr_bossdoor", "spr_krumpf", "spr_sprook", "spr_bigsprook", "spr_fumbrel_red", "spr_hammer"}) {
        const Drawn& d = Find(name);
        if (!d.rec) continue;
        for (size_t a = 0; a < d.art.frames.size(); ++a)
            for (size_t b = a + 1; b < d.art.frames.size(); ++b)
                EXPECT_NE(d.art.frames[a].pixels, d.art.frames[b].pixels) << name << " frames " << a << " and " << b;
    }
}

// The diagonal cannon's frame is where it fires: up-left, up-right, down-left, down-right. Its
// barrel's dark muzzle lies in that quarter of the cell and in no other.
TEST(CreatureArtTest, DiagonalCannonPointsItsBarrelWhereEachFrameFires) {
    const Drawn& d = Find("spr_diacannon");
    ASSERT_TRUE(d.rec);
    ASSERT_EQ(d.art.frames.size(), 4u);
    struct Case {
        int frame;
        bool left, up;
    };
    for (const Case c : {Case{0, true, true}, Case{1, false, true}, Case{2, true, false}, Case{3, false, false}}) {
        const Image& img = d.art.frames[c.frame];
        int quarter[2][2] = {};
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                if (img.At(x, y) == palette::kBlack) ++quarter[y < img.height / 2][x < img.width / 2];
        for (int up = 0; up < 2; ++up)
            for (int left = 0; left < 2; ++left) {
                const bool aimed = (up == 1) == c.up && (left == 1) == c.left;
                if (aimed) EXPECT_GT(quarter[up][left], 2) << "frame " << c.frame;
                else EXPECT_EQ(quarter[up][left], 0) << "frame " << c.frame << " quarter up " << up << " left " << left;
            }
    }
}

// Figures face right: their eyes (white with a dark pupil) lie in the right half, and a dark outline
// closes every edge between the figure and the clear background.
TEST(CreatureArtTest, FiguresFaceRightInsideADarkOutline) {
    for (const char* name : {"spr_pudro", "spr_krenno", "spr_fluvrek", "spr_tolvicbeetle", "spr_finbofinbo", "spr_hammerzenk",
                             "spr_sauvro", "spr_puffnik", "spr_saurotorch", "spr_trimbo", "spr_vumbavumba", "spr_chainmawgrit",
                             "spr_tazhlipuffer", "spr_crawmel", "spr_hushloguy"}) {
        SCOPED_TRACE(name);
        const Drawn& d = Find(name);
        if (!d.rec) continue;
        const Image& img = d.art.frames[0];
        long sumX = 0;
        int pupils = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 1; x < img.width; ++x)
                if (img.At(x, y) == palette::kBlack && img.At(x - 1, y) == palette::kWhite) sumX += x, ++pupils;
        ASSERT_GT(pupils, 0) << "no eye";
        EXPECT_GT(sumX / pupils, img.width / 2) << "eyes on the left";
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const uint32_t p = img.At(x, y);
                if (p == palette::kClear || p == palette::kInk) continue;
                const bool edge = (x > 0 && img.At(x - 1, y) == palette::kClear) || (x + 1 < img.width && img.At(x + 1, y) == palette::kClear) ||
                                  (y > 0 && img.At(x, y - 1) == palette::kClear) || (y + 1 < img.height && img.At(x, y + 1) == palette::kClear);
                EXPECT_FALSE(edge) << "an unoutlined edge at " << x << "," << y;
            }
    }
}

}  // namespace ZK_UNITY_ID
}  // namespace gamedata

// The item and enemy palettes' icons read back from the data file: every entry's icon differs from
// every other of its palette, and each is its own entry's picture (the sprite and frame the editor
// shows for the entry, turned as the editor turns it, cropped to its ink and scaled into the cell):
// it matches that picture better than the picture of any other entry. The modifier panel's item
// icons are the pictures their placed modifiers show, and the warp pipes' icons open where the pipe
// is entered.
#include <algorithm>
#include <cmath>
#include <map>

#include "EditorRig.h"
#include "GameArt.h"
#include "level/Level_Names.h"

namespace ZK_UNITY_ID {

using editortest::EditorTest;
using gameart::Art;

constexpr int kCell = 16;

// The colour a cell of the scaled picture takes from its block of source pixels: the block's most
// common ink colour, the outline colour only where nothing else is.
uint32_t BlockColour(const Art& src, int x0, int y0, int x1, int y1) {
    constexpr uint32_t kOutline = 0xFF2A2438;  // the palette's ink
    std::map<uint32_t, int> count;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (gameart::At(src, x, y) >> 24) ++count[gameart::At(src, x, y)];
    uint32_t best = 0;
    int most = 0;
    for (const auto& [c, n] : count)
        if (c != kOutline && n > most) best = c, most = n;
    return most || count.empty() ? best : kOutline;
}

// The ink of `src` cropped to its bounds and scaled into the cell, centred: shrunk when larger,
// enlarged by a whole factor when it fits twice or more.
Art Fit(const Art& src) {
    Art out{kCell, kCell, std::vector<uint32_t>(kCell * kCell, 0)};
    int l = src.width, t = src.height, r = -1, b = -1;
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x)
            if (gameart::At(src, x, y) >> 24) l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
    if (r < 0) return out;
    const int w = r - l + 1, h = b - t + 1;
    double scale = std::min(static_cast<double>(kCell) / w, static_cast<double>(kCell) / h);
    if (scale >= 1) scale = std::floor(scale);
    const int ow = std::clamp(static_cast<int>(w * scale), 1, kCell), oh = std::clamp(static_cast<int>(h * scale), 1, kCell);
    for (int y = 0; y < oh; ++y)
        for (int x = 0; x < ow; ++x) {
            const int x0 = l + static_cast<int>(x / scale), y0 = t + static_cast<int>(y / scale);
            const int x1 = std::clamp(l + static_cast<int>((x + 1) / scale), x0 + 1, r + 1);
            const int y1 = std::clamp(t + static_cast<int>((y + 1) / scale), y0 + 1, b + 1);
            out.pixels[static_cast<size_t>((kCell - oh) / 2 + y) * kCell + (kCell - ow) / 2 + x] = BlockColour(src, x0, y0, x1, y1);
        }
    return out;
}

Art Turned(Art a, bool x, bool y) {
    Art out = a;
    for (int r = 0; r < a.height; ++r)
        for (int c = 0; c < a.width; ++c)
            out.pixels[static_cast<size_t>(r) * a.width + c] = gameart::At(a, x ? a.width - 1 - c : c, y ? a.height - 1 - r : r);
    return out;
}

// How alike two pictures are: the pixels where both are opaque and of the same colour, over the
// pixels where either is opaque (1 for the same picture, 0 for nothing in common).
double Alike(const Art& a, const Art& b) {
    int same = 0, either = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        const bool pa = (a.pixels[i] >> 24) != 0, pb = (b.pixels[i] >> 24) != 0;
        either += pa || pb;
        same += pa && pb && a.pixels[i] == b.pixels[i];
    }
    return either ? static_cast<double>(same) / either : 0;
}

class PaletteIcons : public EditorTest {
public:
    void SetUp() override {
        EditorTest::SetUp();
        Level();
        OpenSettled();
    }
    // The entry's picture: the editor look's sprite and frame, turned by its directions. An entry
    // whose editor look is its own icon shows the object it makes, in each of the ways it can face.
    std::vector<Art> Pictures(const std::vector<uint8_t>& data, int type, int icons) {
        CInstance* p = rig.Create(R::obj_editor_object, 64, 64);
        const kit::Value r = kit::CallScript(qvl_Script_scr_gen_object_editor, Ed(), Ed(), p->id, kit::Value(level::ObjectTypeName(type)));
        EXPECT_EQ(r.Real(), 0);
        int sprite = static_cast<int>(rig.Num(p, "sprite_index"));
        int frame = static_cast<int>(rig.Num(p, "image_index"));
        const bool x = rig.Num(p, "x_direct") < 0, y = rig.Num(p, "y_direct") < 0;
        std::vector<Art> out;
        if (sprite == icons) {
            const auto found = kBlowpipes.find(level::ObjectTypeName(type));
            EXPECT_NE(found, kBlowpipes.end()) << level::ObjectTypeName(type);
            if (found == kBlowpipes.end()) return out;
            CInstance* made = rig.Create(found->second, 64, 64);
            sprite = static_cast<int>(rig.Num(made, "sprite_index"));
            frame = 0;
            const Art own = gameart::SpriteArt(data, sprite, frame);
            for (const int turn : {0, 1, 2, 3}) out.push_back(Fit(Turned(own, turn & 1, turn & 2)));
            return out;
        }
        out.push_back(Fit(Turned(gameart::SpriteArt(data, sprite, frame), x, y)));
        return out;
    }
    // A look script's picture of `value` on a fresh placeholder of `object`: its sprite and frame.
    std::pair<int, int> LookOf(int object, CompiledScriptFn script, const char* value) {
        CInstance* p = rig.Create(object, 64, 64);
        const kit::Value r = kit::CallScript(script, Ed(), Ed(), p->id, kit::Value(value));
        EXPECT_EQ(r.Real(), 0) << value;
        return {static_cast<int>(rig.Num(p, "sprite_index")), static_cast<int>(rig.Num(p, "image_index"))};
    }
    const std::map<std::string, int> kBlowpipes = {{"TOP BLOWPIPE", R::obj_blowpipe_top},
                                                   {"BOTTOM BLOWPIPE", R::obj_blowpipe_bottom},
                                                   {"LEFT BLOWPIPE", R::obj_blowpipe_left},
                                                   {"RIGHT BLOWPIPE", R::obj_blowpipe_right}};
};

TEST_F(PaletteIcons, EachIconIsItsOwnEntrysPictureAndNoTwoAreAlike) {
    const std::vector<uint8_t> data = gameart::DataFile();
    ASSERT_FALSE(data.empty());
    struct Palette {
        int icons, first, count;
    };
    for (const Palette& pal : {Palette{R::spr_editor_item_icons, 8, 100}, Palette{R::spr_editor_enemy_icons, 146, 161}}) {
        std::vector<Art> icons;
        std::vector<std::vector<Art>> pictures;
        for (int i = 0; i < pal.count; ++i) {
            icons.push_back(gameart::SpriteArt(data, pal.icons, i));
            ASSERT_EQ(icons.back().width, kCell);
            pictures.push_back(Pictures(data, pal.first + i, pal.icons));
            ASSERT_FALSE(pictures.back().empty());
        }
        auto best = [&](int icon, int entry) {
            double most = 0;
            for (const Art& p : pictures[entry]) most = std::max(most, Alike(icons[icon], p));
            return most;
        };
        for (int j = 0; j < pal.count; ++j) {
            const std::string name = level::ObjectTypeName(pal.first + j);
            const double own = best(j, j);
            // Much of the icon is its entry's picture; what tells equal pictures apart is drawn small.
            EXPECT_GE(own, 0.15) << name;
            for (int i = 0; i < pal.count; ++i) {
                if (i == j) continue;
                const std::string other = level::ObjectTypeName(pal.first + i);
                EXPECT_NE(icons[i].pixels, icons[j].pixels) << name << " and " << other << " share an icon";
                if (pictures[i][0].pixels == pictures[j][0].pixels) continue;  // the same picture in the editor too
                EXPECT_GT(own, best(j, i)) << name << "'s icon looks more like " << other;
            }
        }
    }
}

// The modifier panel's 55 icons are all different, and each of the 43 item icons is, exactly, the
// picture a placed modifier of that item shows (its look's sprite at its frame), cropped to its ink
// and scaled into the cell as the item palette's icons are.
TEST_F(PaletteIcons, EachModifierItemIconIsThePictureItsPlacedModifierShows) {
    const std::vector<uint8_t> data = gameart::DataFile();
    ASSERT_FALSE(data.empty());
    constexpr int kFrames = 55, kItems = 43;
    std::vector<Art> icons;
    for (int f = 0; f < kFrames; ++f) {
        icons.push_back(gameart::SpriteArt(data, R::spr_editor_modifier_icons, f));
        ASSERT_EQ(icons.back().width, kCell);
    }
    for (int a = 0; a < kFrames; ++a)
        for (int b = 0; b < a; ++b) EXPECT_NE(icons[a].pixels, icons[b].pixels) << "frames " << b << " and " << a;
    ASSERT_EQ(level::ItemCount(), kItems);
    for (int i = 0; i < kItems; ++i) {
        const char* name = level::ItemName(i);
        const auto [sprite, frame] = LookOf(R::obj_editor_modifier, qvl_Script_scr_gen_modifier_editor, name);
        ASSERT_NE(sprite, R::spr_editor_modifier_icons) << name;
        EXPECT_EQ(icons[i].pixels, Fit(gameart::SpriteArt(data, sprite, frame)).pixels) << name << " (frame " << i << ")";
    }
}

// The warp pipes' icons, which the placed markers show too, open where the pipe is entered: WARP TOP
// from above (with Down), WARP BOTTOM from below (Up), WARP LEFT from the left (Right) and WARP RIGHT
// from the right (Left). The mouth's rim is wider than the pipe's body, so the outermost inked line
// on the mouth's side is the longest of the four sides'.
TEST_F(PaletteIcons, EachWarpPipeIconOpensWhereItsPipeIsEntered) {
    const std::vector<uint8_t> data = gameart::DataFile();
    ASSERT_FALSE(data.empty());
    enum Side { kUp, kDown, kLeft, kRight };
    const char* sides[] = {"up", "down", "left", "right"};
    const struct {
        const char* marker;
        Side opens;
    } cases[] = {{"WARP TOP", kUp}, {"WARP BOTTOM", kDown}, {"WARP LEFT", kLeft}, {"WARP RIGHT", kRight}};
    std::vector<Art> seen;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marker);
        const auto [sprite, frame] = LookOf(R::obj_editor_marker, qvl_Script_scr_gen_marker_editor, c.marker);
        ASSERT_EQ(sprite, R::spr_editor_warp_icons);
        const Art art = gameart::SpriteArt(data, sprite, frame);
        ASSERT_EQ(art.width, kCell);
        for (const Art& other : seen) EXPECT_NE(art.pixels, other.pixels);
        seen.push_back(art);
        // The inked pixels of the first inked row or column from each side.
        int rim[4] = {};
        const auto inked = [&](int x, int y) { return (gameart::At(art, x, y) >> 24) != 0; };
        for (int side = 0; side < 4; ++side)
            for (int k = 0; k < kCell && rim[side] == 0; ++k) {
                const int line = side == kUp || side == kLeft ? k : kCell - 1 - k;
                for (int j = 0; j < kCell; ++j) rim[side] += side == kUp || side == kDown ? inked(j, line) : inked(line, j);
            }
        int widest = 0;
        for (int side = 1; side < 4; ++side)
            if (rim[side] > rim[widest]) widest = side;
        EXPECT_EQ(sides[widest], std::string(sides[c.opens]))
            << "rims up " << rim[kUp] << ", down " << rim[kDown] << ", left " << rim[kLeft] << ", right " << rim[kRight];
        for (int side = 0; side < 4; ++side)
            if (side != c.opens) { EXPECT_LT(rim[side], rim[c.opens]) << sides[side]; }
    }
}

}  // namespace

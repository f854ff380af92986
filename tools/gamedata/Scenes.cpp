// The backgrounds as scenes, chosen by the words in their names (sky and hills, night, caves,
// water, castles ...), each repeating horizontally without a seam; the grid overlays; and the tile
// sheet painted cell by cell from its collision letters.
#include <cstdlib>
#include <string>

#include "gamedata/Draw.h"
#include "gamedata/InterfaceText.h"
#include "gamedata/Looks.h"
#include "gamedata/Palette.h"
#include "gamedata/SceneDraw.h"
#include "gamedata/SceneTiles.h"

namespace gamedata {

namespace {

using namespace palette;
using scene::Hash;
using scene::Ridge;
using scene::WrapEllipse;
using scene::WrapPut;
using scene::WrapRect;

// This is a plain substring test, so "castlegarden" matches both "castle" and "garden". That is
// why the order of the tests in the callers matters.
bool Has(const std::string& name, const char* word) { return name.find(word) != std::string::npos; }

// The animation frame a background stands for (bg_forest_2: 2), 0 for a still one.
int FrameOf(const std::string& name) {
    // For "bg_forest_2" the tail is "2", so the frame is 2. "bg_forest" has the tail "forest",
    // which gives 0. A name ending in '_' also gives 0.
    const size_t u = name.rfind('_');
    if (u == std::string::npos || u + 1 >= name.size()) return 0;
    const std::string tail = name.substr(u + 1);
    return tail.find_first_not_of("0123456789") == std::string::npos ? std::atoi(tail.c_str()) : 0;
}

uint32_t Seed(const std::string& name) {
    uint32_t h = 2166136261u;
    // The frames of one animated background share their layout: the frame number is left out.
    const std::string base = FrameOf(name) || name.back() == '0' ? name.substr(0, name.rfind('_')) : name;
    // This is 32-bit FNV-1a over the base name's bytes.
    for (unsigned char c : base) h = (h ^ c) * 16777619u;
    return h;
}

Ridge Hills(uint32_t seed, double base, double amplitude, int wide) {
    Ridge r{base, {}};
    for (int k = 0; k < 3; ++k) {
        // Wave k gets wide*(k+1) plus 0..2 whole cycles, amplitude/(k+1) and a phase of 0..6.27
        // radians. Whole cycles keep the ridge periodic over the width. With wide=2 the cycles
        // fall in 2-4, 4-6 and 6-8.
        const int cycles = wide + static_cast<int>(Hash(seed, k) % 3) + k * wide;
        r.waves.push_back({cycles, amplitude / (k + 1), (Hash(seed, k, 1) % 628) / 100.0});
    }
    return r;
}

void Clouds(Image& img, uint32_t seed, int count, int top, int band, int size, uint32_t light, uint32_t shade, int drift = 0) {
    for (int i = 0; i < count; ++i) {
        // x, y and the extra size come from separate hash channels of (seed, i), so a seed always
        // yields the same clouds. drift moves them all, and wrapped drawing covers any x past the
        // width.
        const int x = static_cast<int>(Hash(seed, i, 7) % img.width) + drift;
        const int y = top + static_cast<int>(Hash(seed, i, 8) % std::max(1, band));
        // Each cloud's size grows by 0..size/2 over the base size.
        scene::Cloud(img, x, y, size + static_cast<int>(Hash(seed, i, 9) % (size / 2 + 1)), light, shade);
    }
}

// Bushes along a ridge: round tufts sitting on it.
void Bushes(Image& img, uint32_t seed, const Ridge& r, int count, uint32_t body, uint32_t light) {
    for (int i = 0; i < count; ++i) {
        const int x = static_cast<int>(Hash(seed, i, 21) % img.width), w = 16 + static_cast<int>(Hash(seed, i, 22) % 16);
        // The ridge is sampled under the bush's middle. Ridge::At is periodic, so x + w/2 past the
        // width still gives the wrapped height.
        const int y = r.At(x + w / 2, img.width);
        // The ellipse is lifted by w/3 so that it sits partly sunk into the ridge.
        WrapEllipse(img, x, y - w / 3, w, w / 2 + 2, body);
        WrapEllipse(img, x + w / 4, y - w / 3 + 1, w / 3, w / 6 + 1, light);
    }
}

void Stars(Image& img, uint32_t seed, int count, int bottom, int frame) {
    for (int i = 0; i < count; ++i) {
        // Stars fall only above bottom; the max keeps the modulus from being zero.
        const int x = static_cast<int>(Hash(seed, i, 31) % img.width), y = static_cast<int>(Hash(seed, i, 32) % std::max(1, bottom));
        // Each star has its own phase: from frame to frame some brighten and some fade.
        const int phase = static_cast<int>((Hash(seed, i, 33) + frame) % 3);
        // As frame rises the phase walks 0, 1, 2, giving white, sky light and then violet.
        WrapPut(img, x, y, phase == 0 ? kWhite : phase == 1 ? kSkyLight : kViolet);
        // Every fourth star gets a plus-shaped glow, but only in its white phase.
        if (phase == 0 && i % 4 == 0) {
            WrapPut(img, x - 1, y, kSkyLight), WrapPut(img, x + 1, y, kSkyLight);
            WrapPut(img, x, y - 1, kSkyLight), WrapPut(img, x, y + 1, kSkyLight);
        }
    }
}

// Rock: irregular stones of two shades over a dark ground.
void Rock(Image& img, uint32_t seed, int y0, uint32_t ground, uint32_t stone, uint32_t light) {
    scene::WrapRect(img, 0, y0, img.width, img.height - y0, ground);
    // The stone count is one per 600 pixels of rock. For example, a 512x448 image from row 0 gives
    // 382 stones.
    const int count = img.width * (img.height - y0) / 600;
    for (int i = 0; i < count; ++i) {
        const int x = static_cast<int>(Hash(seed, i, 41) % img.width), y = y0 + static_cast<int>(Hash(seed, i, 42) % std::max(1, img.height - y0));
        const int w = 8 + static_cast<int>(Hash(seed, i, 43) % 18), h = 6 + static_cast<int>(Hash(seed, i, 44) % 10);
        WrapEllipse(img, x, y, w, h, stone);
        // Each stone gets a smaller highlight near its upper left.
        WrapEllipse(img, x + 1, y + 1, w / 2, h / 3 + 1, light);
    }
}

// The name tests run in order and the first match returns. A name that matches none falls through
// to daylight, where the land is chosen by more words.
void SkyScene(Image& img, const std::string& name, uint32_t seed, int frame) {
    const int w = img.width, h = img.height;
    if (Has(name, "starrynight")) {
        scene::Gradient(img, {kNight, kNavy, kPurpleDark}, 0, h);
        Stars(img, seed, w * h / 700, h * 3 / 4, frame);
        // This line and the next draw the crescent moon: a cream disc partly covered by a
        // night-coloured disc shifted 9 right and 2 up.
        WrapEllipse(img, w * 3 / 4, h / 8, 28, 28, kCream);
        WrapEllipse(img, w * 3 / 4 + 9, h / 8 - 2, 24, 24, kNight);
        scene::FillBelow(img, Hills(seed, h * 0.82, h * 0.04, 2), kNavy, kBlueDark, 2);
        return;
    }
    if (Has(name, "stormy")) {
        scene::Gradient(img, {kStoneDark, kGreyDark, kStone}, 0, h);
        Clouds(img, seed, w / 40, 0, h / 3, 24, kGreyDark, kStoneDark);
        // Rain: one streak per 250 pixels, each 4 pixels going down and stepping one pixel left
        // every two rows.
        for (int i = 0; i < w * h / 250; ++i) {
            const int x = static_cast<int>(Hash(seed, i, 51) % w), y = static_cast<int>(Hash(seed, i, 52) % h);
            for (int k = 0; k < 4; ++k) WrapPut(img, x - k / 2, y + k, kGrey);
        }
        scene::FillBelow(img, Hills(seed, h * 0.85, h * 0.03, 3), kStoneDark);
        return;
    }
    if (Has(name, "volcano")) {
        scene::Gradient(img, {kNight, kRedDark, kLavaDark, kLava}, 0, h);
        const Ridge peaks = Hills(seed, h * 0.62, h * 0.12, 2);
        scene::FillBelow(img, peaks, kBrownDark, kStoneDark, 3);
        // A lava sea at 90% of the height, with four gentle waves over the width.
        scene::FillBelow(img, Ridge{h * 0.9, {{4, 2.0, 0.0}}}, kLava, kFlame, 2);
        return;
    }
    if (Has(name, "airship")) {
        scene::Gradient(img, {kPurpleDark, kPurple, kPink, kOrange}, 0, h);
        // The airship sky has only clouds, with no ground.
        Clouds(img, seed, w / 48, h / 3, h / 2, 18, kViolet, kPurple);
        return;
    }
    // Daylight: the sky by the land below it.
    const bool snow = Has(name, "snow"), desert = Has(name, "desert");
    if (desert) scene::Gradient(img, {kSky, kSkyLight, kCream}, 0, h);
    else if (snow) scene::Gradient(img, {kSkyLight, kWhite}, 0, h);
    else scene::Gradient(img, {kBlue, kSky, kSkyLight}, 0, h);

    const int drift = 0;
    if (Has(name, "clouds")) {
        Clouds(img, seed, w / 28, 8, h * 2 / 3, 16, kWhite, kSkyLight, drift);
        // The clouds scene stands on a white cloud floor at 84%, with a sky-light band below it at
        // 90%.
        scene::FillBelow(img, Ridge{h * 0.84, {{8, 3.0, 0.0}, {16, 1.5, 1.0}}}, kWhite, kWhite, 1);
        scene::FillBelow(img, Ridge{h * 0.9, {{8, 2.0, 2.0}}}, kSkyLight);
        return;
    }
    // Other daylight scenes get fewer clouds, w/90 + 2 of them, in the top third.
    Clouds(img, seed, w / 90 + 2, 10, h / 3, 14, snow ? kWhite : kWhite, snow ? kGreyLight : kSkyLight);
    if (Has(name, "mountain")) {
        // The peaks are built directly with an amplitude of 12% of the height, and their top 10
        // rows are white as snowcaps.
        Ridge peaks{h * 0.55, {{3, h * 0.12, 0.3}, {7, h * 0.05, 1.1}}};
        scene::FillBelow(img, peaks, kStone, kWhite, 10);
        scene::FillBelow(img, Hills(seed, h * 0.82, h * 0.03, 3), kGreenDark, kGreen, 2);
        return;
    }
    if (desert) {
        scene::FillBelow(img, Hills(seed, h * 0.68, h * 0.05, 1), kTan, kGold, 2);
        // The nearer row uses seed + 1, so its shape differs from the row behind.
        scene::FillBelow(img, Hills(seed + 1, h * 0.82, h * 0.04, 2), kGold, kYellow, 2);
        return;
    }
    if (snow) {
        scene::FillBelow(img, Hills(seed, h * 0.66, h * 0.06, 1), kGreyLight, kWhite, 3);
        scene::FillBelow(img, Hills(seed + 1, h * 0.8, h * 0.05, 2), kWhite, kWhite, 1);
        return;
    }
    if (Has(name, "castlegarden")) {
        // A castle wall with battlements behind a hedge.
        const int top = h * 55 / 100;
        // The wall fills from 55% of the height down, in bricks 32 wide and 12 tall.
        scene::Bricks(img, top, h, 32, 12, kStone, kStoneDark, kGrey);
        for (int x = 0; x < w; ++x)
            if ((x / 16) % 2 == 0) scene::WrapRect(img, x, top - 10, 1, 10, (x % 16 == 0) ? kGrey : kStone);
        scene::FillBelow(img, Hills(seed, h * 0.82, h * 0.02, 4), kGreenDark, kGreen, 3);
        return;
    }
    if (Has(name, "waterfall")) {
        // Cliffs either side of falling water whose streaks move down frame by frame.
        scene::FillBelow(img, Hills(seed, h * 0.3, h * 0.02, 2), kBrown, kGreen, 4);
        for (int y = h * 3 / 10 + 4; y < h; ++y)
            for (int x = w / 3; x < w * 2 / 3; ++x) {
                // Bands of three blues falling four rows a frame, each strand of three columns offset.
                const int band = ((y - frame * 4 + 64 + static_cast<int>(Hash(x / 3, 1, seed) % 16)) / 6) % 3;
                img.At(x, y) = band == 0 ? kSkyLight : band == 1 ? kWater : kBlue;
            }
        // A pool at the foot catches the fall.
        scene::FillBelow(img, Ridge{h * 0.9, {{6, 2.0, 0.0}}}, kWater, kWhite, 2);
        return;
    }
    if (Has(name, "forest")) {
        scene::FillBelow(img, Hills(seed, h * 0.5, h * 0.04, 2), kGreenDark);
        // Trunks and crowns; the crowns sway a pixel left and right through the frames.
        const int sway = frame == 1 ? 1 : frame == 2 ? 2 : 0;
        for (int i = 0; i < w / 24; ++i) {
            // There is one tree per 24 columns, jittered by 0..7, with tops from half the height
            // down to 29 rows below it.
            const int x = i * 24 + static_cast<int>(Hash(seed, i, 61) % 8), top = h / 2 + static_cast<int>(Hash(seed, i, 62) % 30);
            WrapRect(img, x + 6, top, 5, h - top, kBrownDark);
            WrapRect(img, x + 7, top, 1, h - top, kBrown);
            // The crowns are drawn after the trunks, so they cover the trunk tops.
            WrapEllipse(img, x - 4 + sway, top - 22, 26, 30, kGreen);
            WrapEllipse(img, x + sway, top - 20, 12, 12, kGreenLight);
        }
        scene::FillBelow(img, Hills(seed + 3, h * 0.88, h * 0.015, 4), kGreenDark, kGreen, 2);
        return;
    }
    // Rolling hills, a far row and a near row with bushes.
    const Ridge far = Hills(seed, h * (Has(name, "skyhills") ? 0.72 : 0.6), h * 0.06, 1);
    scene::FillBelow(img, far, kGreen, kGreenLight, 2);
    const Ridge near = Hills(seed + 1, h * 0.8, h * 0.04, 2);
    scene::FillBelow(img, near, kGreenDark, kGreen, 2);
    // The bushes sit on the near ridge, one per 64 columns.
    Bushes(img, seed, near, w / 64, kGreen, kGreenLight);
}

void CaveScene(Image& img, const std::string& name, uint32_t seed, int frame) {
    const int w = img.width, h = img.height;
    if (Has(name, "underwater")) {
        scene::Gradient(img, {kWater, kBlueDark, kNavy}, 0, h);
        for (int i = 0; i < w / 64; ++i)  // light falling through the surface
            for (int y = 0; y < h / 2; ++y)
                if ((y / 2) % 3) WrapPut(img, i * 64 + 20 + y / 4, y, kBlue);
        for (int i = 0; i < w / 20; ++i) {
            const int x = static_cast<int>(Hash(seed, i, 71) % w), len = 20 + static_cast<int>(Hash(seed, i, 72) % 40);
            // Weeds grow up from the bottom row and sway up to 2 pixels along a sine.
            for (int y = 0; y < len; ++y) WrapPut(img, x + static_cast<int>(2 * std::sin(y / 4.0)), h - 1 - y, kGreenDark);
        }
        for (int i = 0; i < w / 16; ++i) {
            const int x = static_cast<int>(Hash(seed, i, 73) % w), y = static_cast<int>(Hash(seed, i, 74) % h);
            // Bubbles are single light pixels scattered over the whole picture.
            WrapPut(img, x, y, kSkyLight);
        }
        scene::FillBelow(img, Hills(seed, h * 0.94, h * 0.015, 4), kTan, kGold, 1);
        return;
    }
    if (Has(name, "cave_entrance")) {
        scene::Gradient(img, {kSky, kSkyLight}, 0, h);
        // The rock covers the whole picture from row 0, hiding the gradient except where the arch
        // is cut.
        Rock(img, seed, 0, kBrownDark, kBrown, kTan);
        // The mouth: an arch of daylight at the bottom middle.
        for (int y = h / 3; y < h; ++y)
            for (int x = w / 4; x < w * 3 / 4; ++x) {
                // This is an ellipse centred at the bottom middle, with half-width w/4 and
                // half-height 2h/3, so its top lands at h/3. The bottom 15% of the opening is
                // grass.
                const double dx = (x - w / 2.0) / (w / 4.0), dy = (y - h) / (h * 2.0 / 3);
                if (dx * dx + dy * dy <= 1) img.At(x, y) = y > h * 0.85 ? kGreen : kSkyLight;
            }
        return;
    }
    if (Has(name, "ice")) {
        scene::Gradient(img, {kNavy, kBlueDark, kBlue}, 0, h);
        for (int i = 0; i < w / 12; ++i) {
            // Crystals hang from the roof; their glints walk along them frame by frame.
            const int x = static_cast<int>(Hash(seed, i, 81) % w), len = 12 + static_cast<int>(Hash(seed, i, 82) % 40);
            for (int y = 0; y < len; ++y)
                for (int d = 0; d < std::max(1, (len - y) / 6); ++d) WrapPut(img, x + d, y, kCyan);
            // The glint moves down len/6 rows per frame and wraps at the crystal's length. For
            // example, len 30 at frame 2 puts it on row 10.
            WrapPut(img, x, (frame * len / 6) % len, kWhite);
        }
        scene::FillBelow(img, Hills(seed, h * 0.86, h * 0.03, 3), kSkyLight, kWhite, 2);
        return;
    }
    if (Has(name, "pipes")) {
        scene::Gradient(img, {kNight, kStoneDark}, 0, h);
        for (int x = 0; x < w; x += 64) {
            WrapRect(img, x + 8, 0, 24, h, kGreenDark);
            WrapRect(img, x + 12, 0, 6, h, kGreen);
            // Rings 30 wide repeat every 120 rows, starting 40..99 rows down, and the start
            // differs per pipe.
            for (int y = 40 + static_cast<int>(Hash(seed, x) % 60); y < h; y += 120) WrapRect(img, x + 5, y, 30, 10, kGreen);
        }
        return;
    }
    if (Has(name, "metal")) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int px = x % 32, py = y % 32;
                // Plates are 32 pixels square, with a dark top and left seam, a darker bottom and
                // right, and rivets where columns 3 or 28 meet rows 3 or 28.
                img.At(x, y) = (px == 0 || py == 0) ? kStoneDark : (px == 31 || py == 31) ? kGreyDark : (px == 3 || px == 28) && (py == 3 || py == 28) ? kGreyLight : kStone;
            }
        return;
    }
    // Caves: rock in the cave's colour.
    const bool blue = Has(name, "blue");
    // Blue caves use navy and blues; all others use black and browns.
    Rock(img, seed, 0, blue ? kNavy : kBlack, blue ? kBlueDark : kBrownDark, blue ? kBlue : kBrown);
}

void WallScene(Image& img, const std::string& name, uint32_t seed) {
    const int w = img.width, h = img.height;
    if (Has(name, "desertbricks")) {
        scene::Bricks(img, 0, h, 32, 16, kTan, kBrown, kGold);
        return;
    }
    if (Has(name, "fort")) {
        // Planks and beams.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) img.At(x, y) = (x % 16 == 0) ? kBrownDark : (x % 64 == 1) ? kTan : kBrown;
        // Beams are 8 rows thick and fall every 96 rows, starting at row 40.
        for (int y = 40; y < h; y += 96) WrapRect(img, 0, y, w, 8, kBrownDark);
        return;
    }
    if (Has(name, "mellophouse")) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) img.At(x, y) = (x % 24 < 12) ? kCream : kMortar;
        scene::Bricks(img, h * 3 / 4, h, 32, 8, kBrown, kBrownDark, kTan);
        return;
    }
    if (Has(name, "ghost")) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) img.At(x, y) = ((x + (y / 16) * 8) % 32 < 2) ? kPurple : kPurpleDark;
    } else if (Has(name, "dungeon")) {
        scene::Bricks(img, 0, h, 32, 16, kStoneDark, kBlack, kStone);
    } else {
        scene::Bricks(img, 0, h, 32, 16, kStone, kStoneDark, kGrey);  // the castle's stone
    }
    // Arched windows, a moonlit night behind them.
    for (int x = 32; x < w; x += 128)
        for (int y = 64; y < h - 96; y += 192) {
            WrapRect(img, x, y + 8, 24, 40, kNight);
            WrapEllipse(img, x, y, 24, 18, kNight);
            WrapRect(img, x + 11, y + 4, 2, 44, kStoneDark);
            WrapPut(img, x + 5, y + 12, kSkyLight);
        }
}

// The title: the game's name in big outlined letters, the rest clear so the screen shows through.
void LogoScene(Image& img) {
    const std::string title = "VORLO";
    // This picks the largest scale at which the title plus four units of margin fits the width,
    // capped at height/8 and never below 1. For example, if the title is 20 wide at scale 1 in a
    // 256x64 image, the scale is min(10, 8) = 8.
    const int scale = std::max(1, std::min(img.width / (PixelTextWidth(title, 1) + 4), img.height / 8));
    const int tw = PixelTextWidth(title, scale);
    // The title is centred, taking the text as five scaled rows tall.
    const int x = (img.width - tw) / 2, y = (img.height - 5 * scale) / 2;
    // The depth colour is drawn first, offset down and right by a third of the scale, so the gold
    // on top leaves it showing only at the lower right.
    DrawPixelText(img, x + scale / 3, y + scale / 3, title, scale, kRedDark);  // the letters' depth
    DrawPixelText(img, x, y, title, scale, kGold);
    // Only gold pixels in the top scale/2 rows of the letters turn yellow, as a highlight.
    for (int yy = y; yy < y + 2 * scale && yy < img.height; ++yy)
        for (int xx = 0; xx < img.width; ++xx)
            if (img.At(xx, yy) == kGold && yy < y + scale / 2) img.At(xx, yy) = kYellow;
    draw::Outline(img, kInk);
    draw::Outline(img, kBlack);
}

// A framed panel with confetti and stars.
void PanelScene(Image& img, uint32_t seed) {
    scene::Gradient(img, {kNavy, kPurpleDark}, 0, img.height);
    // Two frames, inset 2 and 4 pixels.
    draw::FrameRect(img, 2, 2, img.width - 4, img.height - 4, kGold);
    draw::FrameRect(img, 4, 4, img.width - 8, img.height - 8, kGoldDark);
    const uint32_t bits[] = {kRed, kYellow, kCyan, kPink, kGreenLight, kWhite};
    for (int i = 0; i < img.width * img.height / 120; ++i) {
        // Confetti stays within an 8-pixel margin, inside both frames. Each bit is 2 wide and 1 or
        // 2 tall, and the colours cycle through six.
        const int x = 8 + static_cast<int>(Hash(seed, i, 91) % (img.width - 16)), y = 8 + static_cast<int>(Hash(seed, i, 92) % (img.height - 16));
        draw::FillRect(img, x, y, 2, 1 + static_cast<int>(i % 2), bits[i % 6]);
    }
}

}  // namespace

bool PaintScene(const BackgroundRec& b, Image& img) {
    // Every path starts from a blank image of the record's size and returns true.
    img = draw::Blank(b.width, b.height);
    // Grid overlays and the tile sheet are decided by the record's fields before any name test.
    if (b.grid > 0) {
        // An overlay: lines only, so what lies under it shows through.
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x)
                if (x % b.grid == 0 || y % b.grid == 0) img.At(x, y) = 0x80ffffffu;
        return true;
    }
    if (b.tileSheet) {
        PaintTileSheet(img);
        return true;
    }
    const std::string& n = b.name;
    const uint32_t seed = Seed(n);
    const int frame = FrameOf(n);
    if (Has(n, "logo")) LogoScene(img);
    else if (Has(n, "anniversary")) PanelScene(img, seed);
    else if (Has(n, "underground") || Has(n, "cave") || Has(n, "underwater") || Has(n, "ice") || Has(n, "pipes") || Has(n, "metal"))
        CaveScene(img, n, seed, frame);
    else if (Has(n, "castle") && !Has(n, "garden")) WallScene(img, n, seed);
    else if (Has(n, "fort") || Has(n, "ghost") || Has(n, "dungeon") || Has(n, "desertbricks") || Has(n, "mellophouse"))
        WallScene(img, n, seed);
    else if (Has(n, "bonus") || Has(n, "minigame")) {
        // Play rooms: a bright pattern of squares.
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x)
                img.At(x, y) = ((x / 32 + y / 32) % 2) ? (Has(n, "bonus") ? kNavy : kPurpleDark) : (Has(n, "bonus") ? kBlueDark : kPurple);
        // A 2x2 dot marks the centre of every square.
        for (int y = 16; y < b.height; y += 32)
            for (int x = 16; x < b.width; x += 32) draw::FillRect(img, x - 1, y - 1, 2, 2, Has(n, "bonus") ? kGold : kPink);
    } else SkyScene(img, n, seed, frame);
    return true;
}

}  // namespace gamedata

// The level's own things: terrain cells and slopes, liquids and plants, platforms and machines, the
// markers the editor places, the HUD's pieces and the effects (smoke, sparkles, splashes, the blast).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "gamedata/LookKit.h"
#include "gamedata/ThingArt.h"

namespace gamedata::thing {

namespace {
namespace p = palette;
using look::Ends;
using look::Has;
using look::kBrownRamp;
using look::kGreyRamp;
using look::Ramp;
using look::Starts;

const Ramp kStoneRamp{p::kStoneDark, p::kStone, p::kGrey};

// 3 x 5 digits for the score pop-ups and the HUD's counters: rows of three bits, top row first.
void Digit(Image& img, int x, int y, char ch, uint32_t c) {
    static const char kChars[] = "0123456789xup";
    static const uint16_t kRows[] = {0b111101101101111, 0b010110010010111, 0b111001111100111, 0b111001111001111,
                                     0b101101111001001, 0b111100111001111, 0b111100111101111, 0b111001010010010,
                                     0b111101111101111, 0b111101111001111, 0b000101010101000, 0b000101101101111,
                                     0b111101111100100};
    const char* at = std::strchr(kChars, ch);
    if (!at || !ch) return;
    const uint16_t g = kRows[at - kChars];
    for (int r = 0; r < 5; ++r)
        for (int k = 0; k < 3; ++k)
            if (g >> (14 - (r * 3 + k)) & 1) draw::Put(img, x + k, y + r, c);
}

void Text(Image& img, int x, int y, const std::string& s, uint32_t c) {
    for (char ch : s) Digit(img, x, y, ch, c), x += 4;
}

// Ground: earth with a grassy top edge where the cell's top is open.
void GroundCell(Image& img, int x0, int y0, int w, int h, bool grass) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool speck = (x * 7 + y * 5) % 11 == 0;
            draw::Put(img, x0 + x, y0 + y, speck ? kBrownRamp.dark : kBrownRamp.mid);
        }
    if (grass) {
        draw::FillRect(img, x0, y0, w, 3, p::kGreen);
        draw::FillRect(img, x0, y0, w, 1, p::kGreenLight);
        for (int x = 1; x < w; x += 3) draw::Put(img, x0 + x, y0 + 3, p::kGreen);
    }
}

// A slope drawn to its mask: earth wherever the shape is solid, grass along a floor's surface, rock
// under a ceiling's.
void Slope(Image& img, const SpriteRec& s) {
    const bool floor = Has(s.shape, "slope_b");
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            if (!draw::InShape(s.shape, x, y, s.width, s.height)) continue;
            const bool surface = floor ? !draw::InShape(s.shape, x, y - 3, s.width, s.height) || y < 3
                                       : !draw::InShape(s.shape, x, y + 3, s.width, s.height) || y >= s.height - 3;
            const bool edge = floor ? !draw::InShape(s.shape, x, y - 1, s.width, s.height) || y == 0
                                    : !draw::InShape(s.shape, x, y + 1, s.width, s.height) || y == s.height - 1;
            img.At(x, y) = edge ? (floor ? p::kGreenLight : p::kStoneDark)
                           : surface ? (floor ? p::kGreen : p::kStone)
                           : (x * 7 + y * 5) % 11 == 0 ? kBrownRamp.dark : kBrownRamp.mid;
        }
}

// A mask seen in the editor: the outline of its shape within its box.
void MaskOutline(Image& img, const SpriteRec& s) {
    const auto [l, t, r, b] = s.box.value_or(std::array<int, 4>{0, 0, s.width - 1, s.height - 1});
    Image inside = draw::Blank(s.width, s.height);
    for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x)
            if (draw::InShape(s.shape, x - l, y - t, r - l + 1, b - t + 1)) inside.At(x, y) = p::kGreyLight;
    for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x) {
            if (!inside.At(x, y)) continue;
            const bool edge = x == l || x == r || y == t || y == b || !inside.At(x - 1, y) || !inside.At(x + 1, y) ||
                              !inside.At(x, y - 1) || !inside.At(x, y + 1);
            if (edge) img.At(x, y) = p::kGreyLight;
        }
}

// An arrow pointing right, turned a quarter `turn` times; a marker the editor shows.
void Arrow(Image& img, int turn, uint32_t c) {
    Image a = draw::Blank(16, 16);
    draw::FillRect(a, 2, 6, 7, 4, c);
    for (int k = 0; k < 6; ++k) draw::FillRect(a, 9 + k, 2 + k, 1, 12 - 2 * k, c);
    draw::Outline(a, p::kInk);
    look::Rotate(a, turn);
    look::Stamp(img, a, 0, 0);
}

// Water's (or lava's) surface: a wave that moves along with the frame, the body under it.
void Surface(Image& img, int f, const Ramp& ramp, bool top) {
    for (int x = 0; x < img.width; ++x) {
        const int crest = top ? 2 + static_cast<int>(std::lround(std::sin((x + f * 4) * 2 * M_PI / 16) * 1.5)) : 0;
        for (int y = crest; y < img.height; ++y) draw::Put(img, x, y, y == crest && top ? ramp.light : ramp.mid);
        if ((x + f * 3) % 8 == 0) draw::Put(img, x, crest + 6, ramp.light);
    }
    for (int y = 9; y < img.height; y += 6)
        for (int x = (y + f * 2) % 7; x < img.width; x += 9) draw::FillRect(img, x, y, 3, 1, ramp.dark);
}

// A platform's plank with bolts, tiled along its width.
void Plank(Image& img, int y, int w, int h, const Ramp& ramp) {
    look::Panel(img, 0, y, w, h, ramp);
    for (int x = 6; x < w - 2; x += 8) draw::Put(img, x, y + h / 2, ramp.dark);
}

// Conveyor: a belt whose treads move one way by frame, with rollers at the ends.
void Conveyor(Image& img, int f, int dir) {
    look::Panel(img, 0, 0, 16, 16, kGreyRamp);
    draw::FillRect(img, 1, 1, 14, 3, p::kStoneDark);
    for (int x = 0; x < 16; x += 4) draw::FillRect(img, ((x + dir * f) % 16 + 16) % 16, 1, 2, 3, p::kGold);
    look::Disc(img, 8, 10, 3, p::kGreyDark);
    draw::Put(img, 8 + (f % 2 ? 1 : -1), 9, p::kGreyLight);
}

// A puff of smoke growing and fading out through the frames.
void Puff(Image& img, int f, int frames, double cx, double cy, double rmax, uint32_t body, uint32_t light) {
    const double t = (f + 1.0) / (frames + 1.0);
    const double r = 2 + (rmax - 2) * t;
    const int holes = static_cast<int>(t * 4);
    for (int k = 0; k < 3; ++k) {
        const double a = k * 2.1 + f * 0.3;
        look::Disc(img, cx + std::cos(a) * r * 0.45, cy + std::sin(a) * r * 0.45, r * 0.6, body);
    }
    look::Disc(img, cx - r * 0.25, cy - r * 0.25, r * 0.3, light);
    for (int k = 0; k < holes; ++k) look::Disc(img, cx + std::cos(k * 1.7) * r * 0.5, cy + std::sin(k * 1.7) * r * 0.5, r * 0.25, 0);
}

// The blast, 64 x 64 around its middle (32, 32), one image of its life each frame:
//   0 the flash: a white-hot disc filling the whole round (radius 31) inside a yellow rim;
//   1 the fireball: a disc of radius 24, orange with a yellow heart;
//   2 a ring of eight puffs (radius 7) on a circle of radius 22, clear in the middle;
//   3 four puffs (radius 5) drifting off, out in the corners 34 px from the middle.
void Blast(Image& img, int f) {
    const double c = 32;
    if (f == 0) {
        look::Disc(img, c, c, 31, p::kYellow);
        look::Disc(img, c, c, 24, p::kCream);
        look::Disc(img, c, c, 16, p::kWhite);
    } else if (f == 1) {
        look::Disc(img, c, c, 24, p::kLava);
        look::Disc(img, c, c, 19, p::kOrange);
        look::Disc(img, c - 3, c - 3, 11, p::kFlame);
        look::Disc(img, c - 4, c - 4, 5, p::kYellow);
    } else if (f == 2) {
        for (int k = 0; k < 8; ++k) {
            const double a = k * M_PI / 4, x = c + std::cos(a) * 22, y = c + std::sin(a) * 22;
            look::Disc(img, x, y, 7, p::kGrey);
            look::Disc(img, x - 1.5, y - 1.5, 4, k % 2 ? p::kFlame : p::kGreyLight);
        }
    } else {
        for (int k = 0; k < 4; ++k) {
            const double x = c + (k % 2 ? 24 : -24), y = c + (k / 2 ? 24 : -24);
            look::Disc(img, x, y, 5, p::kGrey);
            look::Disc(img, x - 1, y - 1, 2.5, p::kGreyLight);
        }
    }
}

// The health circle: a ring split in three, one part lit per point of health.
void HealthCircle(Image& img, int lit, uint32_t on) {
    const double c = 18.5;
    for (int y = 0; y < 37; ++y)
        for (int x = 0; x < 37; ++x) {
            const double dx = x + 0.5 - c, dy = y + 0.5 - c, d = std::sqrt(dx * dx + dy * dy);
            if (d > 18 || d < 11) continue;
            double a = std::atan2(dx, -dy);
            if (a < 0) a += 2 * M_PI;
            const int part = static_cast<int>(a / (2 * M_PI / 3));
            const double gap = std::fmod(a, 2 * M_PI / 3);
            if (gap < 0.12) continue;
            img.At(x, y) = d > 17 || d < 12 ? p::kInk : part < lit ? on : p::kGreyDark;
        }
    look::Disc(img, c, c, 10, 0);
}

}  // namespace

bool PaintLevelThing(const SpriteRec& s, int f, Image& img) {
    const std::string& n = s.name;
    const int w = s.width, h = s.height;
    if (n == "spr_explosion") {
        Blast(img, f);
    } else if (Has(n, "mask")) {
        MaskOutline(img, s);
    } else if (n == "spr_square" || n == "spr_square_c" || n == "spr_incastle") {
        GroundCell(img, 0, 0, w, h, n == "spr_square");
        if (n == "spr_incastle") look::Panel(img, 0, 0, 16, 16, kStoneRamp);
    } else if (n == "spr_square_b" || n == "spr_pplatform") {
        Plank(img, 0, w, 5, kBrownRamp);
    } else if (Has(s.shape, "slope")) {
        Slope(img, s);
    } else if (n == "spr_up" || n == "spr_down" || n == "spr_left" || n == "spr_right") {
        Arrow(img, n == "spr_right" ? 0 : n == "spr_down" ? 1 : n == "spr_left" ? 2 : 3, p::kCyan);
    } else if (n == "spr_endmarker") {
        draw::Line(img, 3, 3, 12, 12, p::kRed), draw::Line(img, 12, 3, 3, 12, p::kRed);
        draw::Line(img, 4, 3, 13, 12, p::kRed), draw::Line(img, 13, 3, 4, 12, p::kRed);
        draw::Outline(img, p::kInk);
    } else if (n == "spr_speedmarker") {
        for (int k = 0; k < 2; ++k)
            for (int d = 0; d < 5; ++d) draw::FillRect(img, 3 + k * 6 + d, 3 + d, 2, 10 - 2 * d, p::kYellow);
        draw::Outline(img, p::kInk);
    } else if (Starts(n, "spr_healthcircle")) {
        if (n == "spr_healthcircle_lock") {
            HealthCircle(img, 3, p::kGrey);
            look::Panel(img, 13, 15, 11, 9, kGreyRamp);
            draw::FrameRect(img, 15, 11, 7, 5, p::kGreyLight);
        } else {
            HealthCircle(img, n == "spr_healthcircle" ? f : f * 3, n == "spr_healthcircle" ? p::kRed : p::kFlame);
        }
    } else if (n == "spr_vorlohud") {
        look::Disc(img, 4, 4, 3.5, p::kSkin);
        draw::FillRect(img, 0, 0, 8, 3, p::kRed);
        draw::Put(img, 5, 4, p::kBlack);
        Text(img, 10, 2, "x", p::kWhite);
    } else if (n == "spr_coinhud") {
        look::Disc(img, 3, 4, 3.5, p::kGold);
        draw::FillRect(img, 3, 2, 1, 4, p::kYellow);
        Text(img, 8, 2, "x", p::kWhite);
    } else if (n == "spr_pmeter") {
        // Six arrows and the P, lit from the left as the meter fills.
        for (int k = 0; k < 6; ++k) {
            const uint32_t c = k < f ? p::kYellow : p::kGreyDark;
            for (int d = 0; d < 4; ++d) draw::FillRect(img, 2 + k * 8 + d, 1 + d / 2, 1, 6 - d / 2 * 2, c);
        }
        look::Panel(img, 50, 0, 13, 8, f >= 7 ? Ramp{p::kRedDark, p::kRed, p::kPink} : kGreyRamp);
        Text(img, 55, 1, "p", p::kWhite);
    } else if (Ends(n, "pts") && (Starts(n, "spr_1") || Starts(n, "spr_2") || Starts(n, "spr_3") || Starts(n, "spr_4") || Starts(n, "spr_8"))) {
        const std::string value = n.substr(4, n.size() - 7);
        const std::string shown = Has(value, "up") ? value.substr(0, 1) + "up" : value;
        const int width = static_cast<int>(shown.size()) * 4 - 1;
        Text(img, (w - width) / 2, 1, shown, Has(value, "up") ? p::kGreenLight : p::kWhite);
        draw::Outline(img, p::kInk);
    } else if (n == "spr_smoke" || n == "spr_statuesmoke" || n == "spr_skidsmoke") {
        const double r = w / 2.0 - 0.5;
        Puff(img, f, s.frames, w / 2.0, h / 2.0, r, n == "spr_statuesmoke" ? p::kGreyLight : p::kWhite, p::kWhite);
        if (n != "spr_statuesmoke") draw::Outline(img, p::kGreyLight);
    } else if (n == "spr_spinthump") {
        look::Star(img, 9, 9, f ? 8.5 : 6, f * 0.6, p::kWhite);
        look::Star(img, 9, 9, f ? 4 : 3, f * 0.6, p::kYellow);
    } else if (n == "spr_spinstar") {
        look::Star(img, 8, 8, 6, 0, p::kYellow);
        draw::Outline(img, p::kInk);
    } else if (n == "spr_bubble") {
        draw::FrameRect(img, 0, 0, 4, 4, p::kSkyLight);
        draw::Put(img, 1, 1, p::kWhite);
        img.At(0, 0) = img.At(3, 0) = img.At(0, 3) = img.At(3, 3) = 0;
    } else if (n == "spr_sparkles") {
        // Glints rising and winking out along the trail.
        for (int k = 0; k < 4; ++k) {
            const int y = h - 4 - ((k * 9 + f * 4) % (h - 4)), x = 8 + ((k % 2) ? 3 : -3);
            const int size = (k + f) % 3;
            draw::Put(img, x, y, p::kWhite);
            for (int d = 1; d <= size; ++d) {
                draw::Put(img, x + d, y, p::kYellow), draw::Put(img, x - d, y, p::kYellow);
                draw::Put(img, x, y + d, p::kYellow), draw::Put(img, x, y - d, p::kYellow);
            }
        }
    } else if (n == "spr_splash") {
        // Drops thrown up and out, then falling back.
        const double t = f / 6.0;
        for (int k = -2; k <= 2; ++k) {
            const double x = 8 + k * (1 + t * 5), y = 15 - (1 - (2 * t - 1) * (2 * t - 1)) * (10 - std::abs(k) * 2);
            look::Disc(img, x, y, f < 5 ? 1.6 : 1.0, k % 2 ? p::kSkyLight : p::kWhite);
        }
        draw::FillRect(img, 2, 14, 12, 2, p::kSkyLight);
    } else if (n == "spr_flag") {
        // A flag waving: the cloth's bottom edge rises and falls along it by frame.
        for (int x = 0; x < 14; ++x) {
            const int wave = static_cast<int>(std::lround(std::sin((x + f * 3.5) * 2 * M_PI / 14)));
            draw::FillRect(img, x + 1, 2 + wave, 1, 10, x < 7 ? p::kGreen : p::kGreenLight);
        }
        look::Disc(img, 8, 7, 2, p::kWhite);
        draw::Outline(img, p::kInk);
    } else if (n == "spr_rain") {
        draw::Line(img, 4, 0, 1, 4, p::kSkyLight);
    } else if (n == "spr_snow") {
        look::Disc(img, 4, 4, f ? 2.5 : 2, p::kWhite);
    } else if (n == "spr_flagpole") {
        draw::FillRect(img, 7, 8, 2, h - 8, p::kGreen);
        draw::FillRect(img, 7, 8, 1, h - 8, p::kGreenLight);
        look::Ball(img, 8, 4, 4, {p::kGoldDark, p::kGold, p::kYellow});
        look::Panel(img, 0, h - 16, 16, 16, kStoneRamp);
    } else if (n == "spr_checkpoint") {
        draw::FillRect(img, 2, 4, 2, h - 4, p::kGreyLight);
        for (int x = 4; x < 15; ++x) draw::FillRect(img, x, 5 + (x - 4) / 3, 1, 10 - (x - 4) / 3 * 2, p::kOrange);
        look::Disc(img, 3, 3, 2.5, p::kGold);
        draw::FillRect(img, 0, h - 3, 8, 3, p::kGreyDark);
        draw::Outline(img, p::kInk);
    } else if (n == "spr_veggie") {
        look::Disc(img, 8, 10, 5, p::kWhite);
        draw::FillRect(img, 6, 1, 1, 5, p::kGreen), draw::FillRect(img, 9, 1, 1, 5, p::kGreenLight);
        look::Eye(img, 8, 9);
        draw::Outline(img, p::kInk);
    } else if (Starts(n, "spr_watertop") || n == "spr_wfalltop") {
        Surface(img, f, {p::kBlueDark, p::kWater, p::kSkyLight}, true);
    } else if (n == "spr_wfall") {
        for (int x = 0; x < 16; ++x)
            for (int y = 0; y < 16; ++y) img.At(x, y) = (x * 3 + y + f * 4) % 9 < 2 ? p::kSkyLight : (x % 5 ? p::kWater : p::kBlue);
    } else if (Starts(n, "spr_lava")) {
        if (w == 16 && h == 16) {
            Surface(img, f, {p::kLavaDark, p::kLava, p::kFlame}, true);
        } else {
            // Lava on a slope: its surface follows the slope down from the high side.
            const bool rising = Ends(n, "_r") || Ends(n, "_sr");
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int surface = rising ? (h - 1 - y) * w / h : y * w / h;
                    if (rising ? x >= surface - 1 : x <= surface + 1)
                        img.At(x, y) = std::abs(x - surface) < 2 ? p::kFlame : (x + y + f * 3) % 9 ? p::kLava : p::kLavaDark;
                }
        }
    } else if (Starts(n, "spr_quicksand") || n == "spr_digsand") {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) img.At(x, y) = (x * 5 + (y + f) * 3) % 7 == 0 ? p::kGoldDark : p::kTan;
        if (n == "spr_digsand") draw::FrameRect(img, 0, 0, 16, 16, p::kBrown);
        if (n == "spr_quicksand") draw::FillRect(img, 0, 0, 16, 1, p::kCream);
    } else if (n == "spr_vine" || n == "spr_beanstalk") {
        // A straight stalk up the middle, so pieces stacked join; its leaves swing side to side.
        draw::FillRect(img, 7, 0, 2, 16, p::kGreen);
        look::Disc(img, f % 2 ? 4 : 12, 6, 2.5, p::kGreenLight);
        if (n == "spr_beanstalk" && f == 0) look::Disc(img, 8, 2, 3, p::kGreenLight);
        draw::Outline(img, p::kGreenDark);
    } else if (Starts(n, "spr_gnarvel") || n == "spr_icegnarvel") {
        // A biting plant: a round head whose jaws open and close over its stalk.
        const int open = n == "spr_icegnarvel" ? 1 : (f % 2) * 2 + 1;
        draw::FillRect(img, 7, 10, 2, 6, p::kGreenDark);
        look::Disc(img, 8, 7, 6, p::kRed);
        draw::FillRect(img, 2, 7 - open / 2, 12, open, p::kWhite);
        look::Disc(img, 5, 4, 1.2, p::kWhite), look::Disc(img, 11, 4, 1.2, p::kWhite);
        draw::Outline(img, p::kInk);
        if (n == "spr_icegnarvel") {
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    if (!(img.At(x, y) >> 24)) img.At(x, y) = p::kSkyLight;
            draw::FrameRect(img, 0, 0, 16, 16, p::kWater);
        }
    } else if (n == "spr_zappik") {
        look::Ball(img, 8, 8, 5, {p::kPurpleDark, p::kPurple, p::kViolet});
        const double a = f * M_PI / 3;
        for (int k = 0; k < 3; ++k)
            draw::Line(img, 8, 8, 8 + static_cast<int>(std::cos(a + k * 2.1) * 7.5), 8 + static_cast<int>(std::sin(a + k * 2.1) * 7.5), p::kYellow);
    } else if (n == "spr_grass" || n == "spr_grassbomb") {
        // Blades swaying by frame (a bomb's fuse peeks out of the grass one).
        const int sway = static_cast<int>(std::lround(std::sin(f * 2 * M_PI / std::max(1, s.frames)) * 1.5));
        for (int k = 0; k < 5; ++k) {
            const int x = 1 + k * 3;
            draw::Line(img, x, h - 1, x + sway, h - 6 + (k % 2), k % 2 ? p::kGreen : p::kGreenLight);
        }
        if (n == "spr_grassbomb") look::Disc(img, 8, 12, 3.5, p::kBlack), draw::Put(img, 9, 6 - f % 2, p::kFlame);
    } else if (n == "spr_platform" || n == "spr_platformtimed" || n == "spr_skullraft") {
        Plank(img, 0, w, n == "spr_skullraft" ? 16 : h, n == "spr_skullraft" ? Ramp{p::kGreyLight, p::kWhite, p::kWhite} : kBrownRamp);
        if (n == "spr_platformtimed") Text(img, w / 2 - 1, 5, "3", p::kWhite);
        if (n == "spr_skullraft") {
            draw::FillRect(img, 4, 5, 3, 3, p::kInk), draw::FillRect(img, 9, 5, 3, 3, p::kInk);
            draw::FillRect(img, 5, 11, 6, 1 + f, p::kInk);
        }
    } else if (n == "spr_donut" || n == "spr_donut_red") {
        look::Panel(img, 0, 0, 16, 16, n == "spr_donut" ? Ramp{p::kGoldDark, p::kTan, p::kCream} : Ramp{p::kRedDark, p::kRed, p::kPink});
        look::Disc(img, 8, 8, 3, p::kBrownDark);
    } else if (Starts(n, "spr_conveyor")) {
        Conveyor(img, f, Has(n, "left") ? -1 : 1);
    } else if (n == "spr_arrowplatform") {
        // A platform with the arrow of the way it goes; frame 4 is the still one.
        look::Panel(img, 0, 0, 32, 16, {p::kOlive, p::kGreen, p::kGreenLight});
        if (f < 4) {
            Image a = draw::Blank(16, 16);
            Arrow(a, f, p::kWhite);
            look::Stamp(img, a, 8, 0);
        } else {
            draw::FillRect(img, 12, 6, 8, 4, p::kWhite);
        }
    } else if (n == "spr_flezzer") {
        // A flame spurting out of its nozzle, high and low by frame.
        look::Panel(img, 3, 10, 10, 6, kGreyRamp);
        const double r = f ? 3 : 5;
        look::Disc(img, 8, 10 - r, r, p::kLava);
        look::Disc(img, 8, 10 - r * 0.7, r * 0.5, p::kYellow);
    } else if (n == "spr_bouncer") {
        // A drum whose skin stretches down and springs back through its frames.
        const int dip = static_cast<int>(std::lround(std::sin(f * M_PI / 4) * 4));
        look::Panel(img, 2, 14, 36, 18, {p::kRedDark, p::kRed, p::kPink});
        draw::FillRect(img, 0, 12 + dip, 40, 3, p::kWhite);
        draw::FrameRect(img, 0, 11 + dip, 40, 5, p::kInk);
    } else if (n == "spr_movingpipe") {
        look::Panel(img, 0, 0, 32, 16, {p::kGreenDark, p::kGreen, p::kGreenLight});
        draw::FillRect(img, 6, 4, 20, 8, f ? p::kGreenDark : p::kBlack);
    } else if (n == "spr_movingsaw") {
        // The block is the lower 16 rows (the cell); the blade stands on it on a short post, its
        // teeth reaching up to row 4 and the four rows above them clear.
        look::Panel(img, 0, 32, 16, 16, kGreyRamp);
        look::Rivets(img, 0, 32, 16, 16, p::kGreyDark);
        draw::FillRect(img, 7, 18, 2, 14, p::kGreyDark);
        for (int k = 0; k < 8; ++k) {
            const double a = k * M_PI / 4 - M_PI / 2;
            draw::Line(img, 8, 12, 8 + static_cast<int>(std::lround(std::cos(a) * 8)), 12 + static_cast<int>(std::lround(std::sin(a) * 8)),
                       p::kGreyLight);
        }
        look::Disc(img, 8, 12, 6, p::kGrey);
        look::Disc(img, 8, 12, 1.5, p::kInk);
    } else if (n == "spr_blocktrain") {
        for (int x = 0; x < w; x += 16) look::Panel(img, x, 0, 16, 16, kBrownRamp), look::Rivets(img, x, 0, 16, 16, p::kBrownDark);
    } else if (n == "spr_shard" || n == "spr_shard_th") {
        Image shard = draw::Blank(8, 8);
        draw::FillRect(shard, 1, 1, 5, 5, p::kBrick);
        draw::FillRect(shard, 1, 3, 5, 1, p::kMortar);
        draw::Outline(shard, p::kInk);
        look::Rotate(shard, f);
        look::Stamp(img, shard, 0, 0);
    } else if (n == "spr_vexo2shell") {
        look::Ball(img, 8, 9, 6.5, {p::kGreenDark, p::kGreen, p::kGreenLight});
        draw::FillRect(img, 2, 12, 12, 2, p::kCream);
        draw::Put(img, 4 + f * 2, 6, p::kWhite);  // the shine spinning round
    } else if (n == "spr_powsquish") {
        // The POW block squashed flat in steps.
        const int tall = 16 - f * 3;
        look::Panel(img, 14 - f, 4 + 16 - tall, 16 + f * 2, tall, {p::kBlueDark, p::kBlue, p::kSky});
        draw::FillRect(img, 17, 4 + 16 - tall / 2 - 1, 10, 2, p::kWhite);
    } else if (n == "spr_movingrope") {
        if (f == 0) {
            look::Panel(img, 0, 0, 16, 16, kBrownRamp);
            draw::FillRect(img, 7, 0, 2, 5, p::kTan);
        } else {
            for (int y = 0; y < (f == 2 ? 10 : 16); ++y) draw::FillRect(img, 7, y, 2, 1, y % 3 ? p::kTan : p::kBrown);
            if (f == 2) look::Disc(img, 8, 11, 2.5, p::kBrown);
        }
    } else if (n == "spr_platformspin") {
        // A bar turning around its pivot, one sixth of a half-turn per frame.
        const double a = f * M_PI / 6, px = s.originX + 24, py = s.originY;
        const double dx = std::cos(a) * 24, dy = std::sin(a) * 24;
        // Three lines side by side across the bar, so it keeps its thickness at every turn.
        for (int t = -1; t <= 1; ++t) {
            const int ox = static_cast<int>(std::lround(-std::sin(a) * t)), oy = static_cast<int>(std::lround(std::cos(a) * t));
            draw::Line(img, static_cast<int>(std::lround(px - dx)) + ox, static_cast<int>(std::lround(py - dy)) + oy,
                       static_cast<int>(std::lround(px + dx)) + ox, static_cast<int>(std::lround(py + dy)) + oy, t ? p::kBrown : p::kTan);
        }
        look::Ball(img, px, py, 3, kGreyRamp);
        draw::Outline(img, p::kInk);
    } else if (Starts(n, "spr_flippers")) {
        // Two gate flaps turning open through the frames on their hinges.
        Image gate = draw::Blank(64, 32);
        const int reach = 16 - f * 4;
        look::Panel(gate, 0, 14, 16 + reach, 5, kGreyRamp);
        look::Panel(gate, 48 - reach, 14, 16 + reach, 5, kGreyRamp);
        look::Ball(gate, 3, 16.5, 3, {p::kRedDark, p::kRed, p::kPink});
        look::Ball(gate, 61, 16.5, 3, {p::kRedDark, p::kRed, p::kPink});
        if (w == 64) {
            look::Stamp(img, gate, 0, Has(n, "bottom") ? 0 : 0);
        } else {
            Image turned = draw::Blank(64, 64);
            look::Stamp(turned, gate, 0, 16);
            look::Rotate(turned, 1);
            look::Stamp(img, turned, Has(n, "right") ? -16 : -16, 0);
        }
    } else if (Starts(n, "spr_walltriangle")) {
        // A wedge on a wall: solid on the side the name says, shaded to read as a kicker.
        const bool right = Has(n, "_r") || Has(n, "_ir"), inverted = Has(n, "_i");
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const int xx = right ? 15 - x : x, yy = inverted ? 15 - y : y;
                if (xx <= yy) img.At(x, y) = xx == yy ? p::kGreyLight : kStoneRamp.mid;
            }
    } else if (n == "spr_fallingspike") {
        // A spike hanging from its holder, shaking before it drops.
        const int shake = f % 2 ? 1 : 0;
        draw::FillRect(img, 1 + shake, 0, 16, 4, p::kGreyDark);
        for (int y = 0; y < 12; ++y) draw::FillRect(img, 3 + shake + y / 2, 4 + y, 12 - y, 1, y % 3 ? p::kGreyLight : p::kGrey);
        draw::Outline(img, p::kInk);
    } else if (n == "spr_mellophouse") {
        // A little house: walls, a pitched roof, a door and a window that lights by frame.
        const int ox = s.originX, base = s.originY + 32;
        look::Panel(img, ox - 32, base - 48, 64, 48, {p::kBrown, p::kTan, p::kCream});
        for (int y = 0; y < 32; ++y) draw::FillRect(img, ox - 36 + y + 4, base - 48 - y + 4 - 4, (36 - y) * 2 - 4, 1, y % 4 ? p::kRed : p::kRedDark);
        draw::FillRect(img, ox - 6, base - 22, 12, 22, p::kBrownDark);
        look::Panel(img, ox + 12, base - 38, 12, 12, kBrownRamp);
        draw::FillRect(img, ox + 14, base - 36, 8, 8, f == 0 ? p::kNavy : f == 1 ? p::kGold : p::kYellow);
        draw::Outline(img, p::kInk);
    } else if (n == "spr_shard_g" || n == "spr_shard_y" || n == "spr_shard_rock") {
        // A chip of the broken block in its own colour.
        const look::Ramp ramp = n == "spr_shard_g"   ? look::Ramp{p::kGreyDark, p::kGrey, p::kGreyLight}
                                : n == "spr_shard_y" ? look::Ramp{p::kGoldDark, p::kGold, p::kYellow}
                                                     : look::Ramp{p::kStoneDark, p::kStone, p::kGrey};
        look::Panel(img, 0, 0, 7, 7, ramp);
        draw::Put(img, 2, 2, ramp.light);
        draw::Outline(img, p::kInk);
    } else if (n == "spr_poutline") {
        // Where the switch platform will be: its plank drawn as a dotted outline only.
        for (int x = 0; x < 16; ++x)
            if (x % 2 == 0) draw::Put(img, x, 0, p::kWhite), draw::Put(img, 15 - x, 4, p::kWhite);
        for (int y = 0; y < 5; y += 2) draw::Put(img, 0, y, p::kWhite), draw::Put(img, 15, y, p::kWhite);
    } else if (n == "spr_flag_vorlo" || n == "spr_flag_grothmar") {
        // The checkpoint's cloth: the enemy's dark banner until the player passes, then the player's own.
        const bool mine = n == "spr_flag_vorlo";
        for (int x = 0; x < 13; ++x) {
            const int wave = x / 4 % 2;
            draw::FillRect(img, x + 1, 1 + wave, 1, 9, mine ? (x < 6 ? p::kRed : p::kRedDark) : (x < 6 ? p::kPurple : p::kPurpleDark));
        }
        if (mine) look::Disc(img, 7, 6, 2.5, p::kWhite), look::Disc(img, 7, 6, 1, p::kRed);
        else draw::FillRect(img, 5, 4, 5, 3, p::kGreyLight), draw::Put(img, 6, 5, p::kInk), draw::Put(img, 8, 5, p::kInk);
        draw::Outline(img, p::kInk);
    } else if (n == "spr_inshell") {
        // The player tucked inside a shell, drawn where the player's looks put their feet (bottom
        // row, centred on the origin): the shell, a pair of eyes peeking out of its mouth and the
        // shine going round as it spins.
        look::Ball(img, 16, 24.5, 7.5, {p::kBlueDark, p::kBlue, p::kSky});
        draw::FillRect(img, 10, 28, 13, 2, p::kCream);
        draw::FillRect(img, 17, 22, 4, 3, p::kBlack);
        draw::Put(img, 18, 23, p::kWhite), draw::Put(img, 20, 23, p::kWhite);
        draw::FillRect(img, 11 + f % 4 * 3, 19, 2, 1, p::kWhite);
    } else if (n == "spr_veggiebig") {
        // A big root with a face, its leaves standing up.
        look::Disc(img, 8, 10, 5.5, p::kWhite);
        draw::FillRect(img, 4, 10, 9, 1, p::kCream);
        for (int k = 0; k < 3; ++k) draw::FillRect(img, 5 + k * 3, 1 + k % 2, 2, 5, k % 2 ? p::kGreenLight : p::kGreen);
        look::Eye(img, 6, 8), look::Eye(img, 10, 8);
        draw::Outline(img, p::kInk);
    } else {
        return false;
    }
    return true;
}

}  // namespace gamedata::thing

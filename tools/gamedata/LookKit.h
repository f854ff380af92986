#pragma once
// Small drawing helpers for the things of the game (figures, blocks, items, effects): shaded
// panels, discs, eyes, a three-shade ramp, and name tests for picking a family by a sprite's name.
#include <cmath>
#include <cstdint>
#include <string>

#include "gamedata/Draw.h"
#include "gamedata/Palette.h"

namespace gamedata::look {

// A colour with its shadow and its light: bodies are drawn light on top, dark below.
struct Ramp {
    uint32_t dark, mid, light;
};

// The ramps several painters share: brown (earth, wood, a used block) and grey (metal, a grey block).
inline constexpr Ramp kBrownRamp{palette::kBrownDark, palette::kBrown, palette::kTan};
inline constexpr Ramp kGreyRamp{palette::kGreyDark, palette::kGrey, palette::kGreyLight};

inline bool Starts(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }
inline bool Has(const std::string& s, const char* word) { return s.find(word) != std::string::npos; }
inline bool Ends(const std::string& s, const char* suffix) {
    const std::string t(suffix);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// A filled disc of radius r around (cx, cy) (pixel centres at most r away).
inline void Disc(Image& img, double cx, double cy, double r, uint32_t c) {
    for (int y = static_cast<int>(std::floor(cy - r)); y <= static_cast<int>(std::ceil(cy + r)); ++y)
        for (int x = static_cast<int>(std::floor(cx - r)); x <= static_cast<int>(std::ceil(cx + r)); ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            if (dx * dx + dy * dy <= r * r) draw::Put(img, x, y, c);
        }
}

// A disc shaded by its ramp: light up-left, dark down-right, an ink rim.
inline void Ball(Image& img, double cx, double cy, double r, const Ramp& ramp) {
    Disc(img, cx, cy, r, palette::kInk);
    Disc(img, cx, cy, r - 1, ramp.dark);
    Disc(img, cx - 0.7, cy - 0.7, r - 1.6, ramp.mid);
    Disc(img, cx - r * 0.4, cy - r * 0.4, std::max(0.8, r * 0.25), ramp.light);
}

// A panel with an ink border, light top and left edges and dark bottom and right edges.
inline void Panel(Image& img, int x, int y, int w, int h, const Ramp& ramp) {
    draw::FillRect(img, x, y, w, h, ramp.mid);
    draw::FillRect(img, x + 1, y + 1, w - 2, 1, ramp.light);
    draw::FillRect(img, x + 1, y + 1, 1, h - 2, ramp.light);
    draw::FillRect(img, x + 1, y + h - 2, w - 2, 1, ramp.dark);
    draw::FillRect(img, x + w - 2, y + 1, 1, h - 2, ramp.dark);
    draw::FrameRect(img, x, y, w, h, palette::kInk);
}

// Rivets in the four corners of a panel.
inline void Rivets(Image& img, int x, int y, int w, int h, uint32_t c) {
    draw::Put(img, x + 2, y + 2, c), draw::Put(img, x + w - 3, y + 2, c);
    draw::Put(img, x + 2, y + h - 3, c), draw::Put(img, x + w - 3, y + h - 3, c);
}

// An eye looking right: white with a dark pupil on its right side; `tall` rows high.
inline void Eye(Image& img, int x, int y, int tall = 2) {
    draw::FillRect(img, x, y, 2, tall, palette::kWhite);
    draw::FillRect(img, x + 1, y + (tall > 2 ? 1 : 0), 1, tall > 2 ? tall - 1 : tall, palette::kBlack);
}

// Copies `src` onto `dst` at (dx, dy), skipping clear pixels.
inline void Stamp(Image& dst, const Image& src, int dx, int dy) {
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x)
            if (src.At(x, y) >> 24) draw::Put(dst, x + dx, y + dy, src.At(x, y));
}

// Turns the image a quarter clockwise `quarters` times (square images only keep their size).
inline void Rotate(Image& img, int quarters) {
    for (int q = 0; q < (quarters % 4 + 4) % 4; ++q) {
        const Image src = img;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const int sx = y, sy = img.height - 1 - x;
                img.At(x, y) = sx < src.width && sy >= 0 && sy < src.height ? src.At(sx, sy) : 0;
            }
    }
}

// Flips the image top to bottom.
inline void MirrorY(Image& img) {
    for (int y = 0; y < img.height / 2; ++y)
        for (int x = 0; x < img.width; ++x) std::swap(img.At(x, y), img.At(x, img.height - 1 - y));
}

// A five-pointed star around (cx, cy), outer radius r, filled.
inline void Star(Image& img, double cx, double cy, double r, double turn, uint32_t c) {
    const double inner = r * 0.45;
    for (int y = static_cast<int>(cy - r) - 1; y <= static_cast<int>(cy + r) + 1; ++y)
        for (int x = static_cast<int>(cx - r) - 1; x <= static_cast<int>(cx + r) + 1; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy, d = std::sqrt(dx * dx + dy * dy);
            if (d > r) continue;
            const double a = std::atan2(dx, -dy) - turn, sector = 2 * M_PI / 5;
            double t = std::fmod(a, sector);
            if (t < 0) t += sector;
            const double k = std::fabs(t / sector * 2 - 1);  // 1 at a point, 0 between two
            if (d <= inner + (r - inner) * k) draw::Put(img, x, y, c);
        }
}

}  // namespace gamedata::look

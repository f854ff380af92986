#pragma once
// Drawing for the scenes: every horizontal position wraps round the picture's width, so a scene put
// side by side with itself (the backgrounds scroll and repeat) shows no seam; vertical gradients in
// the palette's colours with an ordered dither between neighbouring bands.
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "gamedata/Art.h"
#include "gamedata/Draw.h"

namespace gamedata::scene {

inline uint32_t Mix(uint32_t h) {
    h ^= h >> 16, h *= 0x7feb352dU, h ^= h >> 15, h *= 0x846ca68bU, h ^= h >> 16;
    return h;
}
inline uint32_t Hash(uint32_t a, uint32_t b, uint32_t c = 0) { return Mix(a * 0x9E3779B1U ^ Mix(b + 0x632BE5ABU) ^ Mix(c * 0x85EBCA77U + 1)); }

// A pixel at (x, y), x taken round the width.
inline void WrapPut(Image& img, int x, int y, uint32_t c) {
    if (y < 0 || y >= img.height) return;
    x %= img.width;
    if (x < 0) x += img.width;
    img.At(x, y) = c;
}
inline uint32_t WrapAt(const Image& img, int x, int y) {
    x %= img.width;
    if (x < 0) x += img.width;
    return img.At(x, y);
}

// A rectangle and an ellipse (inscribed in its rectangle, filled) taken round the width: drawn where
// they start and once more a width to the left, the clipping keeping what falls outside.
inline int WrapStart(const Image& img, int x) {
    x %= img.width;
    return x < 0 ? x + img.width : x;
}
inline void WrapRect(Image& img, int x0, int y0, int w, int h, uint32_t c) {
    for (int x = WrapStart(img, x0); x > -img.width; x -= img.width) draw::FillRect(img, x, y0, w, h, c);
}
inline void WrapEllipse(Image& img, int x0, int y0, int w, int h, uint32_t c) {
    for (int x = WrapStart(img, x0); x > -img.width; x -= img.width) draw::FillEllipse(img, x, y0, w, h, c);
}

// Whether the 4x4 ordered dither shows the upper colour at (x, y) for a blend `t` (0..1) towards it.
inline bool Dither(int x, int y, double t) {
    static const int bayer[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
    return t * 16 > bayer[(y & 3) * 4 + (x & 3)] + 0.5;
}

// Rows y0..y1-1 fade through the colours top to bottom, each band dithered into the next.
inline void Gradient(Image& img, std::initializer_list<uint32_t> stops, int y0, int y1) {
    const std::vector<uint32_t> c(stops);
    const int bands = static_cast<int>(c.size()) - 1;
    for (int y = y0; y < y1; ++y) {
        const double at = bands <= 0 ? 0 : static_cast<double>(y - y0) / std::max(1, y1 - y0 - 1) * bands;
        const int k = std::min(bands - 1, static_cast<int>(at));
        const double t = at - k;
        for (int x = 0; x < img.width; ++x) {
            const uint32_t col = bands <= 0 ? c[0] : Dither(x, y, t) ? c[k + 1] : c[k];
            if (y >= 0 && y < img.height) img.At(x, y) = col;
        }
    }
}

// A height line that repeats exactly over the width: a few sine waves whose periods divide it.
struct Ridge {
    double base;
    struct Wave {
        int cycles;
        double amplitude, phase;
    };
    std::vector<Wave> waves;
    int At(int x, int width) const {
        double h = base;
        for (const Wave& w : waves) h += w.amplitude * std::sin(2 * M_PI * (w.cycles * x / static_cast<double>(width)) + w.phase);
        return static_cast<int>(std::lround(h));
    }
};

// Fills below the ridge with `body`, its top `edge` rows in `top`.
inline void FillBelow(Image& img, const Ridge& r, uint32_t body, uint32_t top = 0, int edge = 0) {
    for (int x = 0; x < img.width; ++x) {
        const int h = r.At(x, img.width);
        for (int y = std::max(0, h); y < img.height; ++y) img.At(x, y) = (top && y < h + edge) ? top : body;
    }
}

// A cloud: a few overlapping puffs with a shaded underside.
inline void Cloud(Image& img, int x, int y, int size, uint32_t light, uint32_t shade) {
    const int w = size * 2, h = size;
    WrapEllipse(img, x, y + h / 3 + 1, w, h * 2 / 3 + 1, shade);
    WrapEllipse(img, x, y + h / 3, w, h * 2 / 3, light);
    WrapEllipse(img, x + w / 5, y, w / 2, h * 3 / 4, light);
    WrapEllipse(img, x + w / 2 - 2, y + h / 8, w / 3 + 2, h * 2 / 3, light);
}

// Bricks in courses of `bh` rows, `bw` columns wide, each course shifted by half a brick; `bw` must
// divide the width for the wall to repeat.
inline void Bricks(Image& img, int y0, int y1, int bw, int bh, uint32_t face, uint32_t mortar, uint32_t light) {
    for (int y = y0; y < y1 && y < img.height; ++y) {
        const int course = (y - y0) / bh, row = (y - y0) % bh;
        for (int x = 0; x < img.width; ++x) {
            const int col = (x + (course % 2) * (bw / 2)) % bw;
            img.At(x, y) = (row == bh - 1 || col == bw - 1) ? mortar : (row == 0 || col == 0) ? light : face;
        }
    }
}

}  // namespace gamedata::scene

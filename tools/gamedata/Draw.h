#pragma once
// Drawing primitives for the builder's pictures: every write is clipped to the image, so a painter can
// draw a shape partly outside its frame without checking.
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "gamedata/Art.h"

namespace gamedata::draw {

inline Image Blank(int w, int h) {
    Image img;
    img.width = w;
    img.height = h;
    img.pixels.assign(static_cast<size_t>(w) * h, 0);
    return img;
}

inline void Put(Image& img, int x, int y, uint32_t c) {
    if (x >= 0 && y >= 0 && x < img.width && y < img.height) img.At(x, y) = c;
}

inline void FillRect(Image& img, int x0, int y0, int w, int h, uint32_t c) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) Put(img, x, y, c);
}

// The one-pixel border of a rectangle.
inline void FrameRect(Image& img, int x0, int y0, int w, int h, uint32_t c) {
    for (int x = x0; x < x0 + w; ++x) Put(img, x, y0, c), Put(img, x, y0 + h - 1, c);
    for (int y = y0; y < y0 + h; ++y) Put(img, x0, y, c), Put(img, x0 + w - 1, y, c);
}

// The ellipse inscribed in the rectangle, filled (pixel centres inside it).
inline void FillEllipse(Image& img, int x0, int y0, int w, int h, uint32_t c) {
    const double rx = w / 2.0, ry = h / 2.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = (x + 0.5 - rx) / rx, dy = (y + 0.5 - ry) / ry;
            if (dx * dx + dy * dy <= 1.0) Put(img, x0 + x, y0 + y, c);
        }
}

inline void Line(Image& img, int x0, int y0, int x1, int y1, uint32_t c) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        Put(img, x0, y0, c);
        if (x0 == x1 && y0 == y1) break;
        const int e2 = 2 * err;
        if (e2 >= dy) err += dy, x0 += sx;
        if (e2 <= dx) err += dx, y0 += sy;
    }
}

// Draws `c` on every clear pixel that touches a painted one (four neighbours): the dark outline that
// makes a small figure read against any background.
inline void Outline(Image& img, uint32_t c) {
    const Image src = img;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            if (src.At(x, y) >> 24) continue;
            const bool touches = (x > 0 && src.At(x - 1, y) >> 24) || (x + 1 < img.width && src.At(x + 1, y) >> 24) ||
                                 (y > 0 && src.At(x, y - 1) >> 24) || (y + 1 < img.height && src.At(x, y + 1) >> 24);
            if (touches) img.At(x, y) = c;
        }
}

// Whether pixel (x, y) of a box of w x h lies inside the catalogue shape: the masks are made from
// this, so a painter that draws a slope or a round body with it matches the mask exactly.
inline bool InShape(const std::string& shape, int x, int y, int w, int h) {
    const double fx = (x + 0.5) / w, fy = (y + 0.5) / h;
    if (shape == "ellipse") return (fx - 0.5) * (fx - 0.5) + (fy - 0.5) * (fy - 0.5) <= 0.25;
    if (shape == "diamond") return std::fabs(fx - 0.5) + std::fabs(fy - 0.5) <= 0.5;
    if (shape == "slope_br") return fy >= 1 - fx;  // floor rising to the right
    if (shape == "slope_bl") return fy >= fx;      // floor rising to the left
    if (shape == "slope_tr") return fy <= fx;      // ceiling, solid top right
    if (shape == "slope_tl") return fy <= 1 - fx;  // ceiling, solid top left
    return true;
}

// Mirrors the image left to right (a figure drawn facing right, turned).
inline void MirrorX(Image& img) {
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width / 2; ++x) std::swap(img.At(x, y), img.At(img.width - 1 - x, y));
}

}  // namespace gamedata::draw

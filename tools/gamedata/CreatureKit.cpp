/*
 * Shared drawing pieces for the creature painters: shaded ellipses and rounded boxes, eyes, feet,
 * wings, teeth, spikes, flames, balls and a point rotation. Each piece writes straight into the
 * given Image through Put and FillRect and keeps no state between calls, so later pieces overwrite
 * earlier pixels. Painters therefore draw back to front and call Finish after their pieces to add
 * the ink outline.
 */
#include "gamedata/CreatureKit.h"

#include <algorithm>
#include <cmath>

namespace gamedata::creature {

using namespace draw;
namespace pal = palette;

void Blob(Image& img, int x, int y, int w, int h, const Tones& t) {
    if (w <= 0 || h <= 0) return;
    const double rx = w / 2.0, ry = h / 2.0;
    for (int yy = 0; yy < h; ++yy)
        for (int xx = 0; xx < w; ++xx) {
            // Pixel centres are scaled to -1..1 on each axis, so one test fits any box: with w 10,
            // column 0 gives (0.5 - 5) / 5 = -0.9.
            const double dx = (xx + 0.5 - rx) / rx, dy = (yy + 0.5 - ry) / ry;
            if (dx * dx + dy * dy > 1.0) continue;
            // Light from the upper left: the lower right rim in shadow, a small shine up left.
            const double lit = -(dx * 0.6 + dy * 0.8);
            uint32_t c = t.body;
            // Shadow only in the outer ring (squared radius above 0.55) on the side facing away
            // from the upper-left light.
            if (dx * dx + dy * dy > 0.55 && lit < -0.35) c = t.dark;
            const double sx = dx + 0.45, sy = dy + 0.5;
            // The shine is a disc of radius about 0.22 centred up and left at (-0.45, -0.5).
            if (sx * sx + sy * sy < 0.05) c = t.light;
            Put(img, x + xx, y + yy, c);
        }
}

void Slab(Image& img, int x, int y, int w, int h, const Tones& t) {
    if (w <= 0 || h <= 0) return;
    // The two overlapping fills leave the four corner pixels empty, which rounds the box.
    FillRect(img, x + 1, y, w - 2, h, t.body);
    FillRect(img, x, y + 1, w, h - 2, t.body);
    FillRect(img, x + 1, y + h - 2, w - 2, 1, t.dark);
    FillRect(img, x + w - 2, y + 1, 1, h - 2, t.dark);
    // max(1, …) keeps the highlight one pixel long even when w or h is 3 or less.
    FillRect(img, x + 1, y + 1, std::max(1, w - 3), 1, t.light);
    FillRect(img, x + 1, y + 1, 1, std::max(1, h - 3), t.light);
}

void Eye(Image& img, int x, int y, int h, bool angry) {
    h = std::max(2, h);
    FillRect(img, x, y, 2, h, pal::kWhite);
    // The pupil sits in the right column: with h 2 it is one pixel at y + 1, with h 4 two pixels
    // from y + 1.
    FillRect(img, x + 1, y + h / 2 - (h > 2 ? 1 : 0), 1, h > 3 ? 2 : 1, pal::kBlack);
    if (angry) Line(img, x - 1, y - 1, x + 2, y, pal::kBlack);
}

void WideEye(Image& img, int x, int y, int w, int h) {
    FillRect(img, x, y, w, h, pal::kWhite);
    FillRect(img, x + w - std::max(1, w / 2), y + h / 4, std::max(1, w / 2), std::max(1, h / 2), pal::kBlack);
}

void Eyes(Image& img, int x, int y, int h, bool angry) {
    Eye(img, x - 2, y, h, angry);
    Eye(img, x - 5, y, h, angry);
}

void Feet(Image& img, int cx, int y, int spread, int f, uint32_t c) {
    // On odd frames the back foot moves right and the front foot moves left and lifts one pixel.
    const int step = f % 2;
    FillRect(img, cx - spread - 2 + step, y - 2, 3, 2, c);
    FillRect(img, cx + spread - step, y - 2 - step, 3, 2, c);
}

void Wing(Image& img, int x, int y, bool up) {
    for (int i = 0; i < 5; ++i) {
        const int len = 5 - i;
        const int dy = up ? -i : i / 2;
        FillRect(img, x - len, y + dy - (up ? 0 : 1), len, 1, i == 0 ? pal::kGreyLight : pal::kWhite);
    }
    Put(img, x - 5, y + (up ? -1 : 1), pal::kGreyLight);
}

void Teeth(Image& img, int x, int y, int w) {
    for (int i = 0; i < w; ++i) Put(img, x + i, y + (i % 2), pal::kWhite);
}

void SpikesUp(Image& img, int x, int y, int n, int size, uint32_t c) {
    for (int k = 0; k < n; ++k)
        for (int r = 0; r < (size + 1) / 2; ++r)
            FillRect(img, x + k * size + r, y - r, size - 2 * r, 1, r == (size - 1) / 2 ? pal::kWhite : c);
}

void Flame(Image& img, int x, int y, int w, int h, int f, int dir) {
    if (w <= 0 || h <= 0) return;
    // Drawn pointing up in a local box, then turned into place.
    const bool side = dir == 1 || dir == 3;
    const int lw = side ? h : w, lh = side ? w : h;
    for (int ly = 0; ly < lh; ++ly)
        for (int lx = 0; lx < lw; ++lx) {
            const double u = (lx + 0.5) / lw - 0.5, v = (ly + 0.5) / lh;  // v: 0 tip, 1 base
            // The wobble is scaled by 1 - v below, so the base stays put and only the tip sways
            // with f.
            const double wobble = 0.06 * std::sin(v * 9.0 + f * 2.1);
            const double half = 0.5 * std::pow(v, 0.6);
            const double d = std::fabs(u - wobble * (1 - v));
            if (d > half) continue;
            // core runs from 0 on the centre line to 1 at the edge: yellow inside 0.2, flame to
            // 0.85, lava at the rim.
            const double core = d / std::max(half, 1e-6);
            uint32_t c = core > 0.85 ? pal::kLava : core > 0.2 ? pal::kFlame : pal::kYellow;
            if (v < 0.1) c = pal::kLava;
            int px = lx, py = ly;
            if (dir == 2) px = lw - 1 - lx, py = lh - 1 - ly;
            // For dir 1 the local box is h wide and w tall, and local row 0 (the tip) lands in
            // column w - 1, the right edge.
            if (dir == 1) px = lh - 1 - ly, py = lx;
            if (dir == 3) px = ly, py = lx;
            Put(img, x + px, y + py, c);
        }
}

void Ball(Image& img, int x, int y, int w, int h, const Tones& t) {
    Blob(img, x, y, w, h, t);
    FillRect(img, x + w / 4, y + h / 4, std::max(1, w / 6), std::max(1, h / 6), pal::kWhite);
}

void Finish(Image& img) { Outline(img, pal::kInk); }

void Turn(double cx, double cy, double& px, double& py, double eighths) {
    // Two eighths is 90 degrees; with y pointing down, positive turns go clockwise on screen.
    const double a = eighths * M_PI / 4, dx = px - cx, dy = py - cy;
    px = cx + dx * std::cos(a) - dy * std::sin(a);
    py = cy + dx * std::sin(a) + dy * std::cos(a);
}

}  // namespace gamedata::creature

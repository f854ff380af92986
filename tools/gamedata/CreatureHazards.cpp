// Hazards and machinery: cannons whose frames point their barrels, saw blades, the giant spike, ice
// blocks, the flash of a shell striking a wall, rubble and dirt, the stone crushers, chains, the
// torpedo launcher, riders' platforms and the collision masks (a plain outline of their shape).
#include <algorithm>
#include <cmath>

#include "gamedata/CreatureKit.h"

namespace gamedata::creature {

using namespace draw;
namespace pal = palette;

namespace {
// A barrel from the centre (cx, cy) toward direction `deg` (0 right, counter-clockwise), `len` long.
void Barrel(Image& img, double cx, double cy, double deg, double len, double half) {
    const double a = deg * M_PI / 180, ux = std::cos(a), uy = -std::sin(a);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            const double along = dx * ux + dy * uy, across = std::fabs(-dx * uy + dy * ux);
            if (along < 0 || along > len || across > half) continue;
            Put(img, x, y, along > len - 2 ? pal::kBlack : across > half - 1 ? pal::kStoneDark : pal::kGrey);
        }
}
}  // namespace

void PaintCannon(const Job& j, Image& img) {
    const int w = j.w(), h = j.h();
    const double cx = w / 2.0, cy = h / 2.0;
    if (j.Has("diacannon")) {
        // A block with one barrel: up-left, up-right, down-left, down-right by frame.
        static const double kDeg[] = {135, 45, 225, 315};
        Slab(img, 2, 2, w - 4, h - 4, tone::kStone);
        Barrel(img, cx, cy, kDeg[j.f % 4], w * 0.7, 2.5);
        FillRect(img, static_cast<int>(cx) - 2, static_cast<int>(cy) - 2, 4, 4, pal::kGreyDark);
        Finish(img);
        return;
    }
    // Two barrels (the side cannon) or four (the four-way one) round a riveted ball.
    double degs[4];
    int n;
    if (j.Has("side")) {
        n = 2;
        degs[0] = j.f % 2 ? 135 : 45, degs[1] = j.f % 2 ? 315 : 225;
    } else {
        n = 4;
        for (int k = 0; k < 4; ++k) degs[k] = k * 90 + (j.f % 2 ? 0 : 45);
    }
    for (int k = 0; k < n; ++k) Barrel(img, cx, cy, degs[k], w / 2.0 - 1, 3.5);
    Ball(img, w / 4, h / 4, w / 2, h / 2, tone::kStone);
    Finish(img);
}

void PaintBlade(const Job& j, Image& img) {
    // A saw blade: a toothed disc whose teeth turn between the frames.
    const int w = j.w(), h = j.h();
    const double cx = w / 2.0, cy = h / 2.0, r = std::min(w, h) / 2.0 - 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy, d = std::hypot(dx, dy);
            const double a = std::atan2(dy, dx) + j.f * M_PI / 12;
            const double tooth = r - 3 + 3 * (0.5 + 0.5 * std::sin(a * 12));
            if (d > tooth) continue;
            Put(img, x, y, d > r - 4 ? pal::kGreyLight : d < 4 ? pal::kStoneDark : pal::kGrey);
        }
    Line(img, static_cast<int>(cx) - 5, static_cast<int>(cy), static_cast<int>(cx) + 5, static_cast<int>(cy), j.f % 2 ? pal::kGreyDark : pal::kGrey);
    Finish(img);
}

void PaintGiantSpike(const Job& j, Image& img) {
    // A long iron column hanging from the ceiling with a sharp point at its foot. Every pixel of the
    // frame hurts, so it is drawn solid across its width.
    const int w = j.w(), h = j.h(), point = 16;
    for (int y = 0; y < h - point; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t c = x < 3 ? pal::kStoneDark : x > w - 4 ? pal::kBlack : x < w / 3 ? pal::kGrey : pal::kStone;
            if (y % 32 == 0) c = pal::kStoneDark;
            Put(img, x, y, c);
        }
    for (int y = 0; y < point; ++y) {
        const int half = w / 2 - (y * w / 2) / point;
        FillRect(img, w / 2 - half, h - point + y, 2 * half, 1, pal::kGreyLight);
        Put(img, w / 2 - half, h - point + y, pal::kWhite);
    }
    FillRect(img, w / 2 - 1, h - 3, 2, 3, pal::kRed);  // a bloodied tip reads as dangerous
}

void PaintMask(const Job& j, Image& img) {
    // A collision mask: the outline of its shape over its box, so the editor can show it.
    const int w = j.w(), h = j.h();
    const auto b = j.s.box.value_or(std::array<int, 4>{0, 0, w - 1, h - 1});
    const int bw = b[2] - b[0] + 1, bh = b[3] - b[1] + 1;
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x) {
            if (!InShape(j.s.shape, x, y, bw, bh)) continue;
            const bool edge = x == 0 || y == 0 || x == bw - 1 || y == bh - 1 || !InShape(j.s.shape, x - 1, y, bw, bh) ||
                              !InShape(j.s.shape, x + 1, y, bw, bh) || !InShape(j.s.shape, x, y - 1, bw, bh) ||
                              !InShape(j.s.shape, x, y + 1, bw, bh);
            if (edge) Put(img, b[0] + x, b[1] + y, pal::kPink);
        }
}

void PaintIce(const Job& j, Image& img) {
    // A block of ice with a glint and a slippery top.
    const int w = j.w(), h = j.h();
    Slab(img, 0, 0, w, h, tone::kIce);
    FillRect(img, 1, 1, w - 2, 1, pal::kWhite);
    Line(img, 3, h - 4, w / 2, 3, pal::kWhite);
    Line(img, w / 2, h - 3, w - 3, h / 2, pal::kCyan);
    FrameRect(img, 0, 0, w, h, pal::kWater);
}

void PaintFlash(const Job& j, Image& img) {
    // A burst: a star that opens and fades over its frames.
    const int w = j.w(), h = j.h();
    const double cx = w / 2.0, cy = h / 2.0;
    const int n = std::max(1, j.frames());
    const double r = (std::min(w, h) / 2.0 - 1) * (0.4 + 0.6 * (j.f + 1) / n);
    const uint32_t c = j.f + 1 == n ? pal::kGreyLight : j.f == 0 ? pal::kWhite : pal::kYellow;
    for (int k = 0; k < 8; ++k) {
        double px = cx + (k % 2 ? r * 0.6 : r), py = cy;
        Turn(cx, cy, px, py, k);
        Line(img, static_cast<int>(cx), static_cast<int>(cy), static_cast<int>(px), static_cast<int>(py), c);
    }
    FillRect(img, static_cast<int>(cx) - 1, static_cast<int>(cy) - 1, 2, 2, pal::kWhite);
}

void PaintRubble(const Job& j, Image& img) {
    // Piles: bones collapsing, a mole's mound of dirt, lava splashing up.
    const int w = j.w(), h = j.h();
    if (j.Has("splash")) {
        const int n = std::max(1, j.frames());
        const int up = (h - 2) * (n - std::abs(2 * j.f - n + 1)) / n;
        for (int k = 0; k < 5; ++k) {
            const int x = w / 2 - 12 + k * 6, top = h - 1 - std::max(2, up - std::abs(k - 2) * 3);
            FillRect(img, x, top, 3, h - top, k % 2 ? pal::kFlame : pal::kLava);
            Put(img, x + 1, top - 1 - (j.f % 2), pal::kYellow);
        }
        return;
    }
    const auto b = j.s.box.value_or(std::array<int, 4>{0, 0, w - 1, h - 1});
    const bool bones = j.Has("ossik");
    const Tones t = bones ? tone::kBone : tone::kBrown;
    const int high = bones ? (j.f == 0 ? h * 2 / 3 : h / 3) : b[3] - b[1] + 1 - (j.f % 2);
    Blob(img, b[0], h - high, b[2] - b[0] + 1, high * 2, t);
    FillRect(img, 0, h, w, h, pal::kClear);
    for (int k = 0; k < 4; ++k) Put(img, b[0] + 3 + k * (b[2] - b[0]) / 4, h - high / 2 + (k % 2) * 2, bones ? pal::kGreyDark : pal::kBrownDark);
    if (bones && j.f == 0) Eyes(img, w / 2 + 6, h - high + 3, 3);
    Finish(img);
}

void PaintCrusher(const Job& j, Image& img) {
    // A stone block with a face, spiked edges: calm on frame 0, angry on frame 1.
    const int w = j.w(), h = j.h();
    const auto b = j.s.box.value_or(std::array<int, 4>{0, 0, w - 1, h - 1});
    const int x0 = b[0], bw = b[2] - b[0] + 1;
    Slab(img, x0, 0, bw, h, tone::kStone);
    for (int y = 2; y < h - 2; y += 4) Put(img, x0 - 1, y, pal::kGreyLight), Put(img, x0 + bw, y, pal::kGreyLight);
    const bool angry = j.f % 2 == 1;
    const int s = std::max(1, bw / 12);
    FillRect(img, x0 + bw / 4, h / 4, 2 * s, 3 * s, pal::kWhite), FillRect(img, x0 + bw * 5 / 8, h / 4, 2 * s, 3 * s, pal::kWhite);
    FillRect(img, x0 + bw / 4 + s, h / 4 + s, s, 2 * s, pal::kBlack), FillRect(img, x0 + bw * 5 / 8 + s, h / 4 + s, s, 2 * s, pal::kBlack);
    if (angry) {
        Line(img, x0 + bw / 4 - 1, h / 4 - 2, x0 + bw / 4 + 2 * s, h / 4, pal::kBlack);
        Line(img, x0 + bw * 5 / 8 + 2 * s, h / 4 - 2, x0 + bw * 5 / 8 - 1, h / 4, pal::kBlack);
        Teeth(img, x0 + bw / 4, h * 2 / 3, bw / 2);
    } else {
        FillRect(img, x0 + bw / 3, h * 2 / 3, bw / 3, 1, pal::kStoneDark);
    }
    Finish(img);
}

void PaintChain(const Job& j, Image& img) {
    // A chain link: an iron ring.
    const int w = j.w(), h = j.h();
    FillEllipse(img, w / 4, h / 4, w / 2, h / 2, pal::kGrey);
    FillEllipse(img, w / 4 + 2, h / 4 + 2, w / 2 - 4, h / 2 - 4, pal::kClear);
    Put(img, w / 4 + 1, h / 4 + 2, pal::kGreyLight);
    Finish(img);
}

void PaintLauncher(const Job& j, Image& img) {
    // The torpedo launcher's block and its glove, open or gripping; the torpedo itself is a bullet
    // with fins.
    const int w = j.w(), h = j.h();
    if (j.Has("glove")) {
        FillRect(img, w / 2 - 3, 0, 6, h / 2, pal::kGreyDark);
        Blob(img, w / 2 - 8, h / 2 - 4, 16, 12, tone::kGhost);
        if (j.f % 2) FillRect(img, w / 2 - 8, h / 2 + 6, 3, 4, pal::kWhite), FillRect(img, w / 2 + 5, h / 2 + 6, 3, 4, pal::kWhite);
        Finish(img);
        return;
    }
    if (j.Has("torpedo") && j.w() > j.h()) {
        Blob(img, 4, 2, w - 6, h - 4, tone::kNight);
        FillRect(img, 1, 2 + (j.f % 2) * 2, 4, h - 8, pal::kStone);     // the fins
        Eye(img, w - 10, h / 3, 4, true);
        Teeth(img, w - 9, h * 2 / 3, 6);
        Finish(img);
        return;
    }
    Slab(img, 0, 0, w, h, tone::kStone);
    for (int y = 3; y < h; y += 8) FillRect(img, 2, y, 2, 2, pal::kGreyLight), FillRect(img, w - 4, y, 2, 2, pal::kGreyLight);
    FillRect(img, w / 2 - 6, h - 8, 12, 8, pal::kBlack);
}

void PaintPlatform(const Job& j, Image& img) {
    // Riders' platforms: a riveted metal plate (the wheel's), a propeller craft (the flying thrower's),
    // the rider on it.
    const int w = j.w(), h = j.h();
    if (j.Has("flyingzenk_platform")) {
        Slab(img, 0, h - 12, w, 8, tone::kStone);
        const int spin = j.f % 2;
        FillRect(img, w / 2 - 10 + spin * 4, h - 4, 20 - spin * 8, 2, pal::kGreyLight);
        FillRect(img, w / 2 - 1, h - 4, 2, 4, pal::kGreyDark);
        for (int x = 3; x < w - 3; x += 6) Put(img, x, h - 9, pal::kGreyLight);
        Finish(img);
        return;
    }
    if (j.Has("flyingzenk")) {
        // The thrower standing on its craft's deck.
        Image fig = Blank(16, 24);
        Blob(fig, 2, 8, 11, 13, tone::kGreen);
        Blob(fig, 4, 1, 9, 9, tone::kSand);
        FillRect(fig, 4, 1, 9, 3, pal::kGreen);
        Eye(fig, 10, 4, 3);
        FillRect(fig, 13, 3, 3, 2, pal::kGreyDark);
        Finish(fig);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 16; ++x)
                if (fig.At(x, y) >> 24) Put(img, w / 2 - 8 + x, h - 24 + y, fig.At(x, y));
        return;
    }
    Slab(img, 0, 0, w, h, tone::kStone);
    for (int x = 3; x < w; x += 8) FillRect(img, x, 3, 2, 2, pal::kGreyLight), FillRect(img, x, h - 5, 2, 2, pal::kGreyLight);
    FrameRect(img, 0, 0, w, h, pal::kInk);
}

}  // namespace gamedata::creature

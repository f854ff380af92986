// Projectiles and flames: small and bright. Fireballs and breath, the engines' and the torch's jets,
// thrown tools that spin through their frames, balls, bullets with a face, magic, bolts, eggs and bombs.
#include <algorithm>
#include <cmath>

#include "gamedata/CreatureKit.h"

namespace gamedata::creature {

using namespace draw;
namespace pal = palette;

void PaintFire(const Job& j, Image& img) {
    const int w = j.w(), h = j.h();
    // Breath flying left along the row: a long flame, its tip leading.
    if (w > h + 4) {
        Flame(img, 0, 1, w, h - 2, j.f, 3);
        return;
    }
    // The ground flames the lightning lights: tall and flickering, a little shorter or taller and
    // leaning another way from frame to frame.
    if (j.Has("sumoflame")) {
        const int fh = h - (j.f % 3);
        Flame(img, 0, h - fh, w, fh, j.f, 0);
        return;
    }
    // A fireball or a flame standing up: a ball of fire with its tongue flickering frame to frame.
    if (h > w + 2) {
        Flame(img, 0, 0, w, h, j.f, 0);
        return;
    }
    const int d = std::min(w, h);
    Flame(img, (w - d) / 2, 0, d, d, j.f, (j.f % 4 == 3) ? 3 : (j.f % 4 == 1 ? 1 : 0));
    Ball(img, (w - d) / 2 + d / 4, d / 3, d / 2 + 1, d / 2 + 1, tone::kFire);
    if (j.Has("firesnake") && !j.Has("part")) Eyes(img, (w + d) / 2 - 3, d / 2 - 1, 2);
}

void PaintJet(const Job& j, Image& img) {
    // A jet of fire from the nozzle's end (the origin's side) outwards; the start sprites flare up.
    const int w = j.w(), h = j.h();
    const bool vertical = h > w;
    const int len = vertical ? h : w;
    const bool start = j.Has("start") || j.Has("stleft");
    const int n = std::max(1, j.frames());
    int reach = start ? len * (j.f + 1) / (n / 2 + 1) : len - (j.f % 2) * 3;
    if (start && j.f >= n / 2) reach = len * (n - j.f) / (n / 2 + 1);
    reach = std::clamp(reach, 4, len);
    const auto b = j.s.box.value_or(std::array<int, 4>{0, 0, w - 1, h - 1});
    const int thick = vertical ? b[2] - b[0] + 1 : b[3] - b[1] + 1;
    const int off = vertical ? b[0] : b[1];
    // Where the nozzle is: an engine's origin sits at it (the far edge or the near one); the torch
    // blows up from below its jet, or to the right (mirrored for the left).
    const bool torch = j.Has("sauro");
    const bool fromFar = torch ? vertical : vertical ? j.s.originY >= h : j.s.originX >= w;
    // The tip points away from the nozzle.
    if (vertical) Flame(img, off, fromFar ? h - reach : 0, thick, reach, j.f, fromFar ? 0 : 2);
    else Flame(img, fromFar ? w - reach : 0, off, reach, thick, j.f, fromFar ? 3 : 1);
}

void PaintSpinner(const Job& j, Image& img) {
    // A thrown tool turning through its frames: the hammer, the boomerang, the wrench.
    const int w = j.w(), h = j.h();
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
    const double turn = 8.0 * j.f / std::max(1, j.frames());
    auto seg = [&](double x0, double y0, double x1, double y1, uint32_t c, int thick) {
        Turn(cx, cy, x0, y0, turn), Turn(cx, cy, x1, y1, turn);
        for (int t = 0; t < thick; ++t)
            Line(img, static_cast<int>(std::lround(x0)) + t, static_cast<int>(std::lround(y0)),
                 static_cast<int>(std::lround(x1)) + t, static_cast<int>(std::lround(y1)), c);
    };
    const double r = std::min(w, h) / 2.0 - 1.5;
    if (j.Has("boomerang")) {
        seg(cx - r, cy - r / 2, cx, cy + r / 3, pal::kGold, 2);
        seg(cx, cy + r / 3, cx + r, cy - r / 2, pal::kGoldDark, 2);
    } else if (j.Has("wrench")) {
        seg(cx - r, cy, cx + r, cy, pal::kGreyLight, 1);
        seg(cx + r, cy - 1, cx + r, cy + 1, pal::kGrey, 1);
    } else {
        seg(cx - r + 1, cy + r * 0.6, cx, cy - r * 0.2, pal::kBrown, 2);
        seg(cx - r * 0.1, cy - r, cx + r * 0.6, cy - r * 0.2, pal::kGreyLight, 3);
    }
    Finish(img);
}

void PaintShot(const Job& j, Image& img) {
    // Balls: iron cannonballs, spiked balls, pollen and blossom balls, bubbles and shards.
    const int w = j.w(), h = j.h();
    if (j.Has("bubble")) {
        const int d = 4 + (j.f % 4);
        FillEllipse(img, (w - d) / 2, (h - d) / 2, d, d, pal::kSkyLight);
        FillEllipse(img, (w - d) / 2 + 1, (h - d) / 2 + 1, d - 2, d - 2, pal::kClear);
        Put(img, (w - d) / 2 + 1, (h - d) / 2 + 1, pal::kWhite);
        return;
    }
    if (j.Has("shard")) {
        for (int k = 0; k < w; ++k) FillRect(img, k, k / 2, w - k, 1, k % 3 ? pal::kBrick : pal::kMortar);
        Finish(img);
        return;
    }
    const bool spiked = j.Has("spike") || j.Has("ballnchain") || j.Has("chain");
    if (j.Has("ballnchain") && j.f == 1) {
        // The chain's link.
        FillEllipse(img, w / 2 - 4, h / 2 - 3, 8, 6, pal::kGrey);
        FillEllipse(img, w / 2 - 2, h / 2 - 1, 4, 2, pal::kClear);
        Finish(img);
        return;
    }
    const auto b = j.s.box.value_or(std::array<int, 4>{0, 0, w - 1, h - 1});
    const int bx = b[0], by = b[1], bw = b[2] - b[0] + 1, bh = b[3] - b[1] + 1;
    if (spiked) {
        const double cx = bx + bw / 2.0, cy = by + bh / 2.0;
        for (int k = 0; k < 8; ++k) {
            double px = cx + bw / 2.0, py = cy;
            Turn(cx, cy, px, py, k + (j.f % 2) * 0.5);
            Line(img, static_cast<int>(cx), static_cast<int>(cy), static_cast<int>(px), static_cast<int>(py), pal::kWhite);
        }
        Ball(img, bx + bw / 6, by + bh / 6, bw - bw / 3, bh - bh / 3, tone::kGrey);
    } else {
        Tones t = tone::kNight;
        if (j.Has("lavablossom")) t = tone::kLava;
        else if (j.Has("blossom")) t = tone::kGold;
        else if (j.Has("puffnik")) t = tone::kGrey;
        Ball(img, bx, by, bw, bh, t);
        if (j.frames() > 1) Put(img, bx + bw / 2 + (j.f % 2), by + bh / 2, t.light);
    }
    Finish(img);
}

void PaintBullet(const Job& j, Image& img) {
    // A bullet with a face, nose to the right (the diagonal kind's frames point it to each diagonal;
    // the giant one is the same at four times the size).
    const int w = j.w(), h = j.h();
    Image right = Blank(w, h);
    const int s = std::max(1, w / 16);
    Blob(right, w / 3, 2 * s, w - w / 3 - s, h - 4 * s, tone::kNight);
    FillRect(right, 2 * s, 2 * s, w / 2, h - 4 * s, pal::kNight);
    FillRect(right, s, 3 * s, 2 * s, h - 6 * s, pal::kStoneDark);                 // the tail cap
    Eye(right, w / 2 + 2 * s, h / 3, std::max(3, h / 4), true);
    if (s > 1) FillRect(right, w / 2 + 2 * s, h / 3, 2 * s, h / 4, pal::kWhite), FillRect(right, w / 2 + 3 * s, h / 3 + s, s, h / 8, pal::kBlack);
    FillRect(right, w / 2, h - 5 * s, w / 3, s, pal::kGrey);                      // the arm
    if (j.frames() > 1 && !j.Has("diagonal")) FillRect(right, 0, h / 2 - 1 + (j.f % 2), s, 2, pal::kFlame);
    Finish(right);
    if (j.Has("diagonal")) {
        // Frames: up-right, down-right, down-left, up-left, turned from the right-facing picture.
        static const double kTurns[] = {-1, 1, 3, 5};
        const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double px = x, py = y;
                Turn(cx, cy, px, py, -kTurns[j.f % 4]);
                const int sx = static_cast<int>(std::lround(px)), sy = static_cast<int>(std::lround(py));
                if (sx >= 0 && sy >= 0 && sx < w && sy < h) img.At(x, y) = right.At(sx, sy);
            }
        return;
    }
    img = right;
}

void PaintMagic(const Job& j, Image& img) {
    // Spells: glowing circles, rings and sparkling balls whose glow pulses through the frames.
    const int w = j.w(), h = j.h();
    const int pulse = j.f % 3;
    const uint32_t cols[] = {pal::kPink, pal::kViolet, pal::kCyan};
    if (j.Has("circles")) {
        for (int k = 0; k < 2; ++k) {
            const int d = w - 2 * ((k + pulse) % 2);
            FillEllipse(img, (w - d) / 2, k * (h / 2) + (h / 2 - d) / 2, d, d, cols[(k + pulse) % 3]);
            FillEllipse(img, (w - d) / 2 + 2, k * (h / 2) + (h / 2 - d) / 2 + 2, d - 4, d - 4, pal::kWhite);
        }
        return;
    }
    if (j.Has("ring")) {
        FillEllipse(img, 1, 1, w - 2, h - 2, cols[j.f % 3]);
        FillEllipse(img, 4, 4, w - 8, h - 8, pal::kClear);
        FillRect(img, w / 2 - 1 + (j.f % 2 ? 3 : -3), 2, 2, 2, pal::kWhite);
        Finish(img);
        return;
    }
    if (j.Has("spindral")) {
        // The disc's fading trail: a ring of light, fainter with each frame.
        const uint32_t c = j.f == 0 ? pal::kWhite : j.f == 1 ? pal::kSkyLight : pal::kSky;
        FillEllipse(img, 1, 1, w - 2, h - 2, c);
        FillEllipse(img, 4 + j.f, 4 + j.f, w - 8 - 2 * j.f, h - 8 - 2 * j.f, pal::kClear);
        return;
    }
    const int d = std::min(w, h) - 2 - (j.f % 2) * 2;
    Ball(img, (w - d) / 2, (h - d) / 2, d, d, {pal::kPurple, cols[j.f % 3], pal::kWhite});
    for (int k = 0; k < 4; ++k) {
        double px = w / 2.0 + d / 2.0 + 1, py = h / 2.0;
        Turn(w / 2.0, h / 2.0, px, py, 2 * k + j.f);
        Put(img, static_cast<int>(px), static_cast<int>(py), pal::kWhite);
    }
    if (j.Has("magicball")) Eyes(img, w / 2 + d / 2 - 1, h / 2 - 2, 3);
    Finish(img);
}

void PaintBolt(const Job& j, Image& img) {
    // A lightning bolt down its narrow middle, white-hot with a blue edge (the fire it lights is yellow).
    const int w = j.w(), h = j.h();
    const auto b = j.s.box.value_or(std::array<int, 4>{0, 0, w - 1, h - 1});
    const int cx = (b[0] + b[2]) / 2;
    const int pts[][2] = {{cx + 2, 0}, {cx - 2, h / 3}, {cx + 2, h / 2}, {cx - 2, h - 1}};
    for (int k = 0; k < 3; ++k)
        for (int t = 0; t < 2; ++t) Line(img, pts[k][0] + t, pts[k][1], pts[k + 1][0] + t, pts[k + 1][1], t ? pal::kWhite : pal::kCyan);
    Finish(img);
}

void PaintEgg(const Job& j, Image& img) {
    // Eggs: spotted ovals (the bouncing ball kind striped), a crack on the hatching frame.
    const int w = j.w(), h = j.h();
    const bool ball = j.Has("ball");
    Ball(img, 1, 1, w - 2, h - 2, ball ? tone::kRed : tone::kGhost);
    if (ball) FillRect(img, 1, h / 2 - 1, w - 2, 2, pal::kWhite);
    else FillRect(img, w / 3, h / 3, 2, 2, pal::kGreen), FillRect(img, w * 2 / 3, h / 2, 2, 2, pal::kGreen);
    if (j.f % 2 == 1) {
        if (ball) FillRect(img, w / 2 - 1, 1, 2, h - 2, pal::kWhite);
        else Line(img, 2, h / 2, w - 3, h / 2 - 1, pal::kInk);
    }
    Finish(img);
}

void PaintBomb(const Job& j, Image& img) {
    // A round bomb with a burning fuse; lit bombs flash through their frames, walking ones have feet.
    const int w = j.w(), h = j.h();
    const bool flash = j.frames() > 2 && j.f % 2 == 1;
    const int d = std::min(w, h) - 4;
    Ball(img, (w - d) / 2, h - d - 1, d, d, flash ? tone::kRed : tone::kNight);
    Line(img, w / 2, h - d - 1, w / 2 + 2, h - d - 3, pal::kTan);
    Put(img, w / 2 + 3, h - d - 4, j.f % 2 ? pal::kYellow : pal::kFlame);
    if (j.Has("cannonbomb") || j.Has("bombguy")) {
        Eyes(img, w / 2 + d / 2 - 1, h - d + 2, 3);
        FillRect(img, w / 2 - 4 + (j.f % 2), h - 2, 3, 2, pal::kGold), FillRect(img, w / 2 + 1 - (j.f % 2), h - 2, 3, 2, pal::kGold);
    }
    Finish(img);
}

}  // namespace gamedata::creature

// Swimmers and lava dwellers: fish with a beating tail, the puffer, the squid, the lava bubble and the
// big lava fish with its peeking eyes.
#include <algorithm>

#include "gamedata/CreatureKit.h"

namespace gamedata::creature {

using namespace draw;
namespace pal = palette;

void PaintFish(const Job& j, Image& img) {
    const int w = j.w(), h = j.h();
    // The big lava fish's eyes alone, peeking over the lava.
    if (j.Has("eye")) {
        const int open = j.f % 2 ? 3 : 5;
        for (int e = 0; e < 2; ++e) {
            FillEllipse(img, 1 + e * 8, h - open - 2, 7, open + 2, pal::kYellow);
            FillRect(img, 4 + e * 8, h - open - 1, 2, open, pal::kBlack);
        }
        Finish(img);
        return;
    }
    const bool bones = j.Has("bone");
    const bool sleep = j.Has("sleep");
    const Tones t = bones ? tone::kBone : j.t;
    const int tail = std::max(4, w / 4), beat = j.f % 2;
    const int bodyW = w - tail - 1, bodyH = std::min(h - 4, std::max(8, bodyW * 3 / 4));
    const int by = (h - bodyH) / 2 + (sleep ? (h - bodyH) / 2 : 0) - (j.Has("gulmor") ? 0 : 0);
    // The tail fin, beating up and down.
    for (int k = 0; k < tail; ++k) {
        const int spread = 1 + k * bodyH / (2 * tail);
        FillRect(img, tail - 1 - k, by + bodyH / 2 - spread + (beat ? 1 : -1) * (k / 3), 1, 2 * spread, t.dark);
    }
    Blob(img, tail - 1, by, bodyW + 1, bodyH, t);
    if (bones) {
        for (int x = tail + 2; x < w - 5; x += 2) FillRect(img, x, by + 2, 1, bodyH - 4, pal::kGreyDark);
        FillRect(img, tail, by + bodyH / 2, bodyW - 4, 1, pal::kGreyDark);
    } else {
        FillRect(img, tail + 1, by + bodyH - 3, bodyW - 4, 2, pal::kCream);  // the belly
    }
    // A top fin, spikes for the spiked kind.
    if (j.Has("spiked")) SpikesUp(img, tail + 1, by + 1, std::max(1, bodyW / 4 - 1), 4, pal::kWhite);
    else FillRect(img, tail + bodyW / 3, by - 2, bodyW / 3, 2, t.dark);
    const int ex = w - 4 - w / 16, ey = by + bodyH / 4;
    if (sleep) FillRect(img, ex, ey + 1, 2, 1, pal::kBlack);
    else Eye(img, ex, ey, std::max(2, bodyH / 4), j.Has("rip") || j.Has("gulmor"));
    if (j.Has("gulmor") || j.Has("rip")) Teeth(img, w - 7, by + bodyH * 2 / 3, 5);
    Finish(img);
}

void PaintPuffer(const Job& j, Image& img) {
    // A round puffer with short spines, swelling a little on its second frame.
    const int w = j.w(), h = j.h(), s = j.f % 2;
    const int x = 3 - s, y = 3 - s, d = std::min(w, h) - 6 + 2 * s;
    for (int k = 0; k < 12; ++k) {
        double px = x + d / 2.0 + d / 2.0 + 2, py = y + d / 2.0;
        Turn(x + d / 2.0, y + d / 2.0, px, py, k * 8.0 / 12);
        Put(img, static_cast<int>(px), static_cast<int>(py), pal::kWhite);
    }
    Blob(img, x, y, d, d, j.t);
    FillEllipse(img, x + d / 4, y + d / 2, d / 2 + 2, d / 2 - 1, pal::kCream);
    Eyes(img, x + d - 3, y + d / 4, 4);
    FillRect(img, x + d - 4, y + d / 2 + 2, 3, 2, pal::kRedDark);
    Finish(img);
}

void PaintSquid(const Job& j, Image& img) {
    // A squid: a pointed hood, big eyes and tentacles that spread on the thrust frame.
    const int w = j.w(), h = j.h(), push = j.f % 2;
    for (int y = 0; y < 4; ++y) FillRect(img, w / 2 - 1 - y, 1 + y, 2 + 2 * y, 1, pal::kWhite);
    Blob(img, 2, 3, w - 4, 9, tone::kGhost);
    Eye(img, w / 2 + 1, 6, 3), Eye(img, w / 2 - 3, 6, 3);
    for (int k = 0; k < 4; ++k) {
        const int x = 3 + k * 3 + (push ? (k < 2 ? -1 : 1) : 0);
        FillRect(img, x, 11, 1, h - 12, pal::kWhite);
    }
    Finish(img);
}

void PaintLavaBubble(const Job& j, Image& img) {
    // A ball of lava with eyes, a flame licking up behind it.
    const int w = j.w(), h = j.h();
    Flame(img, 3, 0, w - 6, h / 2 + 1, j.f, 0);
    Ball(img, 1, h / 4 + (j.f % 2), w - 2, h - h / 4 - 1, tone::kLava);
    Eyes(img, w - 3, h / 2, 3);
    Finish(img);
}

}  // namespace gamedata::creature

// Shelled creatures: the walkers with a head on a neck over their shell (winged ones flap), the loose
// shells spinning, the beetles and the spiked urchin.
#include <algorithm>
#include <cmath>

#include "gamedata/CreatureKit.h"

namespace gamedata::creature {

using namespace draw;
namespace pal = palette;

namespace {
// A domed shell in the box, with the plates' rim along its foot.
void Dome(Image& img, int x, int y, int w, int h, const Tones& t, bool spiky) {
    Blob(img, x, y, w, h + h / 2, t);
    FillRect(img, x, y + h, w, h, pal::kClear);  // only the upper part of the ellipse: a dome
    FillRect(img, x + 1, y + h - 2, w - 2, 2, pal::kCream);
    for (int k = x + 3; k < x + w - 2; k += 4) FillRect(img, k, y + 2, 1, h - 4, t.dark);
    if (spiky) SpikesUp(img, x + 1, y + 1, std::max(1, (w - 2) / 4), 4, pal::kWhite);
}
}  // namespace

void PaintTurtle(const Job& j, Image& img) {
    // The shell fills the lower 16 rows (the collision square), head and neck rise above it.
    const int h = j.h(), base = h - 16;
    const bool net = j.Has("net");
    const bool turn = j.Has("turn");
    if (net && turn) {
        // Seen from behind while turning through the net: the shell's back, a stripe turning.
        Blob(img, 2, base + 1, 12, 13, j.t);
        FillRect(img, 3 + j.f * 5, base + 4, 3, 7, j.t.light);
        Finish(img);
        return;
    }
    Dome(img, 1, base + 3, 12, 11, j.t, false);
    // Neck and head on the right.
    const Tones skin = j.Has("ossik") ? tone::kBone : Tones{pal::kGoldDark, pal::kGold, pal::kYellow};
    FillRect(img, 11, base - 2, 3, 8, skin.body);
    Blob(img, 9, base - 9 + (j.f % 2), 7, 8, skin);
    Eye(img, 13, base - 7 + (j.f % 2), 3);
    if (j.Has("ossik")) FillRect(img, 11, base - 3 + (j.f % 2), 4, 1, pal::kGreyDark);  // the jaw's line
    Feet(img, 8, h, 4, j.f, skin.dark);
    if (j.Has("fluvrek")) Wing(img, 5, base + 3, j.f % 4 < 2), Put(img, 1, base + (j.f % 4 == 1 ? 0 : 2), pal::kWhite);
    if (net) FillRect(img, 13, base + 4, 2, 3, skin.body);  // a hand on the net
    Finish(img);
}

void PaintShell(const Job& j, Image& img) {
    // A shell spinning: the rim's band and the plates' seam move across it from frame to frame. The
    // upside-down kinds show the belly plate.
    const int w = std::min(16, j.w()), h = std::min(16, j.h());
    const bool down = j.Has("down") || j.Has("dead");
    const int fx = (w > 16 ? (j.w() - w) / 2 : 0);
    Blob(img, fx + 1, 3, w - 2, h - 4, j.t);
    FillRect(img, fx + 1, h - 5, w - 2, 2, pal::kCream);  // the rim
    if (down) {
        FillEllipse(img, fx + 4, 5, w - 8, h - 9, pal::kCream);
        FillRect(img, fx + 4 + (j.f % 4) * 2, 7, 1, 3, pal::kTan);
    } else {
        const int seam = fx + 3 + (j.f % 4) * 3;
        FillRect(img, seam, 4, 2, h - 9, j.t.light);
        FillRect(img, seam + 3 > fx + w - 3 ? fx + 3 : seam + 3, 5, 1, h - 11, j.t.dark);
    }
    if (j.Has("quenek")) SpikesUp(img, fx + 2, 4, 3, 4, pal::kWhite);
    Finish(img);
}

void PaintBeetle(const Job& j, Image& img) {
    // A beetle under a hard dome, small head forward, legs scuttling. Climbers hold on with both ends.
    const int w = j.w(), h = j.h();
    const bool hide = j.Has("hide") && j.f % 2 == 1;
    const bool spiky = j.Has("quenek");
    const int top = h / 4;
    Dome(img, 1, top, w - 5, h - top - 4, j.t, spiky);
    if (!hide) {
        Blob(img, w - 6, h - 9, 6, 6, j.Has("ossik") ? tone::kBone : tone::kNight);
        Eye(img, w - 3, h - 8, 2);
        for (int k = 0; k < 3; ++k) FillRect(img, 3 + k * 4 + (j.f + k) % 2, h - 3, 2, 3, pal::kBlack);
    } else {
        FillRect(img, 2, h - 4, w - 6, 1, j.t.dark);
    }
    if (j.Has("throw")) {
        // Lifting a brick over its head.
        Slab(img, 3, 0, 10, 5, {pal::kBrownDark, pal::kBrick, pal::kMortar});
    }
    Finish(img);
}

void PaintUrchin(const Job& j, Image& img) {
    // A spiked ball with eyes; the spikes turn as it rolls.
    const int w = j.w(), h = j.h();
    const double cx = w / 2.0, cy = h / 2.0, r = std::min(w, h) * 0.28;
    for (int k = 0; k < 8; ++k) {
        double px = cx + r * 1.7, py = cy;
        Turn(cx, cy, px, py, k + j.f * 0.5);
        Line(img, static_cast<int>(cx), static_cast<int>(cy), static_cast<int>(px), static_cast<int>(py), pal::kWhite);
    }
    Blob(img, static_cast<int>(cx - r), static_cast<int>(cy - r), static_cast<int>(2 * r), static_cast<int>(2 * r), j.t);
    Eyes(img, static_cast<int>(cx + r / 2) + 2, static_cast<int>(cy - 2), 4);
    Finish(img);
}

}  // namespace gamedata::creature

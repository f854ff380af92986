// Things that fly or float: ghosts (hiding their face on frame 0), winged walkers, parachutes, the
// biters, the electric sparks, the scorch sun and the cloud riders.
#include <algorithm>
#include <cmath>

#include "gamedata/CreatureKit.h"

namespace gamedata::creature {

using namespace draw;
namespace pal = palette;

void PaintGhost(const Job& j, Image& img) {
    const int w = j.w(), h = j.h();
    // The block ghost's first frame is a block to stand on, its second half changed.
    if (j.Has("block") && j.f < 2) {
        Slab(img, 0, 0, w, h, tone::kStone);
        if (j.f == 1) Eyes(img, w - 3, h / 3, 3), FillRect(img, w - 8, h - 5, 5, 1, pal::kBlack);
        Finish(img);
        return;
    }
    // The mask that guards the key: a white face with dark eye holes and a grin.
    if (j.Has("vizmark")) {
        Blob(img, 1, 1, w - 2, h - 2, tone::kGhost);
        FillRect(img, w - 6, 4, 2, 4, pal::kBlack), FillRect(img, w - 10, 4, 2, 4, pal::kBlack);
        Teeth(img, w - 11, h - 5, 8);
        FillRect(img, 1, h / 2, 2, 2, pal::kRed), FillRect(img, w - 3, h / 2, 2, 2, pal::kRed);
        Finish(img);
        return;
    }
    const bool stretch = j.Has("stretch");
    const auto b = j.s.box.value_or(std::array<int, 4>{0, 0, w - 1, h - 1});
    const int top = stretch ? std::max(0, b[3] - 4 - (j.f % 6) * 1) : 1;  // the stretch ghost grows with its frames
    const int bh = (stretch ? b[3] + 1 : h - 1) - top;
    Blob(img, 1, top, w - 2, bh, tone::kGhost);
    // A wavy hem along the bottom.
    const int hem = top + bh - 1;
    for (int x = 1; x < w - 1; ++x)
        if ((x + j.f) % 4 == 0) Put(img, x, hem, pal::kClear), Put(img, x, hem - 1, pal::kClear);
    const int ey = top + bh / 3, eh = std::max(2, bh / 5);
    const bool chasing = j.f % 2 == 1 || stretch || j.Has("snake") || j.frames() == 1;
    if (chasing) {
        if (w >= 32) WideEye(img, w - 4 - w / 4, ey, w / 10, eh), WideEye(img, w - 2 - w / 8, ey, w / 10, eh);
        else Eyes(img, w - 2 - w / 10, ey, eh);
        FillRect(img, w - 3 - w / 4, ey + eh + 1, std::max(2, w / 6), std::max(2, bh / 6), pal::kRedDark);  // an open mouth
        FillRect(img, w - 3 - w / 4, ey + eh + 1 + std::max(2, bh / 6), 2, 1, pal::kPink);
    } else {
        // Shy: both hands over the eyes, cheeks blushing.
        FillRect(img, w - 4 - w / 4, ey, w / 4 + 2, eh + 1, pal::kGreyLight);
        FillRect(img, 2, ey + eh + 2, 2, 1, pal::kPink);
    }
    FillRect(img, 1 + (j.f % 2), top + bh / 2, 2, 2, pal::kGreyLight);  // the trailing arm
    Finish(img);
}

void PaintWinged(const Job& j, Image& img) {
    // A walker's body carried by wings that flap through the frames, or a drifting blob.
    const int w = j.w(), h = j.h();
    const bool bat = j.Has("flintak");
    const int flap = j.f % 2;
    if (bat) {
        const bool hang = !j.Has("fly");
        Blob(img, w / 2 - 4, hang ? 2 : 4, 8, 8, tone::kPurple);
        Eyes(img, w / 2 + 3, hang ? 4 : 6, 2, true);
        if (hang) {
            FillRect(img, w / 2 - 5, 3, 2, 7, pal::kPurpleDark), FillRect(img, w / 2 + 3, 3, 2, 7, pal::kPurpleDark);
            FillRect(img, w / 2 - 1, 0, 2, 2, pal::kGreyDark);
        } else {
            for (int k = 0; k < 5; ++k) {
                const int dy = flap ? -k / 2 : k / 2;
                FillRect(img, w / 2 - 5 - k, 7 + dy, 1, 3, pal::kPurpleDark);
                FillRect(img, w / 2 + 4 + k, 7 + dy, 1, 3, pal::kPurpleDark);
            }
        }
        Finish(img);
        return;
    }
    if (j.Has("murvo")) {
        Blob(img, 2, 2 + flap, w - 4, h - 5, j.t);
        Eyes(img, w - 4, 5 + flap, 3);
        FillRect(img, 3, h - 3 + flap, 2, 2, j.t.dark), FillRect(img, 7, h - 2 - flap, 2, 2, j.t.dark);
        Finish(img);
        return;
    }
    // The winged walker: wings on both sides of a round body, hopping low and high.
    const int bw = std::min(w, 16) - 2, bx = w / 2 - bw / 2 - (w > 16 ? 4 : 0), by = h - bw - 1;
    Blob(img, bx, by, bw, bw - 1, j.t);
    Eyes(img, bx + bw - 2, by + bw / 4, 4, true);
    Feet(img, bx + bw / 2, h, 4, j.f, pal::kBrownDark);
    const bool up = j.f % 2 == 0;
    Wing(img, bx + 3, by + 2, up);
    for (int i = 0; i < 4; ++i) FillRect(img, bx + bw - 2, by + 2 + (up ? -i : i / 2), 2 + i, 1, pal::kWhite);
    Finish(img);
}

void PaintParachute(const Job& j, Image& img) {
    // A canopy over the sinking walker or bomb, swaying from side to side through the frames.
    const int w = j.w(), h = j.h();
    const int sway = (j.f % 4 == 1) ? 1 : (j.f % 4 == 3) ? -1 : 0;
    const int cx = w / 2 + sway * 2;
    for (int y = 0; y < 8; ++y) {
        const int half = std::min(w / 2 - 2, 3 + y * 2);
        FillRect(img, cx - half, 1 + y, 2 * half, 1, y % 3 == 2 ? pal::kWhite : pal::kRed);
    }
    Line(img, cx - w / 2 + 3, 9, w / 2 - 3, h / 2 + 2, pal::kGreyLight);
    Line(img, cx + w / 2 - 3, 9, w / 2 + 3, h / 2 + 2, pal::kGreyLight);
    const Tones body = j.Has("fusko") ? tone::kNight : tone::kBrown;
    Blob(img, w / 2 - 7, h / 2 + 1, 14, 13, body);
    Eyes(img, w / 2 + 5, h / 2 + 5, 3, !j.Has("fusko"));
    FillRect(img, w / 2 - 5, h - 3, 3, 2, pal::kBrownDark), FillRect(img, w / 2 + 2, h - 3, 3, 2, pal::kBrownDark);
    Finish(img);
}

void PaintBiter(const Job& j, Image& img) {
    // A dark iron ball that is all mouth: the jaws open and close through the frames.
    const int w = j.w(), h = j.h();
    const bool flash = j.Has("flash") && j.f % 2 == 1;
    const Tones t = flash ? tone::kGhost : j.t;
    Blob(img, 1, 1, w - 2, h - 2, t);
    const int open = j.f % 3 == 0 ? 1 : j.f % 3 == 1 ? 3 : 5;
    const int my = h / 2 + 1;
    FillRect(img, w / 2, my - open / 2, w / 2 - 1, open, pal::kRedDark);
    Teeth(img, w / 2, my - open / 2, w / 2 - 1);
    Teeth(img, w / 2, my + open / 2 - 1, w / 2 - 1);
    Eye(img, w / 2 + 1, 3, 3, true);
    Finish(img);
}

void PaintSpark(const Job& j, Image& img) {
    // An electric ball whose rays turn and flicker through the frames.
    const int w = j.w(), h = j.h();
    const double cx = w / 2.0, cy = h / 2.0, r = std::min(w, h) / 2.0 - 1;
    const bool mask = j.Has("mask");
    for (int k = 0; k < 8 && !mask; ++k) {
        double px = cx + r, py = cy;
        Turn(cx, cy, px, py, k + j.f / 3.0);
        Line(img, static_cast<int>(cx), static_cast<int>(cy), static_cast<int>(px), static_cast<int>(py),
             (k + j.f) % 2 ? pal::kYellow : pal::kCyan);
    }
    const int cr = static_cast<int>(r * 0.6);
    Ball(img, static_cast<int>(cx) - cr, static_cast<int>(cy) - cr, 2 * cr, 2 * cr, {pal::kGold, pal::kYellow, pal::kWhite});
    if (j.Has("giant")) Eyes(img, static_cast<int>(cx) + cr / 2 + 1, static_cast<int>(cy) - 2, 4);
    Finish(img);
}

void PaintSun(const Job& j, Image& img) {
    // A burning sun with an angry face, its rays around it.
    const int w = j.w(), h = j.h();
    const double cx = w / 2.0, cy = h / 2.0;
    for (int k = 0; k < 16; ++k) {
        double px = cx + w / 2.0 - 1, py = cy;
        Turn(cx, cy, px, py, k / 2.0);
        Line(img, static_cast<int>(cx), static_cast<int>(cy), static_cast<int>(px), static_cast<int>(py), k % 2 ? pal::kOrange : pal::kFlame);
    }
    Ball(img, w / 4, h / 4, w / 2, h / 2, tone::kFire);
    Eyes(img, w / 2 + 5, h / 2 - 3, 3, true);
    FillRect(img, w / 2 - 1, h / 2 + 3, 6, 1, pal::kLavaDark);
    Finish(img);
}

void PaintCloudRider(const Job& j, Image& img) {
    // A small figure in goggles riding a cloud; throwing frames hold up what it throws.
    const int w = j.w(), h = j.h();
    const bool throwing = j.Has("throw");
    const int cy = h - 10;
    Blob(img, 3, cy - 12, 10, 11, j.t);
    FillRect(img, 5, cy - 9, 8, 3, pal::kGreyLight), Put(img, 11, cy - 8, pal::kBlack), Put(img, 8, cy - 8, pal::kBlack);
    if (throwing) Ball(img, 9, cy - 18 + (j.f % 2) * 2, 6, 6, j.f < 2 ? tone::kGhost : tone::kRed);
    for (int k = 0; k < 3; ++k) FillEllipse(img, k * 5 - 1, cy - 2 + (k == 1 ? -1 : 1), 8, 9, pal::kWhite);
    FillRect(img, 1, cy + 4 + j.f % 2, w - 2, 2, pal::kGreyLight);
    Put(img, 4, cy + 1, pal::kBlack), Put(img, 7, cy + 1, pal::kBlack);  // the cloud's own eyes
    Finish(img);
}

}  // namespace gamedata::creature

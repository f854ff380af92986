// Walkers: round bodies with eyes and stepping feet, the upright throwers, the heavy walkers, the
// fire-breathing dinosaur and what a stomp leaves of them.
#include <algorithm>

#include "gamedata/CreatureKit.h"

namespace gamedata::creature {

using namespace draw;
namespace pal = palette;

namespace {
// Something the walker carries or wears, by its name.
void Extras(const Job& j, Image& img, int bx, int by, int bw, int bh) {
    if (j.Has("quillop") || j.Has("spike")) SpikesUp(img, bx + 1, by + 2, std::max(1, (bw - 2) / 4), 4, pal::kGreyLight);
    if (j.Has("puffnik")) FillRect(img, bx + bw - 1, by + bh / 2, 3, 3, pal::kGreyDark);  // the ball's snout
    if (j.Has("flitzo")) FillRect(img, bx + bw - 1, by + bh / 2 - 1, 3, 2, pal::kGold);   // a beak
    if (j.Has("glazzo")) Line(img, bx + 2, by + 2, bx + bw / 2, by + 1, pal::kWhite);
    if (j.Has("durglemole")) FillRect(img, bx + bw - 2, by + bh / 2, 3, 2, pal::kPink);  // the nose
    if (j.Has("fusko") || j.Has("tinkrel")) {
        // The wind-up key on the back, turning from frame to frame.
        const int kx = bx - 1, ky = by + bh / 2;
        FillRect(img, kx - 1, ky, 2, 1, pal::kGreyLight);
        if (j.f % 2) FillRect(img, kx - 3, ky - 2, 2, 5, pal::kGreyLight);
        else FillRect(img, kx - 4, ky - 1, 4, 3, pal::kGreyLight);
    }
    if (j.Has("fusko") || j.Has("dulgam")) {
        // The bomb's fuse with its spark.
        Line(img, bx + bw / 2, by, bx + bw / 2 + 1, by - 2, pal::kTan);
        Put(img, bx + bw / 2 + 1 + j.f % 2, by - 3, j.f % 2 ? pal::kYellow : pal::kFlame);
    }
}
}  // namespace

void PaintWalker(const Job& j, Image& img) {
    const int w = j.w(), h = j.h();
    const bool hop = (j.Has("zibbit") || j.Has("flitzo") || j.Has("jump")) && j.f % 2 == 1;
    const int feetH = std::max(2, h / 8);
    const int lift = hop ? std::max(1, h / 8) : 0;
    // A bubble around the walker: the bubble is the sprite, the walker sits in its middle.
    if (j.Has("bubble")) {
        FillEllipse(img, 0, 0, w, h, pal::kSkyLight);
        FillEllipse(img, 2, 2, w - 4, h - 4, pal::kClear);
        Put(img, w / 4, h / 4 + j.f, pal::kWhite);
        Image sub = Blank(w / 2, h / 2);
        const int sw = sub.width, sh = sub.height;
        Blob(sub, 1, 1, sw - 2, sh - 3, j.t);
        Eyes(sub, sw - 3, sh / 3, 3, true);
        Feet(sub, sw / 2, sh, sw / 4, j.f, pal::kBrownDark);
        Finish(sub);
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x)
                if (sub.At(x, y) >> 24) Put(img, w / 4 + x, h / 4 + y, sub.At(x, y));
        return;
    }
    // Inside a brick: the brick with the walker's eyes looking out, winding up frame by frame.
    if (j.Has("brick")) {
        const int squat = std::min(j.f, 3) - (j.f >= 4 ? 2 : 0);
        const int top = 3 + squat;
        Slab(img, 0, top, w, h - top - 2, {pal::kBrownDark, pal::kBrick, pal::kMortar});
        for (int y = top + 5; y < h - 2; y += 5) FillRect(img, 1, y, w - 2, 1, pal::kMortar);
        Eyes(img, w - 3, top + 2, 2, true);
        Feet(img, w / 2, h, 4, j.f, pal::kBrownDark);
        Finish(img);
        return;
    }
    const int bx = 1, by = 1 + std::max(1, h / 10) - lift, bw = w - 2, bh = h - by - feetH - lift - 1 + 1;
    Blob(img, bx, by, bw, bh, j.t);
    // A paler face and belly on the right, then the eyes.
    const bool angry = j.Has("pudro") || j.Has("glazzo") || j.Has("mole") || j.Has("korrip");
    const int eh = std::max(2, bh / 4);
    Eyes(img, bx + bw - 2, by + bh / 4, eh, angry);
    if (bh >= 10) FillRect(img, bx + bw - 6, by + bh / 4 + eh + 2, 4, 1, pal::kBlack);  // mouth
    if (!hop) Feet(img, w / 2, h, std::max(2, w / 5), j.f, pal::kBrownDark);
    else FillRect(img, w / 2 - 3, h - feetH - 1, 6, 2, pal::kBrownDark);
    Extras(j, img, bx, by, bw, bh);
    Finish(img);
}

void PaintMaskedWalker(const Job& j, Image& img) {
    // A round-shouldered body in a robe with a white mask for a face.
    const int w = j.w(), h = j.h();
    const int s = w / 16;  // 1 for the small kind, 2 for the big one
    Blob(img, 1, h / 8, w - 2, h - h / 8 - 2 * s, j.t);
    FillRect(img, w / 2 - 1, h / 5, w / 2 - s, h / 2, pal::kWhite);  // the mask
    FillRect(img, w - 4 * s - 1, h / 5 + 3 * s, s, 2 * s, pal::kBlack);
    FillRect(img, w - 7 * s - 1, h / 5 + 3 * s, s, 2 * s, pal::kBlack);
    FillRect(img, w - 6 * s - 1, h / 5 + 7 * s, 2 * s, s, pal::kBlack);
    Feet(img, w / 2, h, w / 5, j.f, pal::kBrownDark);
    if (j.Has("big")) FillRect(img, 0, 0, w, 2, pal::kTan);  // the platform it carries
    Finish(img);
}

void PaintUpright(const Job& j, Image& img) {
    // A helmeted thrower standing on two feet, its arm up with what it throws on the throwing frames.
    const int w = j.w(), h = j.h();
    const bool throwing = j.Has("throw") || j.Has("spit");
    const int hx = w / 2 - 3, hy = 1;
    Blob(img, 2, h / 3, w - 5, h - h / 3 - 3, tone::kSand);                   // belly
    Blob(img, 1, h / 3 + 1, w / 2, h - h / 3 - 4, j.t);                        // shell on the back
    Blob(img, hx, hy, 9, 9, {pal::kTan, pal::kSkin, pal::kCream});             // head
    FillRect(img, hx, hy, 9, 3, j.t.body);                                     // helmet
    Eye(img, hx + 6, hy + 3, 3);
    Feet(img, w / 2, h, 3, j.f, pal::kGoldDark);
    const bool up = throwing ? j.f % 2 == 1 : j.f % 2 == 0;
    const int ax = w - 3, ay = up ? 2 : h / 2;
    FillRect(img, ax, ay, 2, 3, pal::kSkin);
    if (throwing || j.f % 2 == 0) {
        const int ix = ax - 1, iy = ay - 3;
        if (j.Has("hammer") || j.Has("brunt")) FillRect(img, ix, iy, 4, 2, pal::kGreyDark), FillRect(img, ix + 1, iy + 2, 1, 2, pal::kBrown);
        else if (j.Has("fire")) Flame(img, ix, iy - 1, 4, 5, j.f, 0);
        else if (j.Has("boomerang")) Line(img, ix, iy, ix + 3, iy + 2, pal::kGold), Line(img, ix, iy, ix + 3, iy - 1, pal::kGold);
    }
    Finish(img);
}

void PaintHeavy(const Job& j, Image& img) {
    // A big stocky body: the sumo stomps (a foot raised), the charger lowers its horned head.
    const int w = j.w(), h = j.h();
    const bool charger = j.Has("tunbar");
    const int lift = j.Has("stomp") || j.Has("jump") ? (j.f % 2 ? 6 : 2) : 0;
    Blob(img, 1, 4, w - 3, h - 9, j.t);
    Blob(img, 4, h / 3, w - 9, h / 2 - 2, tone::kSand);
    if (charger) {
        FillRect(img, w - 8, 6, 6, 6, j.t.light);                  // the helmet's front
        FillRect(img, w - 3, 4, 2, 2, pal::kWhite);                 // horn
        Eyes(img, w - 4, 8, 3, true);
    } else {
        Eyes(img, w - 4, 7, 3, j.Has("stomp"));
        FillRect(img, w - 9, 13, 5, 1, pal::kBlack);
    }
    FillRect(img, 3, h - 5, 7, 5 - (lift ? 0 : 0), pal::kBrownDark);
    FillRect(img, w - 11, h - 5 - lift, 7, 5, pal::kBrownDark);
    if (j.Has("hurt")) FillRect(img, w / 2 - 1 + (j.f % 3) - 1, 1, 3, 3, pal::kYellow);  // stars of a daze
    if (!lift && !j.Has("hurt")) FillRect(img, w / 2 + (j.f % 2) * 3, h - 4, 2, 2, pal::kGoldDark);
    Finish(img);
}

void PaintSquashed(const Job& j, Image& img) {
    // What a stomp leaves: the body pressed flat on the floor, eyes shut.
    const int w = j.w(), h = j.h();
    const auto b = j.s.box.value_or(std::array<int, 4>{0, h / 2, w - 1, h - 1});
    const int top = std::max(b[1], h - 7);
    Blob(img, 1, top, w - 2, h - top, j.t);
    FillRect(img, w - 8, top + 2, 2, 1, pal::kBlack);
    FillRect(img, w - 5, top + 2, 2, 1, pal::kBlack);
    Finish(img);
}

void PaintDino(const Job& j, Image& img) {
    // A small dinosaur: long head forward, a tail behind, breathing fire on its blowing frames.
    const int w = j.w(), h = j.h();
    Blob(img, 1, 6, w - 6, h - 9, j.t);
    Blob(img, w - 8, 2, 7, 7, j.t);
    Eye(img, w - 4, 3, 2);
    FillRect(img, 0, h - 6, 3, 2, j.t.body);  // tail
    SpikesUp(img, 3, 6, 2, 3, pal::kOrange);
    Feet(img, w / 2 - 1, h, 3, j.f, j.t.dark);
    if (j.Has("blow")) {
        FillRect(img, w - 3, 6, 2, 1 + j.f, pal::kBlack);  // the mouth opens
        Put(img, w - 1, 6, j.f % 2 ? pal::kYellow : pal::kFlame);
    }
    Finish(img);
}

}  // namespace gamedata::creature

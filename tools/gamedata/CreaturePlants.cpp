// Plants: the biting pipe plants (a spotted head with lips on a leafy stem, turned along their pipe),
// the fire-spitting flowers and blossoms, the cactus stacks and the caterpillar.
#include <algorithm>

#include "gamedata/CreatureKit.h"

namespace gamedata::creature {

using namespace draw;
namespace pal = palette;

namespace {
// The biting head in a box, mouth to the top, opening with `open` (0..3).
void Head(Image& img, int x, int y, int w, int h, const Tones& t, int open) {
    Blob(img, x, y, w, h, t);
    for (int k = 0; k < 3; ++k) FillRect(img, x + 2 + k * (w - 5) / 2, y + h / 2 + (k % 2) * 2, 2, 2, pal::kWhite);
    const int gap = open + 1;
    FillRect(img, x + w / 2 - gap / 2, y, gap, h / 2, pal::kRedDark);
    FillRect(img, x + w / 2 - gap / 2 - 1, y, 1, h / 2, pal::kWhite);
    FillRect(img, x + w / 2 + (gap + 1) / 2, y, 1, h / 2, pal::kWhite);
}

// Turns a picture drawn upright (head at the top) to face right: the side plants.
Image ToSide(const Image& up) {
    Image out = Blank(up.height, up.width);
    for (int y = 0; y < up.height; ++y)
        for (int x = 0; x < up.width; ++x) out.At(up.height - 1 - y, x) = up.At(x, y);
    return out;
}
}  // namespace

void PaintPipePlant(const Job& j, Image& img) {
    const bool side = j.w() > j.h();
    const int w = side ? j.h() : j.w(), h = side ? j.w() : j.h();
    Image up = Blank(w, h);
    const bool fire = j.Has("fire");
    const bool walking = j.Has("walk");
    const int open = fire ? (j.f % 2 ? 3 : 0) : (j.f % 2 ? 3 : 1);
    const int headH = std::min(h / 2 + 2, w + 2);
    const int stemTop = headH - 2, stemBottom = walking ? h - 4 : h;
    FillRect(up, w / 2 - 1, stemTop, 3, stemBottom - stemTop, pal::kGreenDark);
    // Leaves on the stem, one up and one down by frame.
    const int ly = stemTop + (stemBottom - stemTop) / 2;
    FillEllipse(up, w / 2 - 6, ly - 1 - (j.f % 2), 5, 3, pal::kGreen);
    FillEllipse(up, w / 2 + 2, ly + (j.f % 2), 5, 3, pal::kGreen);
    if (j.Has("jump")) FillRect(up, w / 2 - 4, h - 2 - (j.f % 4), 8, 2, pal::kGreenLight);  // the roots trailing
    const int hw = std::min(w, 16) - 2;
    Head(up, w / 2 - hw / 2, (j.Has("jump") ? (j.f % 4) : 0) + (walking ? (j.Has("2") ? 6 : 7) : 0), hw, headH - 1, j.t, open);
    if (fire) {
        // The head turns toward the player: frame pairs lean it to each diagonal.
        const int lean = (j.f / 2) % 4;
        FillRect(up, w / 2 + (lean < 2 ? 2 : -4), 1 + (lean % 2) * 3, 2, 2, pal::kBlack);
        if (j.f % 2) Put(up, w / 2, 0, pal::kYellow);
    }
    if (walking) {
        FillRect(up, w / 2 - 5 + (j.f % 2), h - 3, 4, 3, pal::kGoldDark);
        FillRect(up, w / 2 + 1 - (j.f % 2), h - 3, 4, 3, pal::kGoldDark);
        FillRect(up, w / 2 - 4, h - 5, 8, 2, pal::kGreen);
    }
    Finish(up);
    img = side ? ToSide(up) : up;
}

void PaintFlower(const Job& j, Image& img) {
    const int w = j.w(), h = j.h();
    // The caterpillar's flower alone: a small daisy.
    if (j.Has("crawmel_flower")) {
        FillEllipse(img, 0, 0, w, h - 2, pal::kWhite);
        FillEllipse(img, w / 2 - 2, h / 2 - 3, 4, 4, pal::kGold);
        FillRect(img, w / 2, h - 3, 1, 3, pal::kGreen);
        return;
    }
    // The volcano blossom: a squat bulb on the ground that swells through its long loop and spits.
    if (j.Has("vulcano")) {
        const int phase = j.f * 8 / std::max(1, j.frames());
        const int swell = phase < 6 ? phase / 2 : 4 - (phase - 6) * 2;
        Blob(img, w / 2 - 8 - swell, h - 10 - swell, 16 + 2 * swell, 10 + swell, tone::kLava);
        FillRect(img, w / 2 - 2, h - 11 - swell, 4, 2, pal::kLavaDark);
        FillRect(img, 2 + (j.f % 4), h - 3, 6, 3, pal::kGreen), FillRect(img, w - 8 - (j.f % 4), h - 3, 6, 3, pal::kGreen);
        if (phase >= 6) Put(img, w / 2, 1 + (j.f % 3), pal::kYellow);
        Finish(img);
        return;
    }
    const bool blossom = j.Has("blossom");
    const bool spit = j.Has("spit") || (j.Has("fumbrel") && j.f == 2) || j.Has("jump");
    // Petals around a face, a stem and two leaves below.
    const int face = std::min(w, h) * (blossom ? 5 : 6) / 10;
    const int cx = w / 2, cy = blossom ? h / 2 - 2 : face / 2 + 2;
    const int sway = j.f % 2;
    for (int k = 0; k < 8; ++k) {
        double px = cx + face * 0.65, py = cy;
        Turn(cx, cy, px, py, k + sway * 0.5);
        FillEllipse(img, static_cast<int>(px) - face / 4 - 1, static_cast<int>(py) - face / 4 - 1, face / 2 + 2, face / 2 + 2, j.t.body);
    }
    FillRect(img, cx - 1, cy, 2, h - cy, pal::kGreenDark);
    FillEllipse(img, cx - 6, h - 5 - sway, 6, 3, pal::kGreen), FillEllipse(img, cx + 1, h - 4 + sway - 1, 6, 3, pal::kGreen);
    Blob(img, cx - face / 2, cy - face / 2, face, face, {pal::kGoldDark, pal::kGold, pal::kYellow});
    Eyes(img, cx + face / 2 - 1, cy - face / 4, std::max(2, face / 4), true);
    if (spit) FillEllipse(img, cx, cy + face / 8, face / 3, face / 3, pal::kRedDark);
    Finish(img);
}

void PaintCactus(const Job& j, Image& img) {
    // A cactus segment with a face: frame 0 the top one with a flower, frame 1 one with another on it.
    const int w = j.w(), h = j.h();
    Blob(img, 1, 0, w - 2, h, j.t);
    for (int x = 3; x < w - 3; x += 3) FillRect(img, x, 2, 1, h - 4, j.t.dark);
    Put(img, 1, 5, pal::kWhite), Put(img, w - 2, 9, pal::kWhite), Put(img, 2, 11, pal::kWhite);
    Eyes(img, w - 3, 5, 3, j.Has("green"));
    FillRect(img, w - 7, 10, 4, 1, pal::kBlack);
    if (j.f == 0) FillRect(img, w / 2 - 2, 0, 4, 2, pal::kPink);
    Finish(img);
}

void PaintCaterpillar(const Job& j, Image& img) {
    // The caterpillar's head (a flower on the calm one) or one of its round body segments.
    const int w = j.w(), h = j.h();
    const bool mad = j.Has("mad");
    const Tones t = mad ? tone::kRed : tone::kGold;
    const int bob = j.f % 2;
    if (j.Has("body")) {
        Blob(img, 0, 2 + bob, w, w - 1, t);
        FillRect(img, 2 + (j.f % 4) * 2, w + 1 + bob, 2, 3, pal::kBrownDark);
        FillRect(img, w - 4 - (j.f % 4), w + 1 + bob, 2, 3, pal::kBrownDark);
        Finish(img);
        return;
    }
    const int top = h - 15;
    Blob(img, 1, top + bob, w - 2, 14, t);
    Eyes(img, w - 2, top + 4 + bob, 3, mad);
    FillRect(img, w - 6, top + 10 + bob, 3, 1, pal::kBlack);
    if (!mad) {
        FillEllipse(img, 3, top - 7 + bob, 8, 7, pal::kWhite);
        FillEllipse(img, 5, top - 5 + bob, 4, 3, pal::kGold);
    }
    Finish(img);
}

}  // namespace gamedata::creature

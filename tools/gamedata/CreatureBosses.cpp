// Bosses: the casting turtles (walking, casting with a wand, spinning in their shell, leaping), the
// big walkers, the castle boss and its bridge and axe, the platform wheel's hub, the boss door, the
// statues and the item a beaten boss leaves.
#include <algorithm>
#include <cmath>

#include "gamedata/CreatureKit.h"

namespace gamedata::creature {

using namespace draw;
namespace pal = palette;

namespace {
// A caster standing in a box of w x h from (x, y): shell behind, head with glasses in front, a wand.
void Caster(Image& img, int x, int y, int w, int h, const Tones& t, int step, bool wide) {
    const Tones skin{pal::kGoldDark, pal::kGold, pal::kYellow};
    Blob(img, x + 1, y + h / 3, w * 2 / 3, h * 2 / 3 - 3, t);                     // shell
    for (int k = x + 3; k < x + w * 2 / 3 - 1; k += 5) FillRect(img, k, y + h / 3 + 3, 2, 2, pal::kWhite);
    Blob(img, x + w / 3, y + h / 3 + 2, w / 2, h / 2, {pal::kTan, pal::kCream, pal::kWhite});  // belly
    const int hs = std::min(w / 2, 14);
    Blob(img, x + w - hs - 1, y + 1, hs, hs - 2, skin);                           // head
    Eye(img, x + w - 5, y + hs / 3, 3, true);
    FillRect(img, x + w - hs, y + hs / 3 - 1, hs - 1, 1, pal::kBlack);           // spectacles' bar
    FillRect(img, x + w - 6, y + hs / 3 + 4, 4, 1, pal::kRedDark);
    if (wide) SpikesUp(img, x + 2, y + h / 3 + 1, (w * 2 / 3 - 2) / 5, 5, pal::kWhite);
    FillRect(img, x + w / 3 + (step ? 0 : 3), y + h - 3, 5, 3, skin.dark);
    FillRect(img, x + w * 2 / 3 - (step ? 0 : 3), y + h - 3, 5, 3, skin.dark);
}
}  // namespace

void PaintCaster(const Job& j, Image& img) {
    const int w = j.w(), h = j.h();
    const bool wide = j.Has("havrel") || j.Has("galk") || j.Has("ambrisk");
    // In the shell: spinning, the seam going round.
    if (j.Has("shell")) {
        Blob(img, 1, 1, w - 2, h - 2, j.t);
        FillRect(img, 1, h / 2 + 2, w - 2, 2, pal::kCream);
        const int seam = 2 + (j.f * (w - 6)) / std::max(1, j.frames());
        FillRect(img, seam, 3, 3, h / 2 - 2, j.t.light);
        Finish(img);
        return;
    }
    // Leaping: the shell tucked, its feet (on the box's bottom row, as every pose's are) kicking
    // and the shell bobbing through the frames.
    if (j.Has("jump")) {
        const int bob = (j.f % 4 == 1 || j.f % 4 == 2) ? 1 : 0;
        Blob(img, 1, 1 + bob, w - 2, h - 5, j.t);
        FillRect(img, 3 + (j.f % 4), 4 + bob, 2, 2, pal::kWhite);
        FillRect(img, 2 + (j.f % 2), h - 3, 4, 3, pal::kGoldDark), FillRect(img, w - 6 - (j.f % 2), h - 3, 4, 3, pal::kGoldDark);
        Finish(img);
        return;
    }
    const bool attack = j.Has("attack");
    const int bw = attack ? std::min(w - 6, wide ? 34 : 30) : w - 2;
    const int ox = attack ? std::min(w - bw - 1, 16 - bw / 2 + 2) : 1;
    const int oy = h - 32 + (attack ? 0 : 0);
    Caster(img, std::max(0, ox), std::max(0, oy), bw, 32, j.t, j.f % 2, wide);
    // The wand: held low while walking; raised and glowing, the spell growing, while casting.
    const int wx = std::max(0, ox) + bw - 3;
    const int raise = attack ? std::min(j.f, 4) : 0;
    const int wy = std::max(0, oy) + 18 - raise * 3;
    Line(img, wx, wy, std::min(w - 1, wx + 3), wy - 5, pal::kBrown);
    const int glow = attack ? 1 + (j.f % 4) : 1;
    FillRect(img, std::min(w - 1, wx + 3) - glow / 2, wy - 6 - glow / 2, glow, glow, attack && j.f >= 4 ? pal::kPink : pal::kYellow);
    Finish(img);
}

void PaintBigBoss(const Job& j, Image& img) {
    const int w = j.w(), h = j.h();
    // The castle boss: a horned, spiked beast with a flaming mouth on its breathing frames.
    if (j.Has("grothmar")) {
        const int mouth = j.f % 3 == 2;
        const int step = j.f % 2;
        Blob(img, 1, 14, w - 6, h - 18, tone::kGreen);
        SpikesUp(img, 3, 16, 3, 5, pal::kWhite);
        Blob(img, 8, 20, w - 14, h - 26, tone::kSand);
        Blob(img, w - 15, 5, 14, 12, tone::kGreen);
        FillRect(img, w - 12, 2, 2, 4, pal::kCream), FillRect(img, w - 7, 2, 2, 4, pal::kCream);  // horns
        Eye(img, w - 6, 8, 3, true);
        FillRect(img, w - 7, 13, 6, 1 + mouth * 2, pal::kRedDark);
        if (mouth) Put(img, w - 1, 14, pal::kYellow);
        FillRect(img, 5 + step * 2, h - 4, 7, 4, pal::kGreenDark), FillRect(img, w - 13 - step * 2, h - 4, 7, 4, pal::kGreenDark);
        FillRect(img, 0, h / 2, 3, 4, pal::kGreen);  // tail
        Finish(img);
        return;
    }
    // The jumping mini-boss: a big round body on strong legs, squashing and stretching; its hurt
    // frames squint.
    if (j.Has("vumba")) {
        const bool hurt = j.Has("hurt");
        const int squash = (j.f % 3) - 1;
        const int top = 4 + squash * 2;
        Blob(img, 2, top, w - 4 - (j.Has("misc") ? 2 : 0), h - top - 4, j.t);
        if (hurt) FillRect(img, w - 9, top + 7, 3, 1, pal::kBlack), FillRect(img, w - 5, top + 7, 3, 1, pal::kBlack);
        else Eyes(img, w - 5, top + 5, 5, true);
        Teeth(img, w - 12, top + 14, 8);
        FillRect(img, 6 + (j.f % 2) * 2, h - 4, 7, 4, j.t.dark), FillRect(img, w - 14 - (j.f % 2) * 2, h - 4, 7, 4, j.t.dark);
        if (j.Has("misc") && j.f == 2) FillRect(img, w - 4, top + 2, 3, 3, pal::kYellow);
        Finish(img);
        return;
    }
    // The dream-world bosses: a tall queen with a crown and sceptre, a round bomb-throwing king.
    const bool hurt = j.Has("hurt");
    if (j.Has("quenna")) {
        Blob(img, 2, 10, w - 4, h - 12, j.t);
        Blob(img, w / 2 - 5, 3, 10, 10, tone::kSand);
        SpikesUp(img, w / 2 - 5, 3, 2, 5, pal::kGold);
        if (hurt) FillRect(img, w / 2, 7, 4, 1, pal::kBlack);
        else Eye(img, w / 2 + 2, 6, 3);
        const int arm = j.Has("shoot") && j.f % 2 ? 10 : 18;
        FillRect(img, w - 3, arm, 2, 8, pal::kGold);
        FillRect(img, 4 + j.f % 2, h - 3, 4, 3, pal::kPurple), FillRect(img, w - 8 - j.f % 2, h - 3, 4, 3, pal::kPurple);
        Finish(img);
        return;
    }
    // The vintrob and any other walking boss: a round body under a crown that reaches the top row.
    Blob(img, 1, 5 + (j.f % 2), w - 2, h - 9 - (j.f % 2), j.t);
    FillRect(img, w / 2 - 6, 3, 12, 3, pal::kGold);
    SpikesUp(img, w / 2 - 6, 2, 3, 4, pal::kGold);
    if (hurt) FillRect(img, w - 9, 16, 3, 1, pal::kBlack), FillRect(img, w - 5, 16, 3, 1, pal::kBlack);
    else Eyes(img, w - 3, 14, 4, true);
    FillRect(img, w - 10, 22, 6, 2, pal::kRedDark);
    FillRect(img, 4 + (j.f % 3), h - 4, 6, 4, pal::kBrownDark), FillRect(img, w - 10 - (j.f % 3), h - 4, 6, 4, pal::kBrownDark);
    Finish(img);
}

void PaintWheel(const Job& j, Image& img) {
    // The hub: a solid iron wheel, its rim darker, spokes and a bolted centre.
    const int w = j.w(), h = j.h();
    const double cx = w / 2.0, cy = h / 2.0, r = std::min(w, h) / 2.0 - 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (d <= r) Put(img, x, y, d > r - 2 ? pal::kStoneDark : d > r - 5 ? pal::kStone : pal::kGreyDark);
        }
    for (int k = 0; k < 8; ++k) {
        double px = cx + r - 3, py = cy;
        Turn(cx, cy, px, py, k);
        for (int t = -1; t <= 1; ++t)
            Line(img, static_cast<int>(cx) + t, static_cast<int>(cy), static_cast<int>(px) + t, static_cast<int>(py), pal::kGrey);
    }
    Ball(img, static_cast<int>(cx) - 10, static_cast<int>(cy) - 10, 20, 20, tone::kGold);
    Finish(img);
}

void PaintBossDoor(const Job& j, Image& img) {
    // The door built up over the wall: more of its planks with each frame, the last with its handle.
    const int w = j.w(), h = j.h();
    const int shown = h * (j.f + 1) / std::max(1, j.frames());
    Slab(img, 0, h - shown, w, shown, tone::kStone);
    for (int y = h - shown + 3; y < h; y += 8) FillRect(img, 1, y, w - 2, 1, pal::kStoneDark);
    if (j.f == j.frames() - 1) {
        FillRect(img, 3, 4, w - 6, h - 8, pal::kBrown);
        for (int x = 5; x < w - 3; x += 3) FillRect(img, x, 4, 1, h - 8, pal::kBrownDark);
        FillRect(img, w - 6, h / 2, 2, 3, pal::kGold);
    }
    Finish(img);
}

void PaintBridge(const Job& j, Image& img) {
    // A plank over the lava with a chain hanging under it (it is drawn above its box, so the
    // plank's top is the sprite's top row and the chain reaches down its bottom one).
    const int w = j.w(), h = j.h();
    Slab(img, 0, 0, w, h / 2, tone::kBrown);
    for (int x = 2; x < w; x += 4) Put(img, x, 1, pal::kTan);
    for (int y = h / 2; y < h; y += 3) FillRect(img, w / 2 - 1, y, 3, 2, pal::kGrey), Put(img, w / 2, y, pal::kStoneDark);
}

void PaintAxe(const Job& j, Image& img) {
    // The axe that drops the bridge: a gold blade on a handle.
    const int w = j.w(), h = j.h();
    FillRect(img, 4, 2, 2, h - 3, pal::kBrown);
    FillEllipse(img, 5, 1, w - 6, h / 2 + 2, pal::kGold);
    FillRect(img, 5, 1, 3, h / 2 + 2, pal::kClear);
    FillRect(img, 4, 2, 2, h - 3, pal::kBrown);
    Line(img, w - 2, 3, w - 2, h / 2, pal::kYellow);
    Finish(img);
}

void PaintOrb(const Job& j, Image& img) {
    // What a beaten boss leaves: a glowing gem orb.
    const int w = j.w(), h = j.h();
    Ball(img, 1, 1, w - 2, h - 2, tone::kPurple);
    FillRect(img, w / 2 - 1, h / 2 - 3, 2, 6, pal::kYellow), FillRect(img, w / 2 - 3, h / 2 - 1, 6, 2, pal::kYellow);
    Finish(img);
}

void PaintStatue(const Job& j, Image& img) {
    // A statue of the castle boss: grey stone, or gold for the hopping one.
    const int w = j.w(), h = j.h();
    const Tones t = j.Has("gold") ? tone::kGold : tone::kStone;
    const int lift = j.f % 2 ? 2 : 0;
    Slab(img, 1, h - 6 - lift, w - 2, 6, t);
    Blob(img, 2, h / 3 - lift, w - 8, h - h / 3 - 5, t);
    Blob(img, w - 11, 2 - lift, 10, 9, t);
    FillRect(img, w - 9, 0, 2, 3, t.light);
    Eye(img, w - 5, 4 - lift, 2, true);
    FillRect(img, w - 6, 8 - lift, 5, 1, t.dark);
    Finish(img);
}

}  // namespace gamedata::creature

// The pickups that change the player's form (mushroom-like caps, flowers, suits, the star), the
// shots the forms throw and the shoes the player rides.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "gamedata/LookKit.h"
#include "gamedata/ThingArt.h"

namespace gamedata::thing {

namespace {
namespace p = palette;
using look::Has;
using look::Ramp;
using look::Starts;

// A mushroom-like pickup: a domed cap with spots over a pale stem with eyes, its foot on row `bottom`.
void Shroom(Image& img, int bottom, const Ramp& cap, uint32_t spots) {
    // Assumes a frame at least 16 pixels wide and draws 16 rows ending on row bottom.
    const int top = bottom - 15;
    look::Disc(img, 8, top + 8, 7.5, cap.mid);
    // Clears the three rows under the dome's middle so only its upper half stays. The dark rim is
    // drawn after the clearing, so it survives on the cleared row.
    draw::FillRect(img, 0, top + 8, 16, 3, 0);
    draw::FillRect(img, 1, top + 7, 14, 2, cap.dark);
    look::Disc(img, 5, top + 4, 1.8, spots), look::Disc(img, 11, top + 4, 1.8, spots), look::Disc(img, 8, top + 1.5, 1.2, spots);
    draw::FillRect(img, 4, top + 9, 8, 6, p::kCream);
    draw::FillRect(img, 6, top + 10, 1, 2, p::kBlack), draw::FillRect(img, 9, top + 10, 1, 2, p::kBlack);
    draw::Outline(img, p::kInk);
}

// A flower: a ring of petals around a face, on a stem with two leaves; the petals blink by frame.
void Flower(Image& img, int f, const Ramp& petals) {
    draw::FillRect(img, 7, 9, 2, 7, p::kGreenDark);
    draw::FillRect(img, 2, 12, 5, 2, p::kGreen), draw::FillRect(img, 9, 12, 5, 2, p::kGreen);
    // The petals switch between the light and mid shades each frame. The cream face disc drawn
    // over them leaves only a ring of petals.
    look::Disc(img, 8, 6, 6, f % 2 ? petals.light : petals.mid);
    look::Disc(img, 8, 6, 3.5, p::kCream);
    draw::Put(img, 7, 5, p::kBlack), draw::Put(img, 9, 5, p::kBlack);
    draw::Outline(img, p::kInk);
}

// A suit folded as a pickup: a small garment in its colours with the form's sign on it.
void Suit(Image& img, const Ramp& ramp, uint32_t sign) {
    draw::FillRect(img, 3, 4, 10, 10, ramp.mid);
    draw::FillRect(img, 1, 4, 3, 5, ramp.mid), draw::FillRect(img, 12, 4, 3, 5, ramp.mid);
    draw::FillRect(img, 3, 4, 10, 1, ramp.light);
    // Clears a 4x2 notch at the top middle for the neck opening. This runs after the light top
    // edge so the notch cuts through it.
    draw::FillRect(img, 6, 3, 4, 2, 0);
    draw::FillRect(img, 6, 7, 4, 4, sign);
    draw::FillRect(img, 3, 13, 10, 1, ramp.dark);
    draw::Outline(img, p::kInk);
}

// A ball-shaped shot: a hot or cold core that turns by frame.
void Shot(Image& img, int f, double cx, double cy, double r, const Ramp& ramp) {
    look::Disc(img, cx, cy, r, ramp.mid);
    look::Disc(img, cx, cy, r * 0.55, ramp.light);
    // The dark spot moves a quarter turn per frame at 0.7 of the radius. With y pointing down,
    // frame 0 puts it right, frame 1 below, frame 2 left and frame 3 above.
    const double a = f * M_PI / 2;
    // The spot's radius never drops below 1, so small shots still show it.
    look::Disc(img, cx + std::cos(a) * r * 0.7, cy + std::sin(a) * r * 0.7, std::max(1.0, r * 0.3), ramp.dark);
    draw::Outline(img, p::kInk);
}

// A shoe to ride: a boot in its kind's colour, its toe forward, stepping by frame.
void Shoe(Image& img, int f, const Ramp& ramp, bool wings) {
    const int w = img.width, h = img.height, dy = f % 2;
    // The boot is anchored to the bottom-right 16x16 corner of the frame. The wings can extend to
    // the left of that corner.
    const int x0 = w - 16, y0 = h - 16;
    draw::FillRect(img, x0 + 2, y0 + 3 + dy, 8, 10, ramp.mid);
    draw::FillRect(img, x0 + 2, y0 + 9 + dy, 13, 5, ramp.mid);
    draw::FillRect(img, x0 + 2, y0 + 3 + dy, 8, 2, ramp.light);
    // The sole is not moved by dy, so on odd frames the upper boot drops a row onto a fixed sole.
    draw::FillRect(img, x0 + 2, y0 + 14, 13, 2, ramp.dark);
    look::Eye(img, x0 + 11, y0 + 10 + dy);
    if (wings) look::Disc(img, x0 - 2, y0 + 4 - dy * 2, 5, p::kWhite);
    draw::Outline(img, p::kInk);
}

// Maps an item's name, without its "spr_" prefix, to its colour ramp. The same table serves
// mushrooms, flowers and suits.
const std::map<std::string, Ramp>& ItemRamps() {
    static const std::map<std::string, Ramp> ramps = {
        {"mushroom", {p::kRedDark, p::kRed, p::kPink}},
        {"bombshroom", {p::kBlack, p::kStoneDark, p::kStone}},
        {"propellershroom", {p::kBlueDark, p::kBlue, p::kSky}},
        {"beeshroom", {p::kGoldDark, p::kYellow, p::kCream}},
        {"walljumpshroom", {p::kPurple, p::kPink, p::kCream}},
        {"rockshroom", {p::kStoneDark, p::kStone, p::kGrey}},
        {"pullmush", {p::kPurpleDark, p::kPurple, p::kViolet}},
        {"poison", {p::kPurpleDark, p::kPurple, p::kViolet}},
        {"1up", {p::kGreenDark, p::kGreen, p::kGreenLight}},
        {"fireflower", {p::kRedDark, p::kRed, p::kOrange}},
        {"iceflower", {p::kWater, p::kCyan, p::kSkyLight}},
        {"superflower", {p::kGoldDark, p::kGold, p::kYellow}},
        {"boomerangflower", {p::kGreenDark, p::kOlive, p::kGreenLight}},
        {"cloudflower", {p::kGrey, p::kGreyLight, p::kWhite}},
        {"pyreflower", {p::kLavaDark, p::kLava, p::kFlame}},
        {"hammersuit", {p::kStoneDark, p::kGreyDark, p::kGrey}},
        {"brakkasuit", {p::kRedDark, p::kOrange, p::kGold}},
        {"frogsuit", {p::kGreenDark, p::kGreen, p::kGreenLight}},
        {"ninjasuit", {p::kNavy, p::kPurpleDark, p::kPurple}},
        {"penguinsuit", {p::kBlack, p::kNight, p::kStoneDark}},
        {"flintaksuit", {p::kBrownDark, p::kBrownDark, p::kBrown}},
        {"karatesuit", {p::kGreyLight, p::kCream, p::kWhite}},
    };
    return ramps;
}

}  // namespace

bool PaintItem(const SpriteRec& s, int f, Image& img) {
    const std::string& n = s.name;
    // Removes the "spr_" prefix so the key matches ItemRamps. A name without the prefix is used as
    // it is.
    const std::string key = Starts(n, "spr_") ? n.substr(4) : n;
    const auto ramp = ItemRamps().find(key);
    const int w = s.width, h = s.height;
    // A mushroom needs both an entry in the table and a mushroom-like name. "spr_pullmush"
    // qualifies through "mush", while "spr_fireflower" falls through to the flower branch.
    if (ramp != ItemRamps().end() && (Has(key, "shroom") || Has(key, "mush") || key == "poison" || key == "1up")) {
        // The pickup stands on the frame's last row. Only poison gets black spots; every other
        // mushroom gets white ones.
        Shroom(img, h - 1, ramp->second, key == "poison" ? p::kBlack : p::kWhite);
        if (key == "propellershroom") {
            const int span = f % 2 ? 6 : 2;
            draw::FillRect(img, 8 - span, 0, span * 2, 2, p::kGreyLight), draw::FillRect(img, 7, 2, 2, 3, p::kGrey);
            // The propeller is drawn after the mushroom's outline, so it is outlined again.
            draw::Outline(img, p::kInk);
        } else if (key == "bombshroom") {
            // The fuse and spark are added after the outline, so they stay unoutlined.
            draw::Line(img, 8, 4, 11, 0, p::kBrown), draw::Put(img, 12, 0, p::kFlame);
        }
    } else if (ramp != ItemRamps().end() && Has(key, "flower")) {
        Flower(img, f, ramp->second);
    } else if (ramp != ItemRamps().end() && Has(key, "suit")) {
        // Penguin suits get a white sign and karate suits a black one. Every other suit gets
        // cream.
        Suit(img, ramp->second, key == "penguinsuit" ? p::kWhite : key == "karatesuit" ? p::kBlack : p::kCream);
    } else if (n == "spr_star") {
        look::Star(img, 8, 8.5, 7.5, 0, f % 2 ? p::kGold : p::kYellow);
        draw::Put(img, 6, 7, p::kBlack), draw::Put(img, 9, 7, p::kBlack);
        draw::Outline(img, p::kInk);
    } else if (n == "spr_leaf") {
        // A falling leaf rocking side to side.
        const int tilt = f - 1;
        for (int y = 0; y < 12; ++y) {
            // The row's half-width follows a sine arch: 1 at the top row, rising to 5 in the
            // middle rows, and narrowing again by row 11.
            const int half = static_cast<int>(std::lround(std::sin((y + 1) * M_PI / 13) * 5));
            draw::FillRect(img, 8 - half + tilt * (y - 6) / 6, 2 + y, half * 2, 1, p::kOrange);
        }
        draw::Line(img, 8 - tilt, 3, 8 + tilt, 14, p::kBrownDark);
        draw::Outline(img, p::kInk);
    } else if (n == "spr_carrot") {
        // The carrot narrows as it goes down: row 0 is 7 wide, starting at x 5, and row 9 is a
        // single pixel at x 8.
        for (int y = 0; y < 10; ++y) draw::FillRect(img, 8 - (10 - y) / 3, 5 + y, (10 - y) / 3 * 2 + 1, 1, p::kOrange);
        draw::FillRect(img, 6, 0, 1, 5, p::kGreen), draw::FillRect(img, 8, 0, 1, 5, p::kGreenLight), draw::FillRect(img, 10, 1, 1, 4, p::kGreen);
        draw::Outline(img, p::kInk);
    } else if (n == "spr_acorn") {
        look::Disc(img, 8, 11, 5.5, p::kTan);
        draw::FillRect(img, 2, 4, 12, 5, p::kBrown), draw::FillRect(img, 7, 1, 2, 3, p::kBrownDark);
        draw::Outline(img, p::kInk);
    } else if (n == "spr_blueshell") {
        look::Ball(img, 8, 9, 6.5, {p::kBlueDark, p::kBlue, p::kSky});
        draw::FillRect(img, 2, 11, 12, 2, p::kCream);
        draw::Outline(img, p::kInk);
    } else if (n == "spr_regalcrown") {
        draw::FillRect(img, 2, 8, 12, 5, p::kGold);
        for (int k = 0; k < 3; ++k) draw::FillRect(img, 2 + k * 5, 4, 2, 4, p::kGold);
        look::Disc(img, 8, 10.5, 1.5, p::kRed);
        draw::Outline(img, p::kInk);
    } else if (n == "spr_superball") {
        look::Ball(img, 4, 4, 3, {p::kGoldDark, p::kYellow, p::kWhite});
    } else if (n == "spr_hammer2") {
        // A thrown hammer: head and handle turning a quarter each frame.
        Image hammer = draw::Blank(16, 16);
        draw::FillRect(hammer, 4, 2, 8, 5, p::kGrey), draw::FillRect(hammer, 4, 2, 8, 1, p::kGreyLight);
        draw::FillRect(hammer, 7, 7, 2, 8, p::kBrown);
        look::Rotate(hammer, f);
        draw::Outline(hammer, p::kInk);
        // The hammer is drawn on its own 16x16 canvas and rotated there, then stamped into the
        // middle of the sprite.
        look::Stamp(img, hammer, (w - 16) / 2, (h - 16) / 2);
    } else if (n == "spr_shuriken") {
        draw::Line(img, 0, 0, 7, 7, p::kGreyLight), draw::Line(img, 7, 0, 0, 7, p::kGreyLight);
        draw::FillRect(img, 3, 3, 2, 2, p::kGreyDark);
    } else if (n == "spr_boomerang_b") {
        Image boom = draw::Blank(16, 16);
        // Two arms off a round elbow at the middle, so it spins about its own centre.
        look::Disc(boom, 7.5, 7.5, 2.5, p::kOlive);
        draw::FillRect(boom, 1, 6, 8, 3, p::kOlive), draw::FillRect(boom, 7, 1, 3, 8, p::kOlive);
        draw::FillRect(boom, 1, 6, 6, 1, p::kGreenLight);
        draw::Outline(boom, p::kInk);
        // Unlike the hammer, the boomerang is outlined before rotating. It is stamped at the
        // frame's top-left corner.
        look::Rotate(boom, f);
        look::Stamp(img, boom, 0, 0);
    } else if (n == "spr_minibomb") {
        look::Ball(img, 4, 6.5, 3.5, {p::kBlack, p::kStoneDark, p::kGrey});
        draw::Put(img, 5, 1, p::kBrown), draw::Put(img, 6, 0, f % 2 ? p::kFlame : p::kYellow);
    } else if (n == "spr_fireball" || n == "spr_pallikfire") {
        Shot(img, f, 8, 8, n == "spr_fireball" ? 4 : 5, {p::kLavaDark, p::kLava, p::kYellow});
    } else if (n == "spr_iceball") {
        Shot(img, f, 8, 8, 4, {p::kWater, p::kCyan, p::kWhite});
    } else if (n == "spr_pyreball") {
        Shot(img, f, 8, 8, 7, {p::kLavaDark, p::kFlame, p::kYellow});
    } else if (n == "spr_roundpudro_hold") {
        // A round creature held up, its feet kicking.
        look::Ball(img, 8, 7, 6, {p::kGoldDark, p::kOrange, p::kGold});
        look::Eye(img, 9, 5, 3);
        // The feet swap sides by frame parity: x 3 and 9 on even frames, x 5 and 7 on odd frames.
        draw::FillRect(img, 3 + (f % 2) * 2, 13, 4, 2, p::kBrownDark), draw::FillRect(img, 9 - (f % 2) * 2, 13, 4, 2, p::kBrownDark);
        draw::Outline(img, p::kInk);
    } else if (Has(n, "shoe")) {
        // The shoe's colour comes from the first kind name Has finds, checked in this order, with
        // purple otherwise. Only "cirrik" shoes get wings.
        const Ramp r = Has(n, "pellod") ? Ramp{p::kRedDark, p::kRed, p::kPink}
                       : Has(n, "fizzol") ? Ramp{p::kGreenDark, p::kGreen, p::kGreenLight}
                       : Has(n, "grumbal") ? Ramp{p::kStoneDark, p::kStone, p::kGrey}
                                           : Ramp{p::kPurpleDark, p::kPurple, p::kViolet};
        Shoe(img, f, r, Has(n, "cirrik"));
    } else if (n == "spr_cloud") {
        // The cloud the cloud form leaves to stand on: three puffs, thinning as it fades.
        for (int k = 0; k < 3; ++k) look::Disc(img, 8 + k * 16, 6 + (k % 2), 7 - f * 1.5, p::kWhite);
        draw::FillRect(img, 4, 6, 40 - f * 3, 5 - f, p::kWhite);
        // The cloud is outlined in light grey rather than ink, so it reads as soft.
        draw::Outline(img, p::kGreyLight);
    } else if (n == "spr_wing") {
        const int up = f % 2;
        look::Disc(img, 8, 8 - up * 3, 5, p::kWhite);
        draw::FillRect(img, 3, 8 - up * 3, 10, 2, p::kGreyLight);
        draw::Outline(img, p::kInk);
    } else if (n == "spr_eggbits") {
        const int spread = f;
        draw::FillRect(img, 1, 2 + spread, 3, 2, p::kWhite), draw::FillRect(img, 5, 1 + spread, 2, 3, p::kWhite);
    } else if (n == "spr_tongue") {
        draw::FillRect(img, 0, 2, f % 2 ? 8 : 5, 2, p::kPink);
        look::Disc(img, f % 2 ? 6 : 4, 3, 2.2, p::kPink);
    } else {
        // Any name not matched above draws nothing, and false tells the caller this painter did
        // not handle it.
        return false;
    }
    return true;
}

}  // namespace gamedata::thing

// Blocks and what sits in the level's grid with them: the question block and its used look, bricks,
// grey and coloured blocks, note, on/off and switch blocks, springs, doors, keys, pipes' mouths and
// coins that turn.
#include <algorithm>
#include <cmath>
#include <string>

#include "gamedata/LookKit.h"
#include "gamedata/ThingArt.h"

namespace gamedata::thing {

namespace {
namespace p = palette;
using look::Ends;
using look::Has;
using look::kBrownRamp;
using look::kGreyRamp;
using look::Ramp;
using look::Starts;

// The gold ramp is shared by live question cells, the large block, the gold lock, gold coins and
// the flip block.
const Ramp kGoldRamp{p::kGoldDark, p::kGold, p::kYellow};

// The question mark, 5 wide and 8 high, its top-left at (x, y).
void Mark(Image& img, int x, int y, uint32_t c) {
    // Rows 0–5 form the hook and stem, row 6 stays empty and row 7 is the dot, all within columns
    // x to x+4.
    draw::FillRect(img, x + 1, y, 3, 1, c);
    draw::FillRect(img, x, y + 1, 1, 2, c);
    draw::FillRect(img, x + 4, y + 1, 1, 2, c);
    draw::FillRect(img, x + 3, y + 3, 1, 1, c);
    draw::FillRect(img, x + 2, y + 4, 1, 2, c);
    draw::FillRect(img, x + 2, y + 7, 1, 1, c);
}

// A question block cell at (x, y): gold with the mark, a shine that moves with the frame; or used.
void QuestionCell(Image& img, int x, int y, int size, bool used, int shine) {
    look::Panel(img, x, y, size, size, used ? kBrownRamp : kGoldRamp);
    look::Rivets(img, x, y, size, size, used ? p::kBrownDark : p::kGoldDark);
    if (used) return;
    // Centres the 5×8 mark: for a 16-pixel cell at (0, 0) it covers columns 6–10 and rows 4–11.
    const int mx = x + size / 2 - 2, my = y + size / 2 - 4;
    // The gold-dark copy one pixel down and right is drawn first, so the mark drawn over it leaves
    // it showing as a shadow.
    Mark(img, mx + 1, my + 1, p::kGoldDark);
    // With shine 0, 1 or 2 a white dot sits on row y+1 at x+2, x+5 or x+8; at 3 the dot goes and
    // the mark itself turns white.
    Mark(img, mx, my, shine % 4 == 3 ? p::kWhite : p::kBrownDark);
    if (shine % 4 < 3) draw::Put(img, x + 2 + shine * 3, y + 1, p::kWhite);
}

// A brick cell: courses of bricks with mortar, in the brick's colours.
void BrickCell(Image& img, int x, int y, const Ramp& ramp, uint32_t mortar) {
    draw::FillRect(img, x, y, 16, 16, ramp.mid);
    // Each course is 4 rows: a light top row, two brick rows and a mortar row. Joints sit at x 0
    // and 8 on even courses and at 4 and 12 on odd ones, so the bricks are staggered.
    for (int row = 0; row < 4; ++row) {
        draw::FillRect(img, x, y + row * 4 + 3, 16, 1, mortar);
        const int off = row % 2 ? 4 : 0;
        for (int k = off; k < 16; k += 8) draw::FillRect(img, x + k, y + row * 4, 1, 3, mortar);
        // The highlight is drawn after the joints and covers their top pixel, so each joint shows
        // only on rows 1–2 of its course.
        draw::FillRect(img, x, y + row * 4, 16, 1, ramp.light);
    }
    draw::FrameRect(img, x, y, 16, 16, p::kInk);
}

// The first colour word found wins, in the order blue, red, green, bomb; any other brick is brown.
Ramp BrickRamp(const std::string& n) {
    if (Has(n, "blue")) return {p::kBlueDark, p::kBlue, p::kSky};
    if (Has(n, "red")) return {p::kRedDark, p::kRed, p::kPink};
    if (Has(n, "green")) return {p::kGreenDark, p::kGreen, p::kGreenLight};
    if (Has(n, "bomb")) return {p::kBlack, p::kStoneDark, p::kStone};
    return {p::kBrownDark, p::kBrick, p::kTan};
}

// A coin turning: a full disc, narrower, edge on, narrower again.
void Coin(Image& img, int f, int frames, const Ramp& ramp, double cx, double cy, double r) {
    const int widths[] = {0, 1, 2, 1};
    // Only sprites with at least four frames turn. With fewer the coin stays a full disc, which is
    // how the bubble's coin, drawn with frames 1, stays still.
    const int turn = frames >= 4 ? widths[f % 4] : 0;
    // The horizontal radius is r, 55% of r, or a fixed 1.5 pixels when edge on; the vertical
    // radius stays r.
    const double rx = turn == 0 ? r : turn == 1 ? r * 0.55 : 1.5;
    // Scans the bounding box with one pixel to spare and tests each pixel's centre against the
    // ellipse.
    for (int y = static_cast<int>(cy - r) - 1; y <= static_cast<int>(cy + r) + 1; ++y)
        for (int x = static_cast<int>(cx - rx) - 1; x <= static_cast<int>(cx + rx) + 1; ++x) {
            const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / r;
            const double d = dx * dx + dy * dy;
            if (d > 1) continue;
            // The outer ring (d above 0.55) takes the mid colour; inside it, the left part (dx
            // below -0.2) is light and the rest dark.
            const bool rim = d > 0.55;
            draw::Put(img, x, y, rim ? ramp.mid : (dx < -0.2 ? ramp.light : ramp.dark));
        }
    // A shine bar, 2 pixels wide when full, 1 when narrow and absent edge on; for r = 6.5 at (8,
    // 8) it covers rows 4–9.
    if (turn < 2) draw::FillRect(img, static_cast<int>(cx) - (turn == 0 ? 1 : 0), static_cast<int>(cy - r * 0.5),
                                 turn == 0 ? 2 : 1, static_cast<int>(r), ramp.light);
    draw::Outline(img, p::kInk);
}

// A door: its frame, planks, a knob; frames open it (the dark inside shows wider).
void Door(Image& img, int f, const std::string& n) {
    const int w = img.width, h = img.height;
    draw::FillRect(img, 0, 0, w, h, p::kBrownDark);
    look::Disc(img, w / 2.0, w / 2.0, w / 2.0, p::kBrownDark);
    // open grows by a fifth of w − 4 per frame and stops at w − 4, so with w = 16 frames 0–5 give
    // 0, 2, 4, 7, 9, 12. The name 'inside' forces it to w.
    const int open = Has(n, "inside") ? w : std::min(w - 4, f * (w - 4) / 5);
    const Ramp wood = Has(n, "hidden") ? Ramp{p::kStoneDark, p::kStone, p::kGrey} : Ramp{p::kBrownDark, p::kBrown, p::kTan};
    // Wood spans l to r and the black opening spans r to w − 2. Once open reaches w − 4, r equals
    // l and the else branch blacks out the whole doorway.
    const int l = 2, r = w - 2 - open;
    if (r > l) {
        draw::FillRect(img, l, 4, r - l, h - 4, wood.mid);
        look::Disc(img, w / 2.0, w / 2.0, w / 2.0 - 2, wood.mid);
        draw::FillRect(img, r, 4, w - 2 - r, h - 4, p::kBlack);
        for (int x = l + 3; x < r; x += 4) draw::FillRect(img, x, 6, 1, h - 8, wood.dark);
        // The knob shows only while more than 6 pixels of wood remain.
        if (r - l > 6) draw::FillRect(img, r - 3, h / 2 + 2, 2, 2, p::kGold);
    } else {
        draw::FillRect(img, 2, 4, w - 4, h - 4, p::kBlack);
    }
    if (Has(n, "inside")) draw::FillRect(img, 2, h - 3, w - 4, 3, p::kBrown);
    // The name 'boards' nails a light plank with a brown line across the full width every 8 rows.
    if (Has(n, "boards"))
        for (int y = 8; y < h - 2; y += 8) draw::FillRect(img, 0, y, w, 3, p::kTan), draw::FillRect(img, 0, y + 2, w, 1, p::kBrown);
    draw::FrameRect(img, 0, 2, w, h - 2, p::kInk);
}

// A padlock (the door's lock) or a skull-marked lock.
void Lock(Image& img, bool boss) {
    const int w = img.width, h = img.height;
    // The shackle is a frame over the top half; the boss lock is grey and the plain one gold.
    draw::FrameRect(img, 2, 0, w - 4, h / 2 + 1, boss ? p::kGreyLight : p::kGoldDark);
    // The body starts at h/2 − 1 and is h − h/2 + 1 tall, so it reaches the bottom row for odd h
    // as well as even.
    look::Panel(img, 0, h / 2 - 1, w, h - h / 2 + 1, boss ? kGreyRamp : kGoldRamp);
    draw::FillRect(img, w / 2 - 1, h / 2 + 2, 2, 2, p::kInk);
}

// A key: a ring, a shaft and two teeth.
void Key(Image& img) {
    look::Disc(img, 4.5, 5.5, 3.5, p::kGold);
    // Colour 0 painted over the gold disc cuts out the ring's hole.
    look::Disc(img, 4.5, 5.5, 1.5, 0);
    draw::FillRect(img, 8, 5, 7, 2, p::kGold);
    draw::FillRect(img, 11, 7, 1, 3, p::kGold), draw::FillRect(img, 14, 7, 1, 2, p::kGold);
    draw::Put(img, 9, 5, p::kYellow);
    draw::Outline(img, p::kInk);
}

// A spring: a coil between two plates, squeezed by the frame.
void Spring(Image& img, int f, const std::string& n) {
    const int squeeze[] = {0, 3, 6, 3};
    // The top plate drops 0, 3, 6, 3 pixels over four frames, so top is 2, 5, 8 or 5.
    const int top = 2 + squeeze[f % 4];
    // The first word found sets the coil colour: super is red, timed green, hidden grey, anything
    // else blue.
    const uint32_t coil = Has(n, "super") ? p::kRed : Has(n, "timed") ? p::kGreen : Has(n, "hidden") ? p::kGrey : p::kBlue;
    draw::FillRect(img, 1, top, 14, 3, p::kGreyLight);
    draw::FillRect(img, 1, 13, 14, 3, p::kGreyLight);
    // Draws coil rows every 2 pixels between the plates, shifted right by one on rows divisible by
    // 4 to make a zigzag; at top = 8 only row 11 remains.
    for (int y = top + 3; y < 13; y += 2) draw::FillRect(img, 3 + (y % 4 == 0 ? 1 : 0), y, 9, 1, coil);
    draw::Outline(img, p::kInk);
    draw::FrameRect(img, 0, top - 1, 16, 5, p::kInk);
    draw::FrameRect(img, 0, 12, 16, 4, p::kInk);
}

// A note block: white with a note that bounces.
void Note(Image& img, int f, uint32_t note, const Ramp& ramp) {
    look::Panel(img, 0, 0, 16, 16, ramp);
    const int dy = f % 2;
    look::Disc(img, 6, 11 + dy, 2.2, note);
    draw::FillRect(img, 7, 3 + dy, 1, 8, note);
    draw::FillRect(img, 8, 3 + dy, 3, 1, note), draw::FillRect(img, 10, 4 + dy, 1, 2, note);
}

// A switch: a button on a base, pressed flat in its second frame.
void Switch(Image& img, int f, uint32_t cap) {
    // Odd frames show the cap pressed flat on the base.
    const bool pressed = f % 2 == 1;
    draw::FillRect(img, 1, 12, 14, 4, p::kGreyDark);
    if (pressed) {
        draw::FillRect(img, 3, 10, 10, 2, cap);
    } else {
        look::Disc(img, 8, 8, 6, cap);
        draw::FillRect(img, 2, 8, 12, 4, cap);
        draw::FillRect(img, 5, 4, 3, 2, p::kWhite);
    }
    draw::Outline(img, p::kInk);
}

// The sign character: a post with a board whose face changes with each look.
void Sign(Image& img, int f) {
    const int w = img.width, h = img.height;
    draw::FillRect(img, w / 2 - 2, h / 2, 4, h / 2, p::kBrown);
    look::Panel(img, 4, 4, w - 8, h / 2, kBrownRamp);
    // The face: two eyes and a mouth whose shape is the frame's.
    const int ey = 10, mouth = f % 5;
    look::Eye(img, w / 2 - 7, ey, 3), look::Eye(img, w / 2 + 4, ey, 3);
    // f % 5 picks the mouth: 1 lowers the line a pixel, 2 opens it to three rows, and the other
    // values keep a one-row line.
    draw::FillRect(img, w / 2 - 4, 17 + (mouth == 1 ? 1 : 0), 8, mouth == 2 ? 3 : 1, p::kBrownDark);
    draw::FillRect(img, 6 + (f % 19), 6, 2, 1, p::kCream);  // a glint that walks from look to look
    draw::Outline(img, p::kInk);
}

// A small item drawn on a block's face (the item blocks show what they give).
void Emblem(Image& img, const std::string& n) {
    // The first item word found chooses the picture, in the order tested; any other name gets a
    // plain white disc.
    const int cx = 8, cy = 8;
    if (Has(n, "star")) look::Star(img, cx, cy, 5, 0, p::kYellow);
    else if (Has(n, "leaf")) look::Disc(img, cx, cy, 4, p::kOrange), draw::Line(img, 5, 11, 11, 5, p::kBrownDark);
    else if (Has(n, "hammer")) draw::FillRect(img, 5, 4, 7, 3, p::kGrey), draw::FillRect(img, 8, 7, 2, 6, p::kBrown);
    else if (Has(n, "boomerang")) draw::Line(img, 4, 11, 8, 4, p::kGreenDark), draw::Line(img, 8, 4, 12, 11, p::kGreenDark);
    else if (Has(n, "shell")) look::Disc(img, cx, cy, 4, p::kBlue), look::Disc(img, cx, cy - 1, 1.5, p::kWhite);
    else if (Has(n, "pellod")) draw::FillRect(img, 5, 7, 7, 5, p::kRed), draw::FillRect(img, 9, 5, 3, 2, p::kRed);
    else if (Has(n, "female")) look::Disc(img, cx, cy - 1, 3, p::kPink), draw::FillRect(img, 7, 10, 3, 3, p::kPink);
    else look::Disc(img, cx, cy, 3, p::kWhite);
}

}  // namespace

// Exact names are tried before prefixes and keywords, and the brick branch also needs a 16×16
// sprite, so bricks of other sizes fall through to later tests. Answering false lets PaintThing go
// on to PaintItem and then PaintLevelThing.
bool PaintBlock(const SpriteRec& s, int f, Image& img) {
    const std::string& n = s.name;
    const int w = s.width, h = s.height;
    if (n == "spr_qblock" || n == "spr_flowerblock") {
        QuestionCell(img, 0, 0, 16, false, f);
        if (n == "spr_flowerblock") look::Disc(img, 12, 4, 2, p::kRed);
    } else if (n == "spr_qblock_empty") {
        QuestionCell(img, 0, 0, 16, true, 0);
    } else if (n == "spr_block_bump") {
        look::Panel(img, 0, 0, 16, 16, {p::kBlueDark, p::kBlue, p::kSky});
        draw::FillRect(img, 7, 4, 2, 8, p::kWhite), draw::FillRect(img, 5, 6, 6, 1, p::kWhite);
        draw::FillRect(img, 6, 5, 4, 1, p::kWhite);
    } else if (n == "spr_qblock_triple") {
        // Each cell gets shine k, so the three dots sit in different places; frame 1 turns all
        // three used.
        for (int k = 0; k < 3; ++k) QuestionCell(img, k * 16, 0, 16, f == 1, k);
    } else if (n == "spr_qblock_large") {
        look::Panel(img, 0, 0, 32, 32, f == 1 ? kBrownRamp : kGoldRamp);
        look::Rivets(img, 0, 0, 32, 32, f == 1 ? p::kBrownDark : p::kGoldDark);
        if (f == 0) {
            // The mark is drawn once at full size into a scratch image, and each set pixel becomes
            // a 2×2 square, which gives a 10×16 mark at columns 11–20 and rows 7–22.
            Image mark = draw::Blank(6, 9);
            Mark(mark, 0, 0, p::kBrownDark);
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 6; ++x)
                    if (mark.At(x, y)) draw::FillRect(img, 11 + x * 2, 7 + y * 2, 2, 2, p::kBrownDark);
        }
    } else if (n == "spr_qblock_spiked") {
        // The block with its spikes on the side the frame names: up, right, down, left.
        QuestionCell(img, 8, 8, 16, false, 0);
        // The spikes are built pointing up in a scratch 32×32 image over the cell, which sits at
        // (8, 8) to leave an 8-pixel margin; rotating that image moves them to the frame's side.
        Image spikes = draw::Blank(32, 32);
        // Four spikes start at x 9 and are spaced 4 pixels apart. Tiers r = 0–3 are 2 rows each at
        // y 7, 5, 3, 1, with widths 4, 3, 1, 1, and the upper two tiers shift right by one.
        for (int k = 0; k < 4; ++k)
            for (int r = 0; r < 4; ++r) draw::FillRect(spikes, 9 + k * 4 + r / 2, 7 - r * 2, 3 - r / 2 * 2 + (r == 0), 2, p::kGreyLight);
        look::Rotate(spikes, f);
        look::Stamp(img, spikes, 0, 0);
        draw::Outline(img, p::kInk);
    } else if (n == "spr_qblock_winged") {
        // The wings sit 4 pixels up on frames 0–1 of each four and 2 down on frames 2–3, placed
        // around the cell at the sprite's origin.
        const int ox = s.originX, oy = s.originY, flap = f % 4 < 2 ? -4 : 2;
        for (int side : {-1, 1}) {
            // The left wing starts 10 pixels left of the cell and the right wing just past its
            // 16-pixel width.
            const int wx = side < 0 ? ox - 10 : ox + 16, wy = oy + 2 + flap;
            look::Disc(img, wx + 5, wy + 3, 5, p::kWhite);
            draw::FillRect(img, wx + 1, wy + 3, 9, 2, p::kGreyLight);
        }
        // The outline runs before the cell is drawn, so when it runs only the wings are in the
        // image.
        draw::Outline(img, p::kInk);
        QuestionCell(img, ox, oy, 16, false, f);
    } else if (Has(n, "brick") && w == 16 && h == 16) {
        // Bomb bricks get red mortar plus a black bomb with a flame pixel.
        BrickCell(img, 0, 0, BrickRamp(n), Has(n, "bomb") ? p::kRed : p::kMortar);
        if (Has(n, "bomb")) look::Disc(img, 8, 9, 3, p::kBlack), draw::Put(img, 10, 5, p::kFlame);
        if (Ends(n, "_th")) {
            look::Rotate(img, f);  // thrown: it tumbles
        } else if (f % 4) {
            // Frames 1, 2 and 3 put the glint at x 5, 8 and 11 on row 2.
            draw::Put(img, 2 + f * 3, 2, p::kWhite);  // a glint passing
        }
    } else if (n == "spr_coin" || n == "spr_pcoin" || n == "spr_icecoin") {
        // The P-coin is blue; the plain and ice coins are gold.
        const Ramp ramp = n == "spr_pcoin" ? Ramp{p::kBlueDark, p::kBlue, p::kSkyLight} : kGoldRamp;
        Coin(img, f, s.frames, ramp, 8, 8, 6.5);
        if (n == "spr_icecoin") {
            // Every pixel the coin left with a zero top byte becomes ice: white on diagonals where
            // (x + y) % 7 == 0, light sky elsewhere.
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    if (!(img.At(x, y) >> 24)) img.At(x, y) = (x + y) % 7 == 0 ? p::kWhite : p::kSkyLight;
            draw::FrameRect(img, 0, 0, 16, 16, p::kWater);
        }
    } else if (n == "spr_bubblecoin" || n == "spr_bubbleitem") {
        // A bubble (its mask's ellipse) with a coin or a question mark inside; it wobbles.
        const int squeeze = f % 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (draw::InShape("ellipse", x, y, w, h)) {
                    // The inner test is inset 2 pixels, which leaves a 2-pixel rim. On odd frames
                    // it is inset only 1 pixel sideways, so the rim thins at the sides.
                    const bool rim = !draw::InShape("ellipse", x - 2 + squeeze, y - 2, w - 4 + squeeze * 2, h - 4);
                    img.At(x, y) = rim ? p::kSkyLight : p::kSky;
                }
        look::Disc(img, 10, 9, 2, p::kWhite);
        if (n == "spr_bubblecoin") {
            Image coin = draw::Blank(16, 16);
            // Drawn with frames 1 so this coin never turns, at radius 6 in its own image, then
            // stamped at (8, 8).
            Coin(coin, 0, 1, kGoldRamp, 8, 8, 6);
            look::Stamp(img, coin, 8, 8);
        } else {
            Mark(img, 13, 12, p::kWhite);
        }
    } else if (Starts(n, "spr_door")) {
        if (n == "spr_door_lock") Lock(img, false);
        else if (n == "spr_door_bosslock") Lock(img, true);
        else Door(img, f, n);
    } else if (n == "spr_key") {
        Key(img);
    } else if (Starts(n, "spr_spring")) {
        Spring(img, f, n);
    } else if (Starts(n, "spr_noteblock")) {
        const bool warp = Has(n, "warp"), yellow = Has(n, "yellow");
        // Warp note blocks carry a purple note and yellow ones a gold panel; the others show a
        // black note on white.
        Note(img, f, warp ? p::kPurple : p::kBlack, yellow ? kGoldRamp : Ramp{p::kGreyLight, p::kWhite, p::kWhite});
    } else if (n == "spr_onoffblock") {
        look::Panel(img, 0, 0, 16, 16, f == 0 ? Ramp{p::kRedDark, p::kRed, p::kPink} : Ramp{p::kBlueDark, p::kBlue, p::kSky});
        draw::FrameRect(img, 4, 5, 8, 6, p::kWhite);
        // The on state (frame 0) is red with the knob on the left; any other frame is blue with
        // the knob on the right.
        draw::FillRect(img, f == 0 ? 5 : 8, 6, 3, 4, p::kWhite);
    } else if (n == "spr_onoffplatform" || n == "spr_switchblock") {
        look::Panel(img, 0, 0, 16, 16, n == "spr_switchblock" ? Ramp{p::kGoldDark, p::kGold, p::kYellow} : Ramp{p::kRedDark, p::kRed, p::kPink});
        draw::FrameRect(img, 3, 3, 10, 10, p::kWhite);
    } else if (n == "spr_flipblock") {
        // A panel turning on its horizontal axis: full, thin, edge, thin.
        const int tall[] = {16, 10, 4, 10};
        const int t = tall[f % 4];
        // Heights 16, 10, 4, 10 are centred by starting at (16 − t) / 2, which gives rows 0, 3, 6,
        // 3.
        look::Panel(img, 0, (16 - t) / 2, 16, t, kGoldRamp);
    } else if (Starts(n, "spr_pswitch") || Starts(n, "spr_eswitch")) {
        // Exactly spr_pswitch gets frame 0 and so never shows pressed. Names with red get a red
        // cap, other eswitches green, and the rest blue.
        Switch(img, n == "spr_pswitch" ? 0 : f, Has(n, "red") ? p::kRed : Has(n, "eswitch") ? p::kGreen : p::kBlue);
    } else if (n == "spr_pow" || n == "spr_block_pow") {
        look::Panel(img, 0, 0, 16, 16, {p::kBlueDark, p::kBlue, p::kSky});
        // Only the POW block shrinks: with f % 4 = 2 its white face is 6×4 at (5, 7) and the dark
        // bar is 2 wide.
        const int shrink = n == "spr_block_pow" ? f % 4 : 0;
        // The loose POW glows and glints round its four frames; the block's shrinks instead.
        const uint32_t glow[] = {p::kWhite, p::kCream, p::kYellow, p::kCream};
        draw::FillRect(img, 3 + shrink, 5 + shrink, 10 - 2 * shrink, 6 - shrink, n == "spr_pow" ? glow[f % 4] : p::kWhite);
        draw::FillRect(img, 5 + shrink, 7, 6 - 2 * shrink, 2, p::kBlueDark);
        // The loose POW's glint walks along row 2 at x 2, 5, 8 and 11.
        if (n == "spr_pow") draw::FillRect(img, 2 + f % 4 * 3, 2, 2, 1, p::kWhite);
    } else if (n == "spr_mblock" || n == "spr_messageblock") {
        look::Panel(img, 0, 0, 16, 16, {p::kPurpleDark, p::kPurple, p::kViolet});
        for (int y = 5; y <= 10; y += 3) draw::FillRect(img, 4, y, 8, 1, p::kWhite);
    } else if (n == "spr_propellerblock") {
        // Blade half-spans of 7, 4, 1, 4 over four frames give widths of 14, 8, 2, 8 centred on x
        // 8.
        const int spin = f % 4, span = spin == 0 ? 7 : spin == 2 ? 1 : 4;
        draw::FillRect(img, 8 - span, 0, span * 2, 2, p::kGreyLight);
        draw::FillRect(img, 7, 2, 2, 3, p::kGrey);
        look::Panel(img, 0, 5, 16, 16, {p::kBlueDark, p::kBlue, p::kSky});
        draw::FillRect(img, 5, 10, 6, 6, p::kWhite);
    } else if (Starts(n, "spr_viewblock")) {
        // A block whose eye follows around the circle: frame k looks towards angle k of the frames.
        look::Panel(img, 0, 0, 16, 16, kGreyRamp);
        look::Disc(img, 8, 8, 5, p::kWhite);
        if (n != "spr_viewblock_em") {
            // std::max keeps the divisor at least 1 when there are no frames. With 8 frames, frame
            // 2 is a quarter turn and puts the pupil at (8, 10.5).
            const double a = 2 * M_PI * f / std::max(1, s.frames);
            look::Disc(img, 8 + std::cos(a) * 2.5, 8 + std::sin(a) * 2.5, 2, p::kBlack);
        } else {
            draw::FillRect(img, 4, 8, 8, 1, p::kInk);
        }
    } else if (Ends(n, "block") && (Has(n, "bomb") || Has(n, "boomerang") || Has(n, "female") || Has(n, "hammer") ||
                                      Has(n, "leaf") || Has(n, "pellod") || Has(n, "shell") || Has(n, "star"))) {
        // Bomb item blocks get a stone panel with a bomb; the other item words get a grey panel
        // with Emblem's picture.
        look::Panel(img, 0, 0, 16, 16, Has(n, "bomb") ? Ramp{p::kStoneDark, p::kStone, p::kGrey} : kGreyRamp);
        if (Has(n, "bomb")) look::Disc(img, 8, 9, 4, p::kBlack), draw::Put(img, 11, 4, p::kFlame);
        else Emblem(img, n);
    } else if (n == "spr_npc") {
        Sign(img, f);
    } else if (n == "spr_warptop" || n == "spr_warpsides") {
        // A pipe's mouth: a green rim over the pipe's body, seen from above or from the side.
        const bool top = n == "spr_warptop";
        Image pipe = draw::Blank(top ? 32 : 32, top ? 16 : 32);
        // The body fills rows 6–15 with a light stripe at x 4–6 and a dark one at x 24–27; the rim
        // panel then covers rows 0–5.
        draw::FillRect(pipe, 2, 6, 28, 10, p::kGreen);
        draw::FillRect(pipe, 4, 6, 3, 10, p::kGreenLight);
        draw::FillRect(pipe, 24, 6, 4, 10, p::kGreenDark);
        look::Panel(pipe, 0, 0, 32, 6, {p::kGreenDark, p::kGreen, p::kGreenLight});
        if (top) {
            look::Stamp(img, pipe, 0, 0);
        } else {
            // The side view is the same pipe, rotated and stamped 16 pixels to the left.
            look::Rotate(pipe, 1);
            look::Stamp(img, pipe, -16, 0);
        }
    } else if (n == "spr_3upmoon") {
        look::Disc(img, 8, 8, 6.5, p::kYellow);
        // A second disc in colour 0, offset up and right, leaves a crescent.
        look::Disc(img, 11, 6, 5, 0);
        draw::Outline(img, p::kInk);
    } else if (n == "spr_pplatform") {
        look::Panel(img, 0, 0, 16, 8, {p::kBlueDark, p::kBlue, p::kSky});
    } else {
        return false;
    }
    return true;
}

}  // namespace gamedata::thing

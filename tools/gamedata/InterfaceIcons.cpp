/*
 * Paints the 16x16 pictograms of the editor's toolbar and of its palette families. `Icon` draws
 * one toolbar picture by kind, and `PaintIconSet` picks a picture for frame `f` of a sprite,
 * chosen by the sprite's name. The helpers draw straight into the caller's image through the
 * clipped draw calls, except `Arrow` and `Pipe`. Those two draw on a private 16x16 canvas and copy
 * its painted pixels turned to face their way. A pixel counts as painted when its top byte is
 * non-zero, and most pictures end with a dark `kInk` outline. A helper that outlines itself is
 * never outlined a second time.
 */
#include "gamedata/InterfaceIcons.h"

#include <cmath>
#include <string>

#include "gamedata/Draw.h"
#include "gamedata/InterfaceText.h"
#include "gamedata/Palette.h"

namespace gamedata {

namespace {

using namespace palette;
using draw::FillEllipse;
using draw::FillRect;
using draw::FrameRect;
using draw::Line;
using draw::Put;

// The colours entries of one family cycle through.
constexpr uint32_t kHues[] = {kRed, kGreen, kBlue, kGold, kPurple, kOrange, kCyan, kPink, kBrown, kGrey, kOlive, kViolet};
// Taken from the array's size, so adding a hue lengthens the cycle that `Note` wraps `k` around.
constexpr int kHueCount = sizeof kHues / sizeof kHues[0];

// A number in the bottom-right corner, white with a dark edge, so entries of a list read apart.
void Number(Image& img, int n) {
    // The digits are drawn and outlined on their own blank layer, so the outline rings only the
    // number and not the picture under it.
    const std::string text = std::to_string(n);
    Image digits = draw::Blank(img.width, img.height);
    // The number is right-aligned one column in from the edge, and its five rows end one row above
    // the bottom. This leaves room for the outline. Example: "12" measures (3+1)+(3+1)-1 = 7
    // columns, so on a 16-wide image it starts at x = 16-1-7 = 8, rows 10 to 14.
    DrawPixelText(digits, img.width - 1 - PixelTextWidth(text, 1), img.height - 6, text, 1, kWhite);
    draw::Outline(digits, kInk);
    // Only the layer's painted pixels are copied, so the picture shows through between the digits.
    for (size_t i = 0; i < img.pixels.size(); ++i)
        if (digits.pixels[i] >> 24) img.pixels[i] = digits.pixels[i];
}

// An arrow towards (dx, dy), each -1, 0 or 1.
void Arrow(Image& img, int dx, int dy, uint32_t c) {
    // A diagonal arrow is drawn directly with lines; its tip lands at (13 or 1, 13 or 1) depending
    // on the signs of dx and dy.
    if (dx && dy) {
        // Diagonal: a thick shaft and a head along the two axes at its tip.
        const int tx = 7 + dx * 6, ty = 7 + dy * 6;
        // Two shafts, one column apart, make the shaft two pixels thick. Each runs from five steps
        // behind the centre to one step short of the tip.
        for (int k = 0; k < 2; ++k) Line(img, 7 - dx * 5 + k, 7 - dy * 5, tx + k - dx, ty - dy, c);
        for (int k = 0; k < 2; ++k) Line(img, tx, ty + (k ? 0 : 0), tx - dx * 6, ty, c), Line(img, tx, ty, tx, ty - dy * 6, c);
        // Second strokes one pixel inside the tip thicken the two arms of the head.
        Line(img, tx - dx, ty, tx - dx * 6, ty, c), Line(img, tx, ty - dy, tx, ty - dy * 6, c);
        return;
    }
    // Drawn pointing right, then turned.
    Image a = draw::Blank(16, 16);
    // The right-pointing template has a shaft in rows 7-8 and a head of six columns, from 12 rows
    // tall at x=9 down to 2 rows at x=14.
    FillRect(a, 1, 7, 9, 2, c);
    for (int k = 0; k < 6; ++k) FillRect(a, 9 + k, 2 + k, 1, 12 - 2 * k, c);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // The template's pixel that lands at (x, y) is mirrored for left and transposed for up
            // and down. Example, pointing down: the tip at template (14, 7..8) lands at y=14,
            // x=7..8. With dx = dy = 0 the template is copied unturned, pointing right. The copy
            // writes through `At`, without `Put`'s clipping, so the target needs to be at least 16
            // by 16.
            const int sx = dx < 0 ? 15 - x : dy > 0 ? y : dy < 0 ? 15 - y : x;
            const int sy = dy > 0 ? 15 - x : dy < 0 ? x : y;
            // Only painted pixels are copied, so two arrows can share one image (the Modifier icon
            // overlays right and up).
            if (a.At(sx, sy) >> 24) img.At(x, y) = a.At(sx, sy);
        }
}

// A cap with two white spots over a cream stem, with two dark eyes on the stem.
void Mushroom(Image& img, uint32_t cap) {
    FillEllipse(img, 1, 2, 14, 10, cap);
    FillRect(img, 4, 10, 8, 5, kCream);
    FillEllipse(img, 4, 4, 4, 3, kWhite);
    FillEllipse(img, 10, 5, 3, 3, kWhite);
    Put(img, 6, 11, kInk), Put(img, 9, 11, kInk);
}

// Blocks: question, brick, used, note, on/off switch, stone, ice and wood, each in a tint.
void Block(Image& img, int kind, uint32_t tint) {
    // The note block is white with a coloured note; the others are their tint.
    FillRect(img, 1, 1, 14, 14, kind == 3 ? kWhite : tint);
    // Kinds 0 to 6 have their own detail, and any other kind draws wooden planks. `PaintIconSet`
    // passes `f % 8`, so kind 7 is the wood.
    switch (kind) {
        case 0:
            FrameRect(img, 1, 1, 14, 14, kGoldDark);
            DrawPixelText(img, 6, 5, "?", 1, kWhite);
            break;
        case 1:
            // Mortar courses at rows 4, 8 and 12. The vertical joint alternates per course: x=10
            // for rows 1-3 and 8-11, x=4 for rows 4-7 and 12-14.
            for (int y = 4; y < 15; y += 4) FillRect(img, 1, y, 14, 1, kMortar);
            for (int y = 1; y < 15; ++y) Put(img, ((y / 4) % 2) ? 4 : 10, y, kMortar);
            break;
        case 2:
            FrameRect(img, 1, 1, 14, 14, kBrownDark);
            for (const auto& [x, y] : {std::pair{3, 3}, std::pair{12, 3}, std::pair{3, 12}, std::pair{12, 12}}) Put(img, x, y, kBrownDark);
            break;
        case 3:
            FrameRect(img, 1, 1, 14, 14, tint);
            FillEllipse(img, 4, 9, 5, 4, tint);
            FillRect(img, 8, 3, 1, 8, tint), FillRect(img, 9, 3, 3, 2, tint);
            break;
        case 4:
            FillRect(img, 3, 3, 10, 10, kWhite);
            DrawPixelText(img, 4, 5, "ON", 1, tint);
            break;
        case 5:
            FillRect(img, 2, 2, 12, 1, kGreyLight), FillRect(img, 2, 2, 1, 12, kGreyLight);
            FillRect(img, 3, 13, 12, 1, kStoneDark), FillRect(img, 13, 3, 1, 11, kStoneDark);
            break;
        case 6:
            Line(img, 3, 9, 9, 3, kWhite), Line(img, 5, 12, 12, 5, kWhite);
            break;
        default:
            for (int x = 1; x < 15; x += 5) FillRect(img, x, 1, 1, 14, kBrownDark);
            break;
    }
    // The block outlines itself, which is why `Icon` returns after calling it.
    draw::Outline(img, kInk);
}

// Enemies: a walker, a shelled one, a winged one, a spiny one, a plant, a fish and a ghost, facing
// right; the second half of the list frowns.
void Enemy(Image& img, int kind, uint32_t body, bool angry) {
    // Where the eyes sit on each kind's head.
    constexpr int kEyeRow[7] = {6, 3, 6, 8, 3, 5, 5};
    // The kind is taken modulo 7 only for this table. Kinds above 6 draw the ghost body and use
    // the eye row of kind `kind % 7`.
    const int eyeY = kEyeRow[kind % 7];
    switch (kind) {
        case 0:
            FillEllipse(img, 2, 2, 12, 11, body);
            FillRect(img, 3, 12, 4, 3, kBrownDark), FillRect(img, 9, 12, 4, 3, kBrownDark);
            break;
        case 1:
            FillEllipse(img, 1, 4, 11, 9, body);
            FillEllipse(img, 3, 6, 7, 5, kCream);
            FillEllipse(img, 9, 2, 6, 6, kSkin);
            FillRect(img, 3, 12, 3, 3, kSkin), FillRect(img, 8, 12, 3, 3, kSkin);
            break;
        case 2:
            FillEllipse(img, 4, 4, 10, 10, body);
            FillEllipse(img, 0, 2, 6, 5, kWhite);
            FillRect(img, 6, 13, 3, 2, kOrange);
            break;
        case 3:
            FillEllipse(img, 2, 5, 12, 9, body);
            for (int x = 3; x < 13; x += 3) Line(img, x, 5, x + 1, 1, kWhite);
            FillRect(img, 4, 13, 3, 2, kSkin), FillRect(img, 10, 13, 3, 2, kSkin);
            break;
        case 4:
            FillRect(img, 7, 9, 2, 7, kGreen);
            FillEllipse(img, 2, 0, 12, 10, body);
            FillRect(img, 4, 5, 9, 2, kWhite);
            break;
        case 5:
            FillEllipse(img, 3, 3, 11, 9, body);
            for (int y = 4; y < 11; ++y) FillRect(img, 0, y, 3 - std::abs(y - 7) / 2, 1, body);
            FillRect(img, 6, 11, 3, 2, kWhite);
            break;
        default:
            FillEllipse(img, 2, 1, 12, 11, body);
            for (int x = 2; x < 14; x += 4) FillRect(img, x, 10, 3, 4, body);
            break;
    }
    // The shelled kind's head is the small ellipse at x=9, so its eyes move right to x=11. The
    // pupils sit one pixel in and one down, toward the facing side.
    const int ex = kind == 1 ? 11 : 8;
    FillRect(img, ex, eyeY, 2, 3, kWhite), FillRect(img, ex + 3, eyeY, 2, 3, kWhite);
    Put(img, ex + 1, eyeY + 1, kBlack), Put(img, ex + 4, eyeY + 1, kBlack);
    // Two short strokes slant down toward the middle above the eyes, which gives the frown.
    if (angry) Line(img, ex, eyeY - 2, ex + 1, eyeY - 1, kInk), Line(img, ex + 4, eyeY - 1, ex + 5, eyeY - 2, kInk);
    draw::Outline(img, kInk);
}

// A small player with a cap in the suit colour over the top of the head. One eye at x=9 makes it
// face right.
void Figure(Image& img, uint32_t suit) {
    FillEllipse(img, 4, 1, 8, 7, kSkin);
    FillRect(img, 4, 1, 8, 3, suit);
    Put(img, 9, 4, kInk);
    FillRect(img, 4, 8, 8, 5, suit);
    FillRect(img, 4, 13, 3, 2, kBrownDark), FillRect(img, 9, 13, 3, 2, kBrownDark);
    draw::Outline(img, kInk);
}

void Flag(Image& img, uint32_t c, int poleTop) {
    FillRect(img, 3, poleTop, 2, 15 - poleTop, kGreyLight);
    // The pennant narrows by two pixels per row away from its middle row. Widths run 2, 4, 6, 8,
    // 6, 4 for rows 0 to 5. Flag adds no outline, so each caller outlines it.
    for (int y = 0; y < 6; ++y) FillRect(img, 5, poleTop + 1 + y, 8 - std::abs(y - 3) * 2, 1, c);
    FillRect(img, 1, 14, 6, 2, kGrey);
}

// Which way a pipe's mouth opens.
enum class Mouth { Up, Down, Left, Right };

void Pipe(Image& img, Mouth mouth) {
    // Drawn opening to the right, then turned to face its way.
    Image p = draw::Blank(16, 16);
    // The body spans x 0-9 and the wider rim spans x 10-15. The rim is the mouth, which the copy
    // below turns to face its way.
    FillRect(p, 0, 3, 10, 10, kGreen);
    FillRect(p, 10, 1, 6, 14, kGreen);
    FillRect(p, 11, 2, 2, 12, kGreenLight);
    FillRect(p, 2, 4, 2, 8, kGreenLight);
    FillRect(p, 0, 12, 10, 1, kGreenDark);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // The drawing's pixel that lands at (x, y): mirrored for Left, its right edge laid along
            // the bottom for Down and along the top for Up.
            const int sx = mouth == Mouth::Left ? 15 - x : mouth == Mouth::Down ? y : mouth == Mouth::Up ? 15 - y : x;
            const int sy = mouth == Mouth::Down ? x : mouth == Mouth::Up ? 15 - x : y;
            if (p.At(sx, sy) >> 24) img.At(x, y) = p.At(sx, sy);
        }
}

// Kinds 0 to 5 come from warp frames 4 to 9. Kinds 1 and 4 get a gold plate with a dark hole, kind
// 2 a red panel, and kind 5 two tan bands. Every door has the arched top and the gold knob at (10,
// 9).
void Door(Image& img, int kind) {
    // Hidden doors (3 and 4) in grey.
    const uint32_t wood = kind == 3 || kind == 4 ? kGreyDark : kBrown;
    FillRect(img, 3, 1, 10, 15, wood);
    FillEllipse(img, 3, 0, 10, 5, wood);
    FillRect(img, 7, 2, 1, 14, kBrownDark);
    Put(img, 10, 9, kGold);
    if (kind == 1 || kind == 4) FillRect(img, 6, 7, 4, 4, kGold), Put(img, 7, 8, kInk);
    if (kind == 2) FillRect(img, 5, 6, 6, 6, kRed), Put(img, 7, 8, kWhite);
    if (kind == 5) FillRect(img, 2, 5, 12, 2, kTan), FillRect(img, 2, 10, 12, 2, kTan);
}

void Cannon(Image& img, bool diagonal) {
    FillEllipse(img, 2, 7, 8, 8, kStoneDark);
    // The diagonal barrel is seven 4x4 squares, each one right and one up from the last, from (5,
    // 6) to (11, 0).
    if (diagonal)
        for (int k = 0; k < 7; ++k) FillRect(img, 5 + k, 6 - k, 4, 4, kGreyDark);
    else
        FillRect(img, 6, 6, 10, 6, kGreyDark), FillRect(img, 14, 5, 2, 8, kGrey);
    FillRect(img, 1, 14, 10, 2, kBrown);
}

// A little landscape for a background entry.
void Landscape(Image& img, int k) {
    const uint32_t skies[] = {kSky, kNight, kBlack, kWater, kCream, kSkyLight, kStone, kPurpleDark, kRedDark, kBlueDark};
    const uint32_t grounds[] = {kGreen, kNavy, kBrown, kTan, kGold, kWhite, kGreyDark, kPurple, kLava, kCyan};
    FillRect(img, 0, 0, 16, 16, skies[k % 10]);
    for (int x = 0; x < 16; ++x) {
        // The ground's top follows a sine of amplitude 2 around row 9, so it lies between rows 7
        // and 11. Shifting the phase by 3k columns gives each entry its own hills.
        const int top = 9 + static_cast<int>(std::lround(2 * std::sin((x + k * 3) * 0.6)));
        // Adding k/10 shifts the pairing after each ten entries. Entry 0 has sky 0 with ground 0,
        // and entry 10 has sky 0 with ground 1, so no two of the first hundred entries look alike.
        FillRect(img, x, top, 1, 16 - top, grounds[(k + k / 10) % 10]);
    }
    FrameRect(img, 0, 0, 16, 16, kInk);
    Number(img, k);
}

void Note(Image& img, int k) {
    // A single note in the entry's hue, numbered so that entries sharing a hue still read apart.
    const uint32_t c = kHues[k % kHueCount];
    FillEllipse(img, 1, 8, 6, 5, c);
    FillRect(img, 6, 1, 2, 10, c);
    FillRect(img, 8, 1, 4, 2, c), FillRect(img, 10, 3, 2, 2, c);
    draw::Outline(img, kInk);
    Number(img, k);
}

}  // namespace

void Icon(Image& img, IconKind kind, int variant) {
    switch (kind) {
        case IconKind::Control: Flag(img, kRed, 1); break;
        case IconKind::Tiles:
            FillRect(img, 1, 1, 14, 14, kBrown);
            FillRect(img, 1, 1, 14, 3, kGreen);
            FillRect(img, 1, 8, 14, 1, kBrownDark), FillRect(img, 8, 1, 1, 14, kBrownDark);
            FillRect(img, 1, 8, 14, 2, kGreen);
            break;
        case IconKind::Item: Mushroom(img, kRed); break;
        // Block and Enemy outline themselves. Returning here skips the final `Outline`, which
        // would otherwise add a second ring around the first.
        case IconKind::Block: Block(img, 0, kGold); return;
        case IconKind::Enemy: Enemy(img, 0, kBrown, false); return;
        case IconKind::Warp: Pipe(img, Mouth::Up); break;
        case IconKind::Modifier:
            Arrow(img, 1, 0, kCyan);
            Arrow(img, 0, -1, kCyan);
            break;
        case IconKind::Music:
            FillEllipse(img, 1, 9, 6, 5, kViolet);
            FillEllipse(img, 9, 8, 6, 5, kViolet);
            FillRect(img, 5, 2, 2, 10, kViolet), FillRect(img, 13, 1, 2, 10, kViolet);
            FillRect(img, 5, 1, 10, 2, kViolet);
            break;
        case IconKind::Background:
            FillRect(img, 1, 1, 14, 14, kSky);
            FillEllipse(img, 9, 2, 5, 5, kYellow);
            for (int y = 5; y < 15; ++y) FillRect(img, 7 - (y - 5), y, 2 * (y - 5) + 1, 1, kStone);
            FillRect(img, 1, 13, 14, 2, kGreen);
            break;
        case IconKind::Sections:
            FillRect(img, 5, 1, 10, 8, kBlueDark), FrameRect(img, 5, 1, 10, 8, kSkyLight);
            FillRect(img, 3, 4, 10, 8, kBlue), FrameRect(img, 3, 4, 10, 8, kSkyLight);
            FillRect(img, 1, 7, 10, 8, kSky), FrameRect(img, 1, 7, 10, 8, kWhite);
            break;
        case IconKind::Settings:
            for (int a = 0; a < 8; ++a) {
                // Eight teeth every 45 degrees at radius 6 from (7, 7). Example: a=0 puts a 3x3
                // tooth at x 12-14, y 6-8. The body drawn next covers their inner halves.
                const double t = a * M_PI / 4;
                FillRect(img, 7 + static_cast<int>(std::lround(6 * std::cos(t))) - 1, 7 + static_cast<int>(std::lround(6 * std::sin(t))) - 1, 3, 3, kGrey);
            }
            FillEllipse(img, 2, 2, 12, 12, kGrey);
            // The centre is painted clear (0), so the final outline rings the hole as well as the
            // gear.
            FillEllipse(img, 6, 6, 4, 4, 0);
            break;
        case IconKind::ClearSelection:
            for (int k = 1; k < 15; k += 3) FillRect(img, k, 1, 2, 1, kWhite), FillRect(img, k, 14, 2, 1, kWhite),
                                            FillRect(img, 1, k, 1, 2, kWhite), FillRect(img, 14, k, 1, 2, kWhite);
            Line(img, 5, 5, 10, 10, kRed), Line(img, 10, 5, 5, 10, kRed);
            break;
        case IconKind::Save:
            FillRect(img, 1, 1, 14, 14, kBlue);
            FillRect(img, 4, 1, 8, 5, kGreyLight), FillRect(img, 9, 2, 2, 3, kBlueDark);
            FillRect(img, 3, 9, 10, 6, kWhite);
            FillRect(img, 4, 11, 8, 1, kGrey);
            break;
        case IconKind::Play:
            // A play triangle, widest in row 7. The width is 1 + d*3/2, where d is the distance
            // from the nearest end. Row 1 gets 2 columns and row 7 gets 11 (x 3 to 13).
            for (int y = 1; y < 15; ++y) FillRect(img, 3, y, 1 + (y < 8 ? y : 14 - y) * 3 / 2, 1, kGreen);
            break;
        case IconKind::Quit:
        case IconKind::Cross:
            for (int k = 0; k < 2; ++k) Line(img, 2 + k, 2, 13 + k - 1, 13, kRed), Line(img, 13 - k, 2, 2 - k + 1, 13, kRed);
            Line(img, 2, 3, 12, 13, kRed), Line(img, 13, 3, 3, 13, kRed);
            break;
        case IconKind::Check:
            for (int k = 0; k < 2; ++k) Line(img, 2, 8 + k, 6, 12 + k, kGreen), Line(img, 6, 12 + k, 13, 3 + k, kGreen);
            break;
        case IconKind::Text:
            FillRect(img, 1, 2, 14, 9, kWhite);
            FillRect(img, 4, 11, 3, 3, kWhite);
            FillRect(img, 3, 4, 10, 1, kGrey), FillRect(img, 3, 6, 10, 1, kGrey), FillRect(img, 3, 8, 6, 1, kGrey);
            break;
        case IconKind::Destination:
            FillEllipse(img, 1, 1, 14, 14, kRed);
            FillEllipse(img, 3, 3, 10, 10, kWhite);
            FillEllipse(img, 5, 5, 6, 6, kRed);
            FillEllipse(img, 7, 7, 2, 2, kWhite);
            break;
    }
    (void)variant;
    // Outlines every case that breaks out of the switch.
    draw::Outline(img, kInk);
}

bool PaintIconSet(const SpriteRec& s, int f, Image& img) {
    const std::string& n = s.name;
    if (n == "spr_editor_top_icons") {
        // The frame number picks the `IconKind` whose value is `f % 15`, so frames past 14 repeat
        // the set.
        Icon(img, static_cast<IconKind>(f % 15), 0);
    } else if (n == "spr_editor_control_icons") {
        // The player's four starts, the checkpoint, the two goals and the scrolling camera.
        const uint32_t suits[] = {kRed, kGreen, kBlue, kGold};
        // Frames 0 to 3 are the four starts in their suits, numbered 1 to 4. The flags differ in
        // pole height, and the goal flag has a yellow ball. Frames from 7 on are the camera with a
        // right arrow.
        if (f < 4) {
            Figure(img, suits[f]);
            Number(img, f + 1);
        } else if (f == 4) {
            Flag(img, kGreen, 3), draw::Outline(img, kInk);
        } else if (f == 5) {
            Flag(img, kGold, 1), FillEllipse(img, 2, 0, 4, 3, kYellow), draw::Outline(img, kInk);
        } else if (f == 6) {
            FillEllipse(img, 2, 2, 12, 12, kViolet), FillEllipse(img, 4, 4, 4, 4, kWhite), draw::Outline(img, kInk);
        } else {
            FillRect(img, 1, 4, 10, 8, kGreyDark), FillEllipse(img, 3, 5, 6, 6, kSkyLight);
            Arrow(img, 1, 0, kYellow);
            draw::Outline(img, kInk);
        }
    } else if (n == "spr_editor_block_icons") {
        const uint32_t tints[8][5] = {{kGold, kOrange, kYellow, kTan, kCyan},         {kBrick, kBrown, kStone, kBlueDark, kRedDark},
                                      {kBrown, kTan, kGreyDark, kBrownDark, kOlive},   {kPink, kGreen, kBlue, kPurple, kRed},
                                      {kRed, kBlue, kGreen, kPurple, kOrange},          {kGrey, kStone, kGreyDark, kOlive, kViolet},
                                      {kSkyLight, kCyan, kSky, kViolet, kGreyLight},    {kTan, kBrown, kOrange, kGoldDark, kGreen}};
        // The block's kind cycles every frame and its tint every eight frames, over five tints.
        // Example: f=9 gives kind 1 (brick) in `tints[1][1]`, `kBrown`. f=40 returns to the
        // question block's first tint.
        Block(img, f % 8, tints[f % 8][(f / 8) % 5]);
    } else if (n == "spr_editor_modifier_icons") {
        // The items (frames 0 to 42) are their own pictures, which PaintEntryIcon draws; then the
        // path arrows, the text and the destination.
        if (f < 43) return false;
        if (f < 53) {
            const int d[10][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {0, 0}, {0, 0}, {1, -1}, {-1, -1}, {1, 1}, {-1, 1}};
            // k runs from 0 to 9: up, down, left, right, then the path's end and speed, then the
            // four diagonals. Example: f=49 gives k=6, an arrow up and to the right. Entries 4 and
            // 5 of `d` are never read, because those two k values are drawn separately.
            const int k = f - 43;
            if (k == 4) FillRect(img, 3, 3, 10, 10, kRed), FillRect(img, 5, 7, 6, 2, kWhite);  // the path's end
            else if (k == 5) Arrow(img, 1, 0, kOrange), FillRect(img, 1, 3, 2, 10, kOrange);  // speed
            else Arrow(img, d[k][0], d[k][1], kCyan);
            draw::Outline(img, kInk);
        } else {
            Icon(img, f == 53 ? IconKind::Text : IconKind::Destination, 0);
        }
    } else if (n == "spr_editor_warp_icons") {
        // The four pipe ends, each opening where its pipe is entered (WARP TOP from above, BOTTOM
        // from below, LEFT from the left, RIGHT from the right), doors, the warp marker and two
        // cannons.
        constexpr Mouth kEnds[4] = {Mouth::Up, Mouth::Down, Mouth::Left, Mouth::Right};
        // Frames 0-3 are pipe ends, 4-9 doors, 10 the ringed warp marker, 11 a straight cannon, 12
        // a diagonal one, and any later frame a straight cannon again.
        if (f < 4) Pipe(img, kEnds[f]);
        else if (f < 10) Door(img, f - 4);
        else if (f == 10) FillEllipse(img, 1, 1, 14, 14, kViolet), FillEllipse(img, 4, 4, 8, 8, kPurple), FillEllipse(img, 6, 6, 4, 4, kWhite);
        else Cannon(img, f == 12);
        draw::Outline(img, kInk);
    } else if (n == "spr_editor_music_icons") {
        Note(img, f);
    } else if (n == "spr_editor_background_icons") {
        Landscape(img, f);
    } else {
        // Sprites of any other name report false so the caller knows nothing was painted.
        return false;
    }
    return true;
}

}  // namespace gamedata

/*
 * Paints the tile sheet one 16x16 cell at a time. Each cell's letter from the level's collision
 * map picks a painter, and its column and row pick a Theme of colours. Ground, water and
 * decoration cells look at neighbouring letters to place edges, surfaces and back walls, and any
 * position off the sheet reads as 'A'. Pixels are written at cell*16 offsets straight into the
 * image. Slopes are painted in a second pass after every other cell, because a two-cell slope also
 * overwrites the cell to its right.
 */
#include "gamedata/SceneTiles.h"

#include <cmath>

#include "gamedata/Draw.h"
#include "gamedata/Palette.h"
#include "gamedata/SceneDraw.h"
#include "level/Level_CollisionMap.h"

namespace gamedata {

namespace {

using namespace palette;

// The look of one part of the sheet.
struct Theme {
    // body fills a cell and speck flecks it; top and topLight colour an open top surface; edge
    // colours outlines, sides and mortar. bricks switches Body from specks to a brick pattern.
    uint32_t body, speck, top, topLight, edge;
    bool bricks;
};
constexpr Theme kGrass{kBrown, kBrownDark, kGreen, kGreenLight, kBrownDark, false};
constexpr Theme kSand{kTan, kBrown, kGold, kYellow, kBrown, false};
constexpr Theme kSnow{kGreyLight, kGrey, kWhite, kWhite, kGrey, false};
constexpr Theme kRock{kStone, kStoneDark, kGrey, kGreyLight, kStoneDark, false};
constexpr Theme kCastle{kGrey, kStone, kGreyLight, kWhite, kStoneDark, true};
constexpr Theme kBrickRed{kBrick, kBrownDark, kMortar, kCream, kBrownDark, true};
constexpr Theme kCaveBlue{kBlueDark, kNavy, kBlue, kSky, kNavy, false};

// The sheet is laid out in blocks: three looks side by side in the upper rows, then three more
// below, and building blocks to the right and in the lower half.
const Theme& ThemeOf(int c, int r) {
    // Columns 0..29 split into three looks, each ten columns wide. For example c=14, r=3 gives
    // upper[1], which is kSand.
    static const Theme upper[] = {kGrass, kSand, kSnow}, middle[] = {kRock, kCaveBlue, kCastle};
    if (c < 30 && r < 8) return upper[c / 10];
    if (c < 30 && r < 16) return middle[c / 10];
    // From column 30 on, every row above 16 is red brick.
    if (r < 16) return kBrickRed;
    static const Theme lower[] = {kGrass, kCastle, kBrickRed, kRock, kSand, kSnow};
    // From row 16 down the looks cycle every ten columns through six entries. For example c=47
    // gives 4 % 6 = 4, which is kSand.
    return lower[(c / 10) % 6];
}

char Letter(int c, int r) {
    // Off-sheet neighbours read as the open letter 'A', so cells on the sheet's border get edges
    // on that side.
    if (c < 0 || r < 0 || c >= level::kSheetColumns || r >= level::kSheetRows) return 'A';
    return level::kCollisionMap[r * level::kSheetColumns + c];
}
// Only these four letters count as solid for edges and back walls. Slopes, one-way platforms,
// water, climbables and decorations all count as open.
bool Solid(char l) { return l == 'B' || l == 'F' || l == 'G' || l == 'H'; }

uint32_t Body(const Theme& t, int x, int y, int c, int r) {
    if (t.bricks) {
        // Bricks are 16 wide and 8 tall, and every other course is shifted by 8. The last row and
        // column are mortar (edge) and the first ones are the highlight.
        const int row = y % 8, col = (x + (y / 8 % 2) * 8) % 16;
        return row == 7 || col == 15 ? t.edge : row == 0 || col == 0 ? t.topLight : t.body;
    }
    // The hash takes the pixel's position on the whole sheet, so no two cells share a speck
    // pattern; about one pixel in eleven is a speck.
    return scene::Hash(c * 16 + x, r * 16 + y, 5) % 11 == 0 ? t.speck : t.body;
}

// A solid cell: the theme's body, a top edge where nothing solid lies above it in the sheet, darker
// sides where the neighbours are open.
void Ground(Image& img, int c, int r, const Theme& t) {
    const bool openUp = !Solid(Letter(c, r - 1)), openL = !Solid(Letter(c - 1, r)), openR = !Solid(Letter(c + 1, r)),
               openDown = !Solid(Letter(c, r + 1));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            uint32_t px = Body(t, x, y, c, r);
            // Sides and bottom are set before the top lip, so at the top corners the lip wins.
            if ((openL && x == 0) || (openR && x == 15) || (openDown && y == 15)) px = t.edge;
            if (openUp) {
                // The lip is 4 rows deep, or 5 where (x*5 + c) % 3 == 0, which gives a ragged
                // grass line. With c=0, columns 0, 3, 6 ... get the deeper lip.
                const int lip = 4 + ((x * 5 + c) % 3 == 0 ? 1 : 0);
                if (y < lip) px = y == 0 ? t.topLight : t.top;
                else if (y == lip) px = t.edge;
            }
            img.At(c * 16 + x, r * 16 + y) = px;
        }
}

void Slope(Image& img, int c, int r, char letter, const Theme& t) {
    const SlopeCell s = SlopeOf(letter);
    const int w = 16 * s.cells;
    // Letters I..L are floors; M..P are ceilings. Only slope letters reach this function.
    const bool floor = letter <= 'L';
    // in() is false outside the slope's own box, so the row above row 0 counts as open and the
    // shape's top row becomes surface.
    auto in = [&](int x, int y) { return x >= 0 && x < w && y >= 0 && y < 16 && draw::InShape(s.shape, x, y, w, 16); };
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < w; ++x) {
            const int px = c * 16 + x, py = r * 16 + y;
            // A two-cell slope in the last column would run past the image, so its right-hand half
            // is skipped.
            if (px >= img.width) continue;
            if (!in(x, y)) {
                // Pixels outside the shape are cleared to 0. This also wipes whatever the first
                // pass left in a two-cell slope's right-hand cell.
                img.At(px, py) = 0;
                continue;
            }
            // Floors get the grassy surface along their slope, ceilings a dark underside.
            uint32_t col = Body(t, x, y, c, r);
            if (floor) {
                // For floors the depth below the slope's surface picks the colour: the first pixel
                // is topLight, the next two are top, and the fourth is edge. This makes a band
                // that follows the slope.
                if (!in(x, y - 1)) col = t.topLight;
                else if (!in(x, y - 3) || !in(x, y - 2)) col = t.top;
                else if (!in(x, y - 4)) col = t.edge;
            } else if (!in(x, y + 1)) {
                col = t.edge;
            }
            img.At(px, py) = col;
        }
}

void OneWay(Image& img, int c, int r, const Theme& t) {
    // Only the top six rows are painted; the rest keeps what the image already held. Row 0 is
    // light, row 5 is an ink underline, and a post sits every 8 columns from row 2.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 16; ++x)
            img.At(c * 16 + x, r * 16 + y) = y == 0 ? t.topLight : y == 5 ? kInk : (x % 8 == 7 && y > 1) ? t.edge : t.top;
}

void Climb(Image& img, int c, int r, bool ladder) {
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Pixels left at 0 are the gaps in the ladder or net.
            uint32_t px = 0;
            if (ladder) {
                // Rails sit at columns 2-3 and 12-13; rungs fall on rows 2, 7 and 12.
                if (x == 2 || x == 13) px = kBrown;
                else if (x == 3 || x == 12) px = kBrownDark;
                else if (x > 3 && x < 12 && y % 5 == 2) px = kTan;
            } else if ((x + y) % 8 == 0 || (x - y + 16) % 8 == 0) {
                px = kGreyLight;  // a net to climb along
            }
            img.At(c * 16 + x, r * 16 + y) = px;
        }
}

void Water(Image& img, int c, int r, uint32_t body, uint32_t crest, uint32_t light, char same) {
    // same is the liquid's own letter. Only the top cell of a column of the same liquid gets a
    // surface.
    const bool surface = Letter(c, r - 1) != same;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            uint32_t px = body;
            // In the top three rows the crest sits on row 0 for even x/4 and on row 1 for odd,
            // giving waves 4 pixels wide. The rest of row 0 is cleared to 0, and rows 1-2 are
            // body.
            if (surface && y < 3) px = y == (x / 4 % 2) ? crest : (y == 0 ? 0 : body);
            else if ((x * 7 + y * 3 + c) % 23 == 0) px = light;
            img.At(c * 16 + x, r * 16 + y) = px;
        }
}

void Ice(Image& img, int c, int r) {
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Light on the top and left, cyan on the bottom and right, with two diagonal streaks
            // across.
            uint32_t px = (x == 0 || y == 0) ? kWhite : (x == 15 || y == 15) ? kCyan : kSkyLight;
            if (x + y == 8 || x + y == 10) px = kWhite;
            img.At(c * 16 + x, r * 16 + y) = px;
        }
}

// A solid block with spikes along its top.
void Spikes(Image& img, int c, int r) {
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            uint32_t px = 0;
            if (y >= 8) px = (y == 8 || x == 0) ? kGreyLight : (y == 15 || x == 15) ? kStoneDark : kGrey;
            else if (std::abs(x - (x / 4 * 4 + 1.5)) <= (y + 1) / 4.0) px = x % 4 < 2 ? kGreyLight : kGrey;  // four spikes
            img.At(c * 16 + x, r * 16 + y) = px;
        }
}

// A decoration cell: a back wall between solid neighbours, else a small thing by its place.
void Decoration(Image& img, int c, int r, const Theme& t) {
    const int x0 = c * 16, y0 = r * 16;
    // With solid cells on both sides the cell becomes a back wall: a 16x8 brick layout in the edge
    // colour with black joints.
    if (Solid(Letter(c - 1, r)) && Solid(Letter(c + 1, r))) {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) img.At(x0 + x, y0 + y) = (y % 8 == 7 || (x + (y / 8) * 8) % 16 == 15) ? kBlack : t.edge;
        return;
    }
    // Otherwise a hash of the cell's position picks one of five things, so a given cell always
    // gets the same one.
    switch (scene::Hash(c, r, 9) % 5) {
        case 0:  // a bush
            draw::FillEllipse(img, x0 + 1, y0 + 7, 14, 10, kGreenDark);
            draw::FillEllipse(img, x0 + 3, y0 + 8, 9, 6, kGreen);
            draw::Put(img, x0 + 5, y0 + 9, kGreenLight);
            break;
        case 1:  // flowers
            for (int k = 0; k < 3; ++k) {
                const int fx = x0 + 3 + k * 5, fy = y0 + 9 + (k % 2) * 2;
                // The stem runs from under the flower head to the cell's bottom: fy - y0 is 9 or
                // 11, so stems are 5 or 3 rows long.
                draw::FillRect(img, fx, fy + 2, 1, 16 - (fy - y0) - 2, kGreen);
                draw::FillRect(img, fx - 1, fy, 3, 2, k == 1 ? kYellow : kPink);
            }
            break;
        case 2:  // a fence
            for (int x = 1; x < 16; x += 5) draw::FillRect(img, x0 + x, y0 + 6, 2, 10, kTan);
            draw::FillRect(img, x0, y0 + 8, 16, 2, kBrown);
            draw::FillRect(img, x0, y0 + 12, 16, 2, kBrown);
            break;
        case 3:  // a stone
            draw::FillEllipse(img, x0 + 3, y0 + 10, 10, 6, kStone);
            draw::FillEllipse(img, x0 + 5, y0 + 11, 4, 2, kGreyLight);
            break;
        default:  // a tuft of grass
            // Blades rise from the bottom row, lean one pixel right on odd x and end between rows
            // 10 and 13.
            for (int x = 2; x < 15; x += 3) draw::Line(img, x0 + x, y0 + 15, x0 + x + (x % 2), y0 + 10 + x % 4, kGreen);
            break;
    }
}

}  // namespace

// cells is 0 for every letter outside I..P. Callers use that 0 as the test for whether a letter is
// a slope at all.
SlopeCell SlopeOf(char letter) {
    switch (letter) {
        case 'I': return {"slope_br", 2};
        case 'J': return {"slope_bl", 2};
        case 'K': return {"slope_br", 1};
        case 'L': return {"slope_bl", 1};
        case 'M': return {"slope_tr", 2};
        case 'N': return {"slope_tl", 2};
        case 'O': return {"slope_tr", 1};
        case 'P': return {"slope_tl", 1};
        default: return {"", 0};
    }
}

void PaintTileSheet(Image& img) {
    // Only cells that fit whole inside the image are painted.
    for (int r = 0; r < level::kSheetRows && r * 16 + 16 <= img.height; ++r)
        for (int c = 0; c < level::kSheetColumns && c * 16 + 16 <= img.width; ++c) {
            const Theme& t = ThemeOf(c, r);
            const char letter = Letter(c, r);
            switch (letter) {
                case 'B': Ground(img, c, r, t); break;
                case 'C': OneWay(img, c, r, t); break;
                // Climbable cells past column 40 are ladders; the others are nets.
                case 'D': Climb(img, c, r, c > 40); break;
                // Water and lava share one painter; the letter passed last is what Water compares
                // the cell above against.
                case 'E': Water(img, c, r, kWater, kSkyLight, kBlue, 'E'); break;
                case 'F': Ice(img, c, r); break;
                case 'G': Spikes(img, c, r); break;
                case 'H': Water(img, c, r, kLava, kYellow, kFlame, 'H'); break;
                case 'A':
                    // The right half of a two-cell slope belongs to the slope.
                    if (SlopeOf(Letter(c - 1, r)).cells != 2) Decoration(img, c, r, t);
                    break;
                // Slope letters and unknown letters are left alone here; the slopes are painted in
                // the pass below.
                default: break;
            }
        }
    // Slopes last: a two-cell slope paints its right-hand cell too.
    for (int r = 0; r < level::kSheetRows && r * 16 + 16 <= img.height; ++r)
        for (int c = 0; c < level::kSheetColumns && c * 16 + 16 <= img.width; ++c)
            if (SlopeOf(Letter(c, r)).cells) Slope(img, c, r, Letter(c, r), ThemeOf(c, r));
}

}  // namespace gamedata

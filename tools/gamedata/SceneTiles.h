#pragma once
// The tile sheet: each 16x16 cell painted from its collision letter in the look of its part of the
// sheet (grass, sand, snow, rock, castle ...), slopes filled exactly to the shapes their terrain
// objects collide with.
#include <string>

#include "gamedata/Art.h"

namespace gamedata {

// The terrain a slope letter makes: its collision shape and how many cells wide it is (0: not a slope).
struct SlopeCell {
    const char* shape;
    int cells;
};
SlopeCell SlopeOf(char letter);

// Paints the whole sheet (kSheetColumns x kSheetRows cells) into `img`, which has the sheet's size.
void PaintTileSheet(Image& img);

}  // namespace gamedata

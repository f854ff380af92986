#pragma once
// The families of the things' looks, each drawing frame `f` of a sprite into its blank image and
// answering false when the name is none of its family's.
#include "gamedata/Art.h"
#include "gamedata/Catalogue.h"

namespace gamedata::thing {

// The player in each form, the mount, the statue and the player's masks.
bool PaintFigure(const SpriteRec& s, int f, Image& img);
// Question blocks, bricks, switches, springs, doors, keys, coins.
bool PaintBlock(const SpriteRec& s, int f, Image& img);
// Power-ups, shots and the shoes.
bool PaintItem(const SpriteRec& s, int f, Image& img);
// Terrain, platforms, liquids, mechanisms, the HUD's parts and effects (the explosion's frames too).
bool PaintLevelThing(const SpriteRec& s, int f, Image& img);

}  // namespace gamedata::thing

#pragma once
// How each record looks: which group of painters draws a sprite, decided from the folder that declares
// it (or the first object that shows it, or its name), and the painters' entry points. A painter draws
// a frame the way the thing is and moves; sizes, origins, boxes and masks stay the catalogue's.
#include <string>
#include <vector>

#include "gamedata/Art.h"
#include "gamedata/Catalogue.h"

namespace gamedata {

// What the catalogue says about the sprite `s` (one of `c.sprites`).
LookInfo LookOf(const SpriteRec& s, const Catalogue& c);

// The painters. Each draws frame `frame` of `s` into `img` (blank, the sprite's size) and answers
// true, or answers false when its group has no rule for the sprite (it is then drawn as a placeholder).
// The player, its forms, blocks, items, the level's things and mechanisms.
bool PaintThing(const SpriteRec& s, const LookInfo& look, int frame, Image& img);
// Enemies, their parts, bosses and hazards.
bool PaintCreature(const SpriteRec& s, const LookInfo& look, int frame, Image& img);
// The editor's buttons and palettes, the menus, the HUD and boxes.
bool PaintInterface(const SpriteRec& s, const LookInfo& look, int frame, Image& img);

// Backgrounds as scenes; the tile sheet and grid overlays included.
// False: no scene for it (a placeholder is drawn).
bool PaintScene(const BackgroundRec& b, Image& img);
// The frames of a sprite font (`s.font` names its glyphs).
std::vector<Image> PaintFont(const SpriteRec& s, const std::string& fontFile);

}  // namespace gamedata

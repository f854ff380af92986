#pragma once
// The editor's 16x16 pictograms: one per toolbar tool, and the entries of the palettes and lists,
// each family drawn by its own rule and each entry told apart from its neighbours.
#include "gamedata/Art.h"
#include "gamedata/Catalogue.h"

namespace gamedata {

enum class IconKind {
    // Toolbar tools, in the toolbar's order.
    Control, Tiles, Item, Block, Enemy, Warp, Modifier, Music, Background, Sections, Settings, ClearSelection, Save,
    Play, Quit,
    // Others.
    Check, Cross, Text, Destination,
};

// Draws one pictogram into a 16x16 image; `variant` picks the colour of those that have several.
void Icon(Image& img, IconKind kind, int variant);

// A frame of one of the icon sets (toolbar, palettes, lists); false for a sprite that is none of them.
bool PaintIconSet(const SpriteRec& s, int frame, Image& img);

// A frame of the item or enemy palette's icons, or an item frame (0 to 42) of the modifier panel's,
// drawn from its entry's own picture; false for any other sprite or frame.
bool PaintEntryIcon(const SpriteRec& s, const LookInfo& look, int frame, Image& img);

}  // namespace gamedata

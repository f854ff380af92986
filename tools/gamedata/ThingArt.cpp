#include "gamedata/ThingArt.h"

#include "gamedata/Draw.h"
#include "gamedata/Looks.h"

namespace gamedata {

// The looks of the player, its forms, blocks, items, the level's things and mechanisms: the first
// family that knows the name draws it.
bool PaintThing(const SpriteRec& s, const LookInfo&, int f, Image& img) {
    return thing::PaintFigure(s, f, img) || thing::PaintBlock(s, f, img) || thing::PaintItem(s, f, img) ||
           thing::PaintLevelThing(s, f, img);
}

}  // namespace gamedata

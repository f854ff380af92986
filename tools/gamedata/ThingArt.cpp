#include "gamedata/Draw.h"
#include "gamedata/Looks.h"

namespace gamedata {

// The looks of the player, its forms, blocks, items, the level's things and mechanisms.
bool PaintThing(const SpriteRec&, const LookInfo&, int, Image&) {
    return false;  // no rule yet: placeholders
}

}  // namespace gamedata

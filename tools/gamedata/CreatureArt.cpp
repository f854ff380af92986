#include "gamedata/Draw.h"
#include "gamedata/Looks.h"

namespace gamedata {

// The looks of enemies, their parts, bosses and hazards.
bool PaintCreature(const SpriteRec&, const LookInfo&, int, Image&) {
    return false;  // no rule yet: placeholders
}

}  // namespace gamedata

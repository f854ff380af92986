#include "gamedata/Draw.h"
#include "gamedata/Looks.h"

namespace gamedata {

// The looks of the editor's buttons and palettes, the menus, the HUD and boxes.
bool PaintInterface(const SpriteRec&, const LookInfo&, int, Image&) {
    return false;  // no rule yet: placeholders
}

}  // namespace gamedata

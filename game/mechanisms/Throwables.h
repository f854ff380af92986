#pragma once
// What the things thrown along the ground share: a free item's move through the physics parent's
// horizontal and vertical steps, called directly so that no parent's braking, fall cap or out-of-view
// removal comes with it, and the wall test by the horizontal speed from before the move.
#include "level_runtime/Parents.h"

namespace throwables {

// Moves the item one step's worth of terrain handling; true when a wall turned it (its `hspeed`
// changed). `prevhspeed` keeps the speed from before the move for the caller's wall effects.
inline bool MoveTurned(CInstance* self, CInstance* other) {
    kit::Set(self, V::prevhspeed, kit::Get(self, V::hspeed));
    kit::EventUser(self, other, 3);
    kit::EventUser(self, other, 4);
    return kit::Ne(kit::Get(self, V::hspeed), kit::Get(self, V::prevhspeed));
}

// Standing on a floor: the vertical step leaves no gravity on it there.
inline bool Grounded(CInstance* self) { return parents::Is(self, V::gravity, 0); }

// Within reach of the view (the game's rule: more than 16 px beyond any edge is out of it).
inline bool InView(CInstance* self, CInstance* other) {
    return !kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other));
}

// An enemy that thrown things can harm.
inline bool Soft(CInstance* enemy) { return kit::Lt(kit::Get(enemy, V::hardness), parents::kHard); }

}  // namespace throwables

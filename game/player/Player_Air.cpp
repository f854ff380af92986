// The air abilities of the power-up forms and the float sound (the last two steps of the movement
// controller). No form flies yet: every one of them ends the frame not floating.
#include "player/Player.h"

namespace player {

void AirAbilities(CInstance* self, CInstance*) { kit::Set(self, V::isfloating, 0); }

}  // namespace player

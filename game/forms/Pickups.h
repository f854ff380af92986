#pragma once
// What the pickups share: the way they set off when they appear.
class CInstance;

namespace forms {

// Sets off towards the player at 1 px a step: right when the player stands at or right of the
// pickup's middle (x + 8, equal within the comparison tolerance), left otherwise or with no player.
void FaceThePlayer(CInstance* self, CInstance* other);

}  // namespace forms

#pragma once
// Releasing the item a sprite stands for, shared by what carries an item as its sprite (the sprout
// out of a block, the hop out of the grass): the item object is made by scr_sprite_make_object.
#include "kit/Kit.h"

namespace forms {

// Instance ids start here; anything below is no instance.
constexpr double kFirstInstanceId = 100000;

// Makes the item of `sprite` at (x, y) and returns its instance id, or kit::kNoone when the sprite
// stands for no item. The script answers 0 for such a sprite, which as a target would be the
// player's object, so the answer is only handed on when it is a real instance id.
int ReleaseItem(CInstance* self, CInstance* other, double x, double y, const kit::Value& sprite);

}  // namespace forms

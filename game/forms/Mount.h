#pragma once
// The mount family: the ridden mount (obj_pallik), the egg and the mounts nobody rides (obj_hatch,
// obj_pallik_abandon, obj_pallik_runaway), the tongue and the fire a red mount spits.
//  - The colour is carried by sprites alone: the egg's sprite picks the young mount's lick sprite,
//    that picks the free mount's walk sprite, and getting on sets `global.ycolor` from the walk (free)
//    or hold (runaway) sprite. An unknown sprite or colour leaves things as they are.
//  - `global.pallik` is 1 while a mount is ridden; the mount's Create sets it, its Destroy clears it.
//  - The mouth holds an object index (`inmouth`, -4 empty) and the sprite it is given when spat.
#include "forms/Forms.h"

namespace mount {

constexpr double kNone = -4;   // nothing: an empty mouth, no object, no sprite

// The sprites of one colour, in `global.ycolor` order: green, red, yellow, blue.
struct Colour {
    int egg, lick, walk, jump, hold;
};
inline constexpr Colour kColours[4] = {
    {R::spr_hatch, R::spr_pallik_lick, R::spr_pallik_walk, R::spr_pallik_jump, R::spr_pallik_hold},
    {R::spr_hatch_r, R::spr_pallik_lick_r, R::spr_pallik_walk_r, R::spr_pallik_jump_r, R::spr_pallik_hold_r},
    {R::spr_hatch_y, R::spr_pallik_lick_y, R::spr_pallik_walk_y, R::spr_pallik_jump_y, R::spr_pallik_hold_y},
    {R::spr_hatch_b, R::spr_pallik_lick_b, R::spr_pallik_walk_b, R::spr_pallik_jump_b, R::spr_pallik_hold_b},
};
constexpr double kGreen = 0, kRed = 1, kYellow = 2, kBlue = 3;

// The colour `global.ycolor` names, null outside 0 to 3.
inline const Colour* Ridden() {
    const kit::Value c = kit::GetGlobal(V::ycolor);
    for (int i = 0; i < 4; ++i)
        if (kit::Eq(c, i)) return &kColours[i];
    return nullptr;
}
// The colour whose `which` sprite is `sprite`, -1 when none is.
inline int ColourOf(const kit::Value& sprite, int Colour::*which) {
    for (int i = 0; i < 4; ++i)
        if (kit::Eq(sprite, kColours[i].*which)) return i;
    return -1;
}

inline bool Empty(CInstance* mount) { return kit::Eq(kit::Get(mount, V::inmouth), kNone); }

// Getting on a free or runaway mount: a falling, visible player with free hands lands on it and
// becomes its rider; the colour comes from the free mount's `which` sprite.
void GetOn(CInstance* self, CInstance* player, int Colour::*which);

// The free and runaway mounts' picture: their frame at the rounded x, facing `direct`.
void DrawFree(CInstance* self, CInstance* other, double alpha);

}  // namespace mount

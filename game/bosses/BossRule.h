#pragma once
// The boss count: the one rule every boss and every observer of the bosses share.
//
// A boss takes part in it when
// - it is a child of obj_bossparent, or it is obj_classicgrothmar (a plain enemy, counted by its
//   object). Nothing else counts: a boss's parts and projectiles must not be children of
//   obj_bossparent, or they would hold the level open;
// - it reports its defeat only by ceasing to exist. The boss parent's user event 0 destroys a beaten
//   boss after its user events 8 and 6; the classic boss is destroyed when it sinks below the room;
// - it is never a child of the culling parents. A deactivated instance is not counted (the
//   built-in skips it), so a boss put to sleep outside the view would let the level end early.
//
// The observers (the end-boss item, the boss-locked door) ask every step, each also waiting until it
// is near the view.
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace bosses {

// True when no active boss instance exists.
bool NoBossLeft(CInstance* self, CInstance* other);

}  // namespace bosses

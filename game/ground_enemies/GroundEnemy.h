#pragma once
// How an enemy of this game is written. The enemy parents (level_runtime) own walking, walls,
// ledges, the contact with the player and bumps from below; an enemy adds only what differs:
// - Record: parent obj_deactenemyparent when it may sleep outside the view band, obj_enemyparent when
//   it must never be culled; sprite, mask, depth, visible, not solid; `events` names every handler
//   the object has, an empty one included where it switches a parent's event off.
// - Create sets `hardness`, `stomp`, `direct` (and usually `alarm[10]` and `image_speed`) itself and
//   does not run the parent's Create unless it needs something more of it.
// - Defeat comes only as user events 0 (killed), 1 (stomped) and 5 (hit from below). A replacement
//   is created, written through the id it returns in the same event, and then the enemy destroys
//   itself (what follows instance_destroy in the handler still runs).
// - Every user event goes through kit::EventUser, every comparison through the kit.
// - An enemy that faces its walking direction draws with FacingDraw.
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace ground {

// instance_create(x, y, object): the new instance's id (its Create has run).
int Spawn(CInstance* self, CInstance* other, double x, double y, int object);
// instance_destroy() of self.
void Vanish(CInstance* self, CInstance* other);
// The enemy's sprite and frame at round(x), y, mirrored by `direct`.
void FacingDraw(CInstance* self, CInstance* other);

}  // namespace ground

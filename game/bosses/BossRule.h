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
//
// The boss door (obj_bossdoor, placed only by tests) starts a fight: once it is whole, every
// obj_bossparent instance gets alarm[10] = 1, so a boss's Alarm 10 must be safe to run again (an
// awake boss restarts its timers). The classic boss is not armed; it runs from its creation.
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace bosses {

// True when no active boss instance exists.
bool NoBossLeft(CInstance* self, CInstance* other);

// ---- The mini-bosses (the casters and the vumba) ----
// They stand asleep where the level puts them, stompable but hard, until they first come into view;
// three hits end them. Each one is drawn mirrored by `direct`, never by image_xscale, so its box
// stays unmirrored (ground::FacingDraw).

// Create: asleep, facing left, three hit points, the wake-up check from the second step on.
void MiniBossStart(CInstance* self);
// The wake-up check of Alarm 10 (also the end of a recovery and a boss door's start signal): outside
// the view grown by 16 it checks again next step and answers false; inside, the boss is active
// (`ready` 0, `hardness` 2, `stomp` 5) and the caller sets the rest.
bool Wake(CInstance* self, CInstance* other);
// 1 when a player exists and stands at or right of the boss, else -1.
double TowardPlayer(CInstance* self, CInstance* other);

}  // namespace bosses

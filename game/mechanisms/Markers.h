#pragma once
// How movers react to the one-cell markers laid out along their paths. Each function is called by a
// mover's own event handler; the comment says which event.
//
// Drifting and turning movers (`type` 0 drifting, 1 turning clockwise, 2 counter-clockwise):
//   room start     TurningRoomStart
//   collision with obj_up / obj_down / obj_left / obj_right     Drift
//   end step, first of all (or the mover's own step)     Turn
// Touch-started movers (`type` 0..3 the start heading, 4 stopped for good):
//   room start     TouchRoomStart
//   collision with a direction marker, the speed marker or the end marker     TouchReact
#include "kit/Kit.h"

namespace mechanisms {

// What a direction marker adds to a drifting mover's speed, per step of overlap and per marker.
constexpr double kDrift = 0.0324;
// Degrees a turning mover turns each step: a circle of about 402 steps at one pixel a step.
constexpr double kTurnRate = 0.89625;

// Room start: the first turning marker at the mover's place (the last one, when `laterWins`) sets it
// going at one pixel a step on its circle; with none it keeps resting.
void TurningRoomStart(CInstance* self, CInstance* other, bool laterWins = false);
// Collision with a direction marker (`marker` its object): a drifting mover gains speed towards it.
void Drift(CInstance* self, int marker);
// The same push for a mover that only ever drifts (it has no `type`).
void Push(CInstance* self, int marker);
// Once a step, before the mover's other work: a turning mover turns.
void Turn(CInstance* self);

// Room start: the start heading from an up, down or left marker at the mover's place (right by default).
void TouchRoomStart(CInstance* self, CInstance* other);
// Collision with any marker (`marker` the other's object, `other` the marker instance): direction
// markers turn a moving mover, the speed marker sets the speed always, the end marker stops it once
// and sets its alarm 0 to 60 (unless `endAlarm` is off).
void TouchReact(CInstance* self, CInstance* other, int marker, bool endAlarm = true);

}  // namespace mechanisms

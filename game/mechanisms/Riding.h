#pragma once
// The riding contract: a platform that moves carries a player standing on it. Called from the
// platform's end step, after its turning (and its wrap, where it wraps), so the carry uses this
// step's position and horizontal speed.
#include "kit/Kit.h"

namespace mechanisms {

struct RideOptions {
    // Whom the platform carries: read through the object (its first instance), written on every one.
    int rider;
    // What stops the sideways carry at the rider's leading edge (with its children).
    int wall;
    // Whether the rider also goes with the platform's `hspeed` (false: vertical carry only).
    bool carryX = true;
    // Hold the rider only while the platform's `vspeed` is a whole number: a block creeping up or
    // down by half pixels would snap its rider through fractional rows.
    bool wholeVspeed = false;
    // Other footing: with an object here, the rider is left alone while an instance of it (other
    // than this platform) meets the strip from five rows above to one below this platform's top
    // row across the rider's width, so a rider that also stands on ground is not dragged down.
    int footing = -1;
    // Objects whose instance found as footing still lets this platform hold the rider when it lies
    // lower, or as high with a greater id: of two such platforms side by side the higher one (or
    // the older one) holds. -1 for none.
    int ties[2] = {-1, -1};
};
RideOptions DefaultRide();

// The rider counts as on the platform when its box meets the band from five rows above to four rows
// below the platform's top row, its `y` is above the platform's `y` - 26, and it is on the ground
// (`state` below 2) (and, with `wholeVspeed`, the platform's `vspeed` is whole; with `footing`, it
// has no other footing). Then its feet are put on the row above the platform's top edge, and, with
// `carryX`, it moves with the platform's `hspeed` unless a wall stands one step ahead of its leading
// edge. Only `x` and `y` of the rider are ever written. Whether it held the rider.
bool Ride(CInstance* self, CInstance* other, const RideOptions& options);

// The touch that starts a platform: the rider's box reaches the platform's top row or the row just
// above it and its `y` lies above the platform's `y` - 27. Neither the rider's `state` nor its speed
// is looked at, so a landing counts in the step it lands.
bool StoodOn(CInstance* self, CInstance* other, int rider);
// Only the box test of the touch, across the platform's width.
bool Touches(CInstance* self, CInstance* other, int rider);
// A platform whose fall is capped in its end step: gravity adds one more step of it before the move.
void CapFall(CInstance* self, double most);

// The shove of a mover's leading side, whether or not anyone rides it: a rider in the strip from the
// mover's leading edge to `hspeed` beyond it, below the mover's top row, moves by `hspeed`. Nothing
// behind the rider is looked at (its own push-out copes). With `only` above 0 it shoves only at an
// `hspeed` of exactly `only` or -`only`.
void Shove(CInstance* self, CInstance* other, int rider, double only = 0);

}  // namespace mechanisms

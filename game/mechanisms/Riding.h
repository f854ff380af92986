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
};
RideOptions DefaultRide();

// The rider counts as on the platform when its box meets the band from five rows above to four rows
// below the platform's top row, its `y` is above the platform's `y` - 26, and it is on the ground
// (`state` below 2) (and, with `wholeVspeed`, the platform's `vspeed` is whole). Then its feet are
// put on the row above the platform's top edge, and, with `carryX`, it moves with the platform's
// `hspeed` unless a wall stands one step ahead of its leading edge. Only `x` and `y` of the rider
// are ever written.
void Ride(CInstance* self, CInstance* other, const RideOptions& options);

// The shove of a mover's leading side, whether or not anyone rides it: a rider in the strip from the
// mover's leading edge to `hspeed` beyond it, below the mover's top row, moves by `hspeed`. Nothing
// behind the rider is looked at (its own push-out copes). With `only` above 0 it shoves only at an
// `hspeed` of exactly `only` or -`only`.
void Shove(CInstance* self, CInstance* other, int rider, double only = 0);

}  // namespace mechanisms

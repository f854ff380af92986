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
};
RideOptions DefaultRide();

// The rider counts as on the platform when its box meets the band from five rows above to four rows
// below the platform's top row, its `y` is above the platform's `y` - 26, and it is on the ground
// (`state` below 2). Then its feet are put on the row above the platform's top edge, and it moves with
// the platform's `hspeed` unless a wall stands one step ahead of its leading edge. Only `x` and `y`
// of the rider are ever written.
void Ride(CInstance* self, CInstance* other, const RideOptions& options);

}  // namespace mechanisms

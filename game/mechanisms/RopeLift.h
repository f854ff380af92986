#pragma once
// What the rope lifts (the drifting or circling one and the touch-started one) and the moving saw
// share: the rope hung under the block, its following, and the engine noise near the view.
#include "kit/Kit.h"

namespace ropelift {

// How often the engine noise repeats at one pixel a step.
constexpr double kEngineClock = 15;

// Create: the rope under the block (one cell long until a text modifier says otherwise).
void HangRope(CInstance* self, CInstance* other);
// Room start: the rope's box takes the rope's length.
void FitRope(CInstance* self, CInstance* other);
// End step, first of all: the rope under the block again, with the block's velocity from before any
// turning this step, which a climber on it gets in the next collision phase.
void Follow(CInstance* self, CInstance* other);
// Whether the instance (an id) lies more than 16 px beyond the view; a missing one counts as away.
bool Away(CInstance* self, CInstance* other, int target);
// The engine noise, restarted, unless both the block and `also` (an id, or noone) are away.
void Engine(CInstance* self, CInstance* other, int also);

}  // namespace ropelift

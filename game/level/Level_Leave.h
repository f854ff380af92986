#pragma once
// Framing an attempt at a level.
#include "kit/Kit.h"

namespace level {

// Puts the attempt's own state back to its start (carried items, switches, the mount, the form and
// health): what both a fresh attempt and a restart after a death clear. The score, coins and
// checkpoint stay; a fresh attempt clears those itself.
void ResetAttempt(CInstance* self);

}  // namespace level

#pragma once
// The turn every orbiting thing of the rotating hazards makes each step, the centres that move
// themselves and their parts alike: started straight above the centre at r / 32 px a step, it runs
// a 200.8-sided circle of radius very nearly r, so parts started together stay on one radius.
#include "kit/Kit.h"
#include "qvl_module.h"

namespace orbit {

constexpr double kTurn = 1.7925;  // degrees a step

// `ready` 1: clockwise on screen (the direction falls); anything else counter-clockwise.
inline void Turn(CInstance* self) {
    const double d = kit::Num(self, V::direction);
    kit::Set(self, V::direction, kit::Eq(kit::Get(self, V::ready), 1) ? d - kTurn : d + kTurn);
}

}  // namespace orbit

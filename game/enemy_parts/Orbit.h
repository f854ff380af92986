#pragma once
// The turn every orbiting thing of the rotating hazards makes each step, the centres that move
// themselves and their parts alike: started straight above the centre at r / 32 px a step, it runs
// a 200.8-sided circle of radius very nearly r, so parts started together stay on one radius. And
// the turning sense every centre of a turning formation takes from where the level put it.
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace orbit {

constexpr double kTurn = 1.7925;  // degrees a step

// `ready` 1: clockwise on screen (the direction falls); anything else counter-clockwise.
inline void Turn(CInstance* self) {
    const double d = kit::Num(self, V::direction);
    kit::Set(self, V::direction, kit::Eq(kit::Get(self, V::ready), 1) ? d - kTurn : d + kTurn);
}

// The sense the placement grid gives: snapped to (h, v) turns clockwise (`ready` 1), else
// counter-clockwise (-1).
inline void SenseFromGrid(CInstance* self, CInstance* other, int h, int v) {
    kit::Set(self, V::ready, kit::Cond(kit::Call(B::place_snapped, self, other, h, v)) ? 1 : -1);
}

// A turning marker on the centre's own place has the last word, clockwise first.
inline void SenseFromMarkers(CInstance* self, CInstance* other) {
    const auto here = [&](int marker) {
        return kit::Cond(kit::Call(B::place_meeting, self, other, kit::Get(self, V::x), kit::Get(self, V::y), marker));
    };
    if (here(R::obj_clockwise)) kit::Set(self, V::ready, 1);
    else if (here(R::obj_cclockwise)) kit::Set(self, V::ready, -1);
}

}  // namespace orbit

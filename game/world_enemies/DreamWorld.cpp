/*
 * Writes the common start of a dream-world enemy: Setup's values onto the instance, then an
 * obj_solidtop head platform created at the body's top-left, its id kept in mytop.
 */
#include "world_enemies/DreamWorld.h"

namespace dream {

namespace {
constexpr double kHalfWidth = 8;        // from x to the 16-px body's left edge
constexpr double kBigHalfWidth = 16;
constexpr int kWalkStart = 2;
}  // namespace

void Write(CInstance* self, const Setup& setup) {
    kit::Set(self, V::hardness, setup.hardness);
    kit::Set(self, V::stomp, setup.stomp);
    // A Setup with no isheavy leaves that variable untouched instead of writing zero.
    if (setup.isheavy) kit::Set(self, V::isheavy, *setup.isheavy);
    kit::Set(self, V::direct, setup.direct);
    if (setup.walks) kit::Set(self, V::alarm, kWalkStart, 10);
    kit::Set(self, V::image_speed, setup.imageSpeed);
}

int HeadPlatform(CInstance* self, CInstance* other, bool big) {
    // With x 100, the small platform starts at 92 and the big one at 84, both at the enemy's y.
    const double left = kit::Num(self, V::x) - (big ? kBigHalfWidth : kHalfWidth);
    const int top = kit::Create(self, other, left, kit::Num(self, V::y), R::obj_solidtop);
    kit::Set(self, V::mytop, top);
    if (big) kit::SetOf(top, V::image_xscale, 2);
    else kit::SetOf(top, V::image_yscale, 0.5);
    return top;
}

void Start(CInstance* self, CInstance* other, const Setup& setup, bool big) {
    Write(self, setup);
    HeadPlatform(self, other, big);
}

void StepTurningAtLedges(CInstance* self, CInstance* other) {
    kit::EventInherited(self, other);
    kit::EventUser(self, other, 6);
}

}  // namespace dream

// The flying platform of the hammer thrower: a solid that swings along a dipping path, carries the
// player standing on it, pushes the player with its leading side and bounces when the player jumps
// into its underside, which knocks its rider off.
#include <cmath>

#include "hazards/Hazards.h"
#include "mechanisms/Riding.h"

using parents::Is;

namespace {

constexpr int kLeg = 128;        // steps each way, one pixel a step
constexpr double kDip = 64;      // how far below its start the path runs halfway
constexpr double kPi = 3.14159265358979;
// The drawn rise of a bounce, one value a step; back at rest after the last.
constexpr double kBounce[] = {2, 4, 6, 8, 6, 4};
constexpr int kBounceSteps = sizeof kBounce / sizeof kBounce[0];

}  // namespace

void qvl_Object_obj_flyingzenk_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    const int rider = kit::Create(self, other, x + 16, y - 32, R::obj_flyingzenk_rider);
    kit::SetOf(rider, V::myride, kit::Get(self, V::id));
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::hspeed, 1);
    kit::Set(self, V::alarm, kLeg, 0);
    kit::Set(self, V::offsetnext, 0);
    kit::Set(self, V::offset, 0);
}

void qvl_Object_obj_flyingzenk_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hspeed, -kit::Num(self, V::hspeed));
    kit::Set(self, V::alarm, kLeg, 0);
}

// A jump into the underside starts the bounce next step (not while one runs). The height comes
// from the x before this step's move, so the path is the same both ways.
void qvl_Object_obj_flyingzenk_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Is(self, V::offset, 0)) {
        const parents::Box b = parents::BoxOf(self);
        if (parents::Rect(self, other, b.l, b.b, b.r, b.b + 1, R::obj_vorlo, false) &&
            kit::Eq(kit::GetOf(R::obj_vorlo, V::state), 2))
            kit::Set(self, V::alarm, 1, 1);
    }
    const double along = kit::Num(self, V::x) - kit::Num(self, V::xstart);
    kit::Set(self, V::y, kit::Num(self, V::ystart) + kDip * std::sin(along / kLeg * kPi));
}

// One step of the bounce: the drawing rises and falls back; the box never moves.
void qvl_Object_obj_flyingzenk_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    const int next = kit::Get(self, V::offsetnext).Int();
    if (next < 0 || next >= kBounceSteps) {
        kit::Set(self, V::offset, 0);
        kit::Set(self, V::offsetnext, 0);
        return;
    }
    kit::Set(self, V::offset, kBounce[next]);
    kit::Set(self, V::offsetnext, next + 1);
    kit::Set(self, V::alarm, 1, 1);
}

// The carry of a standing player, then the push of the leading side, which knows no walls.
void qvl_Object_obj_flyingzenk_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    mechanisms::Ride(self, other, mechanisms::DefaultRide());
    const double h = kit::Num(self, V::hspeed);
    const parents::Box b = parents::BoxOf(self);
    const bool pushes = (kit::Gt(h, 0) && parents::Rect(self, other, b.r, b.t + 1, b.r + h, b.b, R::obj_vorlo, false)) ||
                        (kit::Lt(h, 0) && parents::Rect(self, other, b.l + h, b.t + 1, b.l, b.b, R::obj_vorlo, false));
    if (pushes) kit::SetOf(R::obj_vorlo, V::x, kit::GetOf(R::obj_vorlo, V::x).Real() + h);
}

void qvl_Object_obj_flyingzenk_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::draw_sprite, self, other, R::spr_flyingzenk_platform, kit::Get(self, V::image_index), kit::Get(self, V::x),
              kit::Num(self, V::y) - kit::Num(self, V::offset));
}

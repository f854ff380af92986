// The squid sinks slowly, hops off whatever it can stand on and is pushed back down by solid
// ceilings (a one-way platform lets it through). Whenever it is lower than the player it thrusts up
// and toward the player's side for 20 steps, then coasts at half that side speed while it sinks;
// it may thrust again 40 steps after the coast began. It does not look at water.
#include "level_runtime/Parents.h"

namespace {

constexpr int kThrustAlarm = 0, kLockAlarm = 1;
constexpr double kSinkGravity = 0.15, kDrag = 0.01;
constexpr double kHop = -0.5, kPushedDown = 0.5, kMaxSink = 1;
constexpr double kThrustUp = -2, kThrustSide = 1;
constexpr double kThrust = 20, kLock = 40;
constexpr double kCentre = 8;
constexpr double kInset = 2;  // the floor and ceiling strips leave this much of each side out

void Drift(CInstance* self) {
    kit::Set(self, V::gravity, kSinkGravity);
    kit::Set(self, V::friction, kDrag);
}

}  // namespace

void qvl_Object_obj_squelm_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 0);
    kit::Set(self, V::stomp, 0);
    kit::Set(self, V::image_speed, 0.15);
    Drift(self);
    kit::Set(self, V::ready, 0);
}

// In place of the vertical move: the hop, the ceiling, the sink cap, then the thrust.
void qvl_Object_obj_squelm_Other_14(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const parents::Box b = parents::BoxOf(self);
    const kit::Value v = kit::Get(self, V::vspeed);
    if (kit::Gt(v, 0)) {
        const double l = b.l + kInset, r = b.r - kInset;
        if (parents::Rect(self, other, l, b.b, r, b.b + 1, R::obj_solidtop, false) ||
            parents::Rect(self, other, l, b.b, r, b.b + 1, R::obj_slopeparent, false))
            kit::Set(self, V::vspeed, kHop);
    } else if (kit::Lt(v, 0)) {
        if (parents::Rect(self, other, b.l + kInset, b.t - 1, b.r - kInset, b.t, R::obj_solid, false))
            kit::Set(self, V::vspeed, kPushedDown);
    }
    if (kit::Gt(kit::Get(self, V::vspeed), kMaxSink)) kit::Set(self, V::vspeed, kMaxSink);
    if (!kit::Eq(kit::Get(self, V::ready), 0) || !kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo)) ||
        !kit::Gt(kit::Get(self, V::y), kit::GetOf(R::obj_vorlo, V::y)))
        return;
    kit::Set(self, V::ready, 1);
    kit::Set(self, V::gravity, 0);
    kit::Set(self, V::friction, 0);
    const bool left = kit::Lt(kit::GetOf(R::obj_vorlo, V::x), kit::Num(self, V::x) + kCentre);
    kit::Set(self, V::hspeed, left ? -kThrustSide : kThrustSide);
    kit::Set(self, V::vspeed, kThrustUp);
    kit::Set(self, V::alarm, kThrust, kThrustAlarm);
}

// The thrust is over: sinking again, coasting at half the side speed.
void qvl_Object_obj_squelm_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Drift(self);
    kit::Set(self, V::hspeed, kit::Num(self, V::hspeed) / 2);
    kit::Set(self, V::alarm, kLock, kLockAlarm);
}

void qvl_Object_obj_squelm_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::ready, 0);
}

void qvl_Object_obj_squelm_Other_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}

// The cloud riders hang 16 px below the top of the view and follow the camera's focus (the level
// controller, or the player where the view scrolls by itself or there is no controller) while it is
// inside their zone; outside it they drift away from the zone's middle and park beside the room.
// Every 150 steps, with the player in the zone and few spiked walkers about, the throw pose starts;
// its next animation end throws. A rider beaten in any way leaves a ticker that brings its kind
// back with the same zone.
#include "world_enemies/Bob.h"

namespace {

constexpr int kThrowAlarm = 0, kBobAlarm = 1, kReadyAlarm = 2, kEntryAlarm = 10;
constexpr double kThrowEvery = 150;
constexpr double kPush = 0.05;
constexpr double kEntryMargin = 64;      // the entry starts this far beyond a view edge
constexpr double kHeldLeft = 15;         // chasing, at most this far left of the view (one column stays in)
constexpr double kParkLeft = 32, kParkRight = 16;
constexpr double kHang = 16;             // below the view's top
constexpr double kMaxWalkers = 5;        // with more spiked walkers about, no throw

double ViewX(CInstance* self) { return kit::Num(self, V::view_xview, 0); }
double ViewW(CInstance* self) { return kit::Num(self, V::view_wview, 0); }

bool Exists(CInstance* self, CInstance* other, int object) {
    return kit::Cond(kit::Call(B::instance_exists, self, other, object));
}

double Middle(CInstance* self) {
    const double xmin = kit::Num(self, V::xmin), xmax = kit::Num(self, V::xmax);
    return (xmax - xmin) / 2 + xmin;
}

bool InZone(CInstance* self, const kit::Value& fx) {
    return kit::Lt(kit::Get(self, V::xmin), fx) && kit::Lt(fx, kit::Get(self, V::xmax));
}

// What the rider follows this step: the level controller unless the view scrolls by itself, else
// the player, else nothing (and it stops).
kit::Value ChooseFollow(CInstance* self, CInstance* other) {
    if (Exists(self, other, R::obj_levelmanager) && !Exists(self, other, R::obj_autoscroll)) return R::obj_levelmanager;
    if (Exists(self, other, R::obj_vorlo)) return R::obj_vorlo;
    kit::Set(self, V::hspeed, 0);
    return kit::kNoone;
}

// Toward the target, held at the view so that at least one column shows.
void Chase(CInstance* self, const kit::Value& fx) {
    const kit::Value x = kit::Get(self, V::x);
    if (kit::Gt(fx, x)) kit::Set(self, V::hspeed, kit::Num(self, V::hspeed) + kPush);
    else if (kit::Lt(fx, x)) kit::Set(self, V::hspeed, kit::Num(self, V::hspeed) - kPush);
    const double left = ViewX(self) - kHeldLeft, right = ViewX(self) + ViewW(self) - 1;
    if (kit::Lt(kit::Get(self, V::x), left)) kit::Set(self, V::x, left);
    if (kit::Gt(kit::Get(self, V::x), right)) kit::Set(self, V::x, right);
}

// Away from the zone's middle, on the target's far side.
void Leave(CInstance* self, const kit::Value& fx) {
    const double middle = Middle(self);
    if (kit::Gt(fx, middle)) kit::Set(self, V::hspeed, kit::Num(self, V::hspeed) - kPush);
    else if (kit::Lt(fx, middle)) kit::Set(self, V::hspeed, kit::Num(self, V::hspeed) + kPush);
}

// Fallen well behind either view edge, it waits beside the room.
void Park(CInstance* self) {
    if (kit::Lt(kit::Get(self, V::x), ViewX(self) - kParkLeft)) kit::Set(self, V::x, -kParkLeft);
    if (kit::Gt(kit::Get(self, V::x), ViewX(self) + ViewW(self) + kParkRight))
        kit::Set(self, V::x, kit::Num(self, V::room_width) + kParkRight);
}

// The pose back to idle and the egg (or ball) at the rider's corner, written by `kind` before the
// hammer's sound.
template <class Kind> void Throw(CInstance* self, CInstance* other, Kind kind) {
    kit::Set(self, V::sprite_index, R::spr_nimbal);
    kind(kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_nimbal_egg));
    kit::Play(self, other, R::snd_hammer);
}

bool Throwing(CInstance* self) { return kit::Eq(kit::Get(self, V::sprite_index), R::spr_nimbal_throw); }

}  // namespace

void qvl_Object_obj_nimbal_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::xmin, 0);
    kit::Set(self, V::xmax, kit::Get(self, V::room_width));
    kit::Set(self, V::hardness, 0);
    kit::Set(self, V::stomp, 0);
    kit::Set(self, V::ready, 0);
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::alarm, kThrowEvery, kThrowAlarm);
    bob::Start(self, kBobAlarm);
    kit::Set(self, V::alarm, 1, kReadyAlarm);
    kit::Set(self, V::alarm, 2, kEntryAlarm);
}

// Throw decision: the pose only with the player strictly inside the zone and at most 5 spiked
// walkers (the ceiling kind too); asked again 150 steps on in any case.
void qvl_Object_obj_nimbal_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Exists(self, other, R::obj_vorlo) && InZone(self, kit::GetOf(R::obj_vorlo, V::x)) &&
        kit::Le(kit::Call(B::instance_number, self, other, R::obj_quenek), kMaxWalkers))
        kit::Set(self, V::sprite_index, R::spr_nimbal_throw);
    kit::Set(self, V::alarm, kThrowEvery, kThrowAlarm);
}

void qvl_Object_obj_nimbal_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    bob::Tick(self, kBobAlarm);
}

// A text modifier placed on the rider sets its zone and removes itself; the rider waits for that.
void qvl_Object_obj_nimbal_Alarm_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Cond(kit::Call(B::place_meeting, self, other, kit::Get(self, V::x), kit::Get(self, V::y), R::obj_cc_text)))
        kit::Set(self, V::alarm, 1, kReadyAlarm);
    else
        kit::Set(self, V::ready, 1);
}

// The entry, once ready: beyond the right edge when the focus is at or left of the zone's middle,
// else beyond the left edge. Without a level controller its x reads as no number, which is never at
// or left of anything, so the rider comes from the left.
void qvl_Object_obj_nimbal_Alarm_10(CInstance* self, CInstance*) {
    QVL_TRACE();
    if (kit::Eq(kit::Get(self, V::ready), 0)) {
        kit::Set(self, V::alarm, 1, kEntryAlarm);
        return;
    }
    const bool right = kit::Le(kit::GetOf(R::obj_levelmanager, V::x), Middle(self));
    kit::Set(self, V::x, right ? ViewX(self) + ViewW(self) + kEntryMargin : ViewX(self) - kEntryMargin);
    kit::Set(self, V::visible, 1);
}

// The motion adds hspeed after this, so the view bounds and the parking show a step late.
void qvl_Object_obj_nimbal_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Eq(kit::Get(self, V::ready), 0)) return;
    const kit::Value follow = ChooseFollow(self, other);
    kit::Set(self, V::follow, follow);
    if (kit::Ne(follow, kit::kNoone)) {
        const kit::Value fx = kit::GetOf(follow.Int(), V::x);
        if (InZone(self, fx)) Chase(self, fx);
        else Leave(self, fx);
        ground::HoldCharge(self, V::hspeed);
    }
    Park(self);
    kit::Set(self, V::y, kit::Num(self, V::view_yview, 0) + kHang + kit::Num(self, V::offset));
}

// The egg takes the rider's drift.
void qvl_Object_obj_nimbal_Other_7(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Throwing(self)) return;
    const kit::Value drift = kit::Get(self, V::hspeed);
    Throw(self, other, [&](int egg) { kit::SetOf(egg, V::hspeed, drift); });
}

void qvl_Object_obj_nimbal_Destroy_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const int ticker = kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_nimbalticker);
    kit::SetOf(ticker, V::mynimbal, kit::Get(self, V::object_index));
    kit::SetOf(ticker, V::xmin, kit::Get(self, V::xmin));
    kit::SetOf(ticker, V::xmax, kit::Get(self, V::xmax));
}

// The ball kind throws a bouncing ball at 1 px a step, to the right only while drifting right.
void qvl_Object_obj_nimbal_ball_Other_7(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Throwing(self)) return;
    const bool right = kit::Gt(kit::Get(self, V::hspeed), 0);
    Throw(self, other, [&](int ball) {
        kit::SetOf(ball, V::sprite_index, R::spr_nimbal_ball);
        kit::SetOf(ball, V::hspeed, right ? 1 : -1);
    });
}

// The block train: eight blocks lying still until the player stands on them, then crawling like a
// snake along the markers. Only its ends move: the front lays a body block under itself every cell of
// travel, the back erases the body block it has just reached (through a short-lived eraser), and the
// body blocks between never move. The ends lift a rider but never carry one sideways; the front
// pushes a player in its way.
#include "mechanisms/Riding.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

constexpr double kCell = 16;
// The laying clock at one pixel a step: one cell of travel, the snap adding the sixteenth pixel.
constexpr double kClock = 15;
constexpr double kEraserLife = 2;

void Snap(CInstance* self, CInstance* other) { kit::Call(B::move_snap, self, other, kCell, kCell); }

// The ends only rise and sink with the rider.
void Lift(CInstance* self, CInstance* other) {
    mechanisms::RideOptions ride = mechanisms::DefaultRide();
    ride.carryX = false;
    mechanisms::Ride(self, other, ride);
}

// A direction marker turns an end whatever its speed and puts it back on the grid, so it sets off
// along the new row or column; met at under half a cell a step, that is the cell before the marker.
void Turn(CInstance* self, CInstance* other, double direction) {
    kit::Set(self, V::direction, direction);
    Snap(self, other);
}

void SetBackSpeed(CInstance* self, CInstance* other, const kit::Value& speed) {
    kit::With(self, other, kit::Get(self, V::myback).Int(), [&] { kit::Set(self, V::speed, speed); });
}

}  // namespace

// The player's box in the strip from 2 px over the train's top to 4 px into it starts it, exactly
// where it lay: the back at x, body blocks x + 16 .. x + 112, the front on the last of them.
void qvl_Object_obj_blocktrain_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double top = kit::Num(self, V::bbox_top);
    const kit::Value hit = kit::Call(B::collision_rectangle, self, other, kit::Get(self, V::bbox_left), top - 2,
                                     kit::Get(self, V::bbox_right), top + 4, R::obj_vorlo, 0, 0);
    if (kit::Eq(hit, kit::kNoone)) return;
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    const int front = kit::Create(self, other, x + 112, y, R::obj_blocktrain_front);
    kit::Set(self, V::myfront, front);
    for (int k = 1; k <= 6; ++k) kit::Create(self, other, x + kCell * k, y, R::obj_blocktrain_middle);
    const int back = kit::Create(self, other, x, y, R::obj_blocktrain_back);
    kit::SetOf(front, V::myback, back);
    kit::Destroy(self, other);
}

void qvl_Object_obj_blocktrain_front_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::speed, 1);
    kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_blocktrain_middle);
    kit::Set(self, V::alarm, kClock, 0);
}

// The laying clock: both ends on the grid, a body block under the front, an eraser under the back.
// At 30 px a step or more the count rounds to 0 and the clock stops for good.
void qvl_Object_obj_blocktrain_front_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Snap(self, other);
    kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_blocktrain_middle);
    kit::With(self, other, kit::Get(self, V::myback).Int(), [&] {
        Snap(self, other);
        kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_blocktrain_killer);
    });
    if (!kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other))) kit::Play(self, other, R::snd_engine);
    const kit::Value speed = kit::Get(self, V::speed);
    if (kit::Ne(speed, 0)) kit::Set(self, V::alarm, kClock / speed.Real(), 0);
}

// Pushing never looks behind the player, and nothing pushes up or down.
void qvl_Object_obj_blocktrain_front_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Lift(self, other);
    mechanisms::Shove(self, other, R::obj_vorlo);
}

// A speed marker of the train's own speed is passed over; another sets both ends' speed and restarts
// the laying clock at the new pace, or, at 0, stops the train with no block laid afterwards.
static_assert(R::obj_speedmarker == 543);
void qvl_Object_obj_blocktrain_front_Collision_543(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value setspeed = kit::Get(other, V::setspeed);
    if (kit::Eq(kit::Get(self, V::speed), setspeed)) return;
    kit::Set(self, V::speed, setspeed);
    SetBackSpeed(self, other, setspeed);
    Snap(self, other);
    const double speed = kit::Num(self, V::speed);
    kit::Set(self, V::alarm, kit::Gt(speed, 0) ? kClock / speed : -1, 0);
}

// The end marker stops both ends; the pending beat of the clock still lays and erases once more.
static_assert(R::obj_endmarker == 542);
void qvl_Object_obj_blocktrain_front_Collision_542(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::speed, 0);
    Snap(self, other);
    SetBackSpeed(self, other, 0);
}

static_assert(R::obj_right == 541);
void qvl_Object_obj_blocktrain_front_Collision_541(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Turn(self, other, 0);
}
static_assert(R::obj_left == 540);
void qvl_Object_obj_blocktrain_front_Collision_540(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Turn(self, other, 180);
}
static_assert(R::obj_down == 539);
void qvl_Object_obj_blocktrain_front_Collision_539(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Turn(self, other, 270);
}
static_assert(R::obj_up == 538);
void qvl_Object_obj_blocktrain_front_Collision_538(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Turn(self, other, 90);
}

void qvl_Object_obj_blocktrain_middle_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0);
}

// The back's speed is only ever set by the front.
void qvl_Object_obj_blocktrain_back_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::speed, 1);
}

void qvl_Object_obj_blocktrain_back_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Lift(self, other);
}

static_assert(R::obj_right == 541);
void qvl_Object_obj_blocktrain_back_Collision_541(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Turn(self, other, 0);
}
static_assert(R::obj_left == 540);
void qvl_Object_obj_blocktrain_back_Collision_540(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Turn(self, other, 180);
}
static_assert(R::obj_down == 539);
void qvl_Object_obj_blocktrain_back_Collision_539(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Turn(self, other, 270);
}
static_assert(R::obj_up == 538);
void qvl_Object_obj_blocktrain_back_Collision_538(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Turn(self, other, 90);
}

// The eraser lives two steps, so it meets the body block in two collision phases.
void qvl_Object_obj_blocktrain_killer_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::alarm, kEraserLife, 0);
}

void qvl_Object_obj_blocktrain_killer_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}

static_assert(R::obj_blocktrain_middle == 464);
void qvl_Object_obj_blocktrain_killer_Collision_464(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(other, self);
}

// The swimmers. The fish sleeps on the floor until the player comes within its wake rectangle, then
// chases it both ways (pushing off the floor) until the player leaves the rectangle. The puffer
// steers its side speed at the player and never moves up or down. The fish skeleton keeps the slow
// start speed its parent gives it and only turns. Anything that turns the fish or the puffer sends
// it back at full speed; the puffer and the skeleton also turn where their lower front corner meets
// a slope. None of them looks at water.
#include "kit/Kit_Queries.h"
#include "level_runtime/Parents.h"
#include "world_enemies/Bob.h"

namespace {

constexpr int kBobAlarm = 0;
constexpr double kWakeLeft = 88, kWakeUp = 80, kWakeRight = 88, kWakeDown = 96;
constexpr double kPushOff = -1;      // the fish leaves the floor at this vspeed every awake step
constexpr double kFlap = 4;          // the fish flaps at its speed over this
constexpr double kSteer = 0.05;
constexpr double kSink = parents::kGravity;

// Asked by every fish every step, so straight through the engine's query.
bool PlayerNear(CInstance* self) {
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    return kit::RectangleMeets(B::collision_rectangle, self, x - kWakeLeft, y - kWakeUp, x + kWakeRight, y + kWakeDown,
                               R::obj_vorlo, false, false);
}

void FallAsleep(CInstance* self) {
    kit::Set(self, V::chase, 0);
    kit::Set(self, V::sprite_index, R::spr_ripglornfish_sleep);
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::hspeed, 0);
    kit::Set(self, V::gravity, kSink);
}

// The bob wave drawn under the swimmer's own y, facing its way.
void BobbingDraw(CInstance* self, CInstance* other) {
    const kit::Value x = kit::Call(B::round, self, other, kit::Get(self, V::x));
    ground::DrawExt(self, other, x, kit::Num(self, V::y) + kit::Num(self, V::offset), kit::Get(self, V::direct), 1);
}

bool SlopeAt(CInstance* self, CInstance* other, double x, double y) {
    return kit::Ne(kit::Call(B::collision_point, self, other, x, y, R::obj_slopeparent, 1, 0), kit::kNoone);
}

// In place of the vertical move: no gravity, no floors; the lower front corner in a slope turns it.
void SlopeTurn(CInstance* self, CInstance* other) {
    const parents::Box b = parents::BoxOf(self);
    const kit::Value h = kit::Get(self, V::hspeed);
    if ((kit::Gt(h, 0) && SlopeAt(self, other, b.r, b.b)) || (kit::Lt(h, 0) && SlopeAt(self, other, b.l, b.b)))
        kit::Set(self, V::hspeed, -h.Real());
}

}  // namespace

// ---- The sleeping fish ----

void qvl_Object_obj_ripglornfish_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    ground::EnemyStart(self);
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::chase, 0);
}

// Asleep its side speed is 0, so the rebound after the parent's step never acts on it.
void qvl_Object_obj_ripglornfish_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::HyperReboundStep(self, other);
    if (kit::Eq(kit::Get(self, V::chase), 0)) {
        if (PlayerNear(self)) {
            kit::Set(self, V::chase, 1);
            kit::Set(self, V::sprite_index, R::spr_ripglornfish);
        }
        return;
    }
    if (kit::Eq(kit::Get(self, V::gravity), 0)) kit::Set(self, V::vspeed, kPushOff);
    else kit::Set(self, V::gravity, 0);
    ground::Chase(self, other, true);
    kit::Set(self, V::image_speed, kit::Num(self, V::speed) / kFlap);
    if (!PlayerNear(self)) FallAsleep(self);
}

void qvl_Object_obj_ripglornfish_Other_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}

void qvl_Object_obj_ripglornfish_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}

// ---- The puffer ----

void qvl_Object_obj_tazhlipuffer_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 1);
    kit::Set(self, V::stomp, 2);
    kit::Set(self, V::direct, -1);
    kit::Set(self, V::image_speed, 0.3);
    bob::Start(self, kBobAlarm);
}

// It faces the player even while its drift still carries it the other way; level with the player
// it changes nothing.
void qvl_Object_obj_tazhlipuffer_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::HyperReboundStep(self, other);
    if (kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo))) {
        const kit::Value px = kit::GetOf(R::obj_vorlo, V::x), x = kit::Get(self, V::x);
        if (kit::Gt(px, x)) {
            kit::Set(self, V::hspeed, kit::Num(self, V::hspeed) + kSteer);
            kit::Set(self, V::direct, 1);
        } else if (kit::Lt(px, x)) {
            kit::Set(self, V::hspeed, kit::Num(self, V::hspeed) - kSteer);
            kit::Set(self, V::direct, -1);
        }
    } else if (kit::Ne(kit::Get(self, V::hspeed), 0)) {
        kit::Set(self, V::direct, kit::Call(B::sign, self, other, kit::Get(self, V::hspeed)));
    }
    ground::HoldCharge(self, V::hspeed);
}

void qvl_Object_obj_tazhlipuffer_Other_14(CInstance* self, CInstance* other) {
    QVL_TRACE();
    SlopeTurn(self, other);
}

void qvl_Object_obj_tazhlipuffer_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    bob::Tick(self, kBobAlarm);
}

void qvl_Object_obj_tazhlipuffer_Other_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}

void qvl_Object_obj_tazhlipuffer_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    BobbingDraw(self, other);
}

// ---- The fish skeleton: the parent's step and start (±0.5 two steps on) ----

void qvl_Object_obj_bonefinbo_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 1);
    kit::Set(self, V::stomp, 0);
    kit::Set(self, V::direct, -1);
    kit::Set(self, V::image_speed, 0.15);
    bob::Start(self, kBobAlarm);
    kit::Set(self, V::alarm, 2, 10);
}

void qvl_Object_obj_bonefinbo_Other_14(CInstance* self, CInstance* other) {
    QVL_TRACE();
    SlopeTurn(self, other);
}

void qvl_Object_obj_bonefinbo_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    bob::Tick(self, kBobAlarm);
}

void qvl_Object_obj_bonefinbo_Other_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}

void qvl_Object_obj_bonefinbo_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    BobbingDraw(self, other);
}

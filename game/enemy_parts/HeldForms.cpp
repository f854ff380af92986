// The stunned wind-up walker and walking bomb the player can carry. Being carried, thrown and
// killing what they hit is the round pudro's held form's (their parent); they add their timers,
// which run whatever the form is doing: the tinkrel shakes for its last 60 steps and walks off after
// 300, the fusko's fuse starts after 100 and it explodes 100 later, in the hands too. Killed, either
// falls away as a body in the frame it showed and never explodes.
#include "enemy_parts/Remains.h"
#include "forms/Forms.h"

namespace {

constexpr int kTinkrelWakes = 300, kTinkrelShakes = 240, kShakeEvery = 2;
constexpr int kFuskoBlows = 200, kFuskoFuse = 100;
constexpr double kFuseSpeed = 0.3;
constexpr double kWalkerX = 8;  // the walker's origin is its middle, the held form's its left edge

// The parent's start, then still and with an empty score chain.
void HeldStart(CInstance* self, CInstance* other, int end, int second) {
    kit::EventInherited(self, other);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::hitpoint, 0);
    kit::Set(self, V::alarm, end, 0);
    kit::Set(self, V::alarm, second, 1);
}

void Killed(CInstance* self, CInstance* other) {
    remains::DeadBody(self, other, forms::Round(self, other, kit::Num(self, V::x)),
                      forms::Round(self, other, kit::Num(self, V::y) + 16), static_cast<int>(kit::Num(self, V::sprite_index)),
                      kit::Num(self, V::image_index));
    kit::Destroy(self, other);
}

}  // namespace

void qvl_Object_obj_tinkrel_hold_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    HeldStart(self, other, kTinkrelWakes, kTinkrelShakes);
    kit::Set(self, V::offset, 0);
}

// The shake: a pixel right, a pixel left, every other step.
void qvl_Object_obj_tinkrel_hold_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::offset, kit::Eq(kit::Get(self, V::offset), 1) ? -1 : 1);
    kit::Set(self, V::alarm, kShakeEvery, 1);
}

// Wound up again: the walker over the same box (the hold parent frees the hands if carried).
void qvl_Object_obj_tinkrel_hold_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Create(self, other, kit::Num(self, V::x) + kWalkerX, kit::Num(self, V::y), R::obj_tinkrel);
    kit::Destroy(self, other);
}

void qvl_Object_obj_tinkrel_hold_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Killed(self, other);
}

void qvl_Object_obj_tinkrel_hold_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    forms::DrawFacingInBox(self, other, kit::Num(self, V::offset));
}

void qvl_Object_obj_fusko_hold_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    HeldStart(self, other, kFuskoBlows, kFuskoFuse);
}

void qvl_Object_obj_fusko_hold_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, kFuseSpeed);
}

// The blast is centred on the box.
void qvl_Object_obj_fusko_hold_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_explosion);
    kit::Destroy(self, other);
}

void qvl_Object_obj_fusko_hold_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Killed(self, other);
}

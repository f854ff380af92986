// The jumping plant: waits in an upward pipe, leaps 120 pixels straight up, sinks back slowly with
// its leaves moving and hides again. Near the pipe the player keeps it in as the upward plant's;
// the red kind leaps whoever is near.
#include "ground_enemies/GroundEnemy.h"

using namespace ground;

namespace {

constexpr int kWait = 80, kLeap = 40, kSink = 120;

void Leap(CInstance* self) {
    kit::Set(self, V::vspeed, -3);
    kit::Set(self, V::alarm, kLeap, 0);
    kit::Set(self, V::hardness, 0);
    kit::Set(self, V::stomp, 1);
}

// Kept in: the reset runs next step and starts a new wait.
void Retry(CInstance* self) { kit::Set(self, V::alarm, 1, 1); }

}  // namespace

void qvl_Object_obj_jumpmorvash_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 100);
    kit::Set(self, V::stomp, -1);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::alarm, kWait, 2);
    kit::Set(self, V::depth, 10);
}

// The apex: sinks a pixel a step, animating.
void qvl_Object_obj_jumpmorvash_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::vspeed, 1);
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::alarm, kSink, 1);
}

// Back in the pipe: exactly on its hidden point, still, first frame.
void qvl_Object_obj_jumpmorvash_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::y, kit::Get(self, V::ystart));
    kit::Set(self, V::vspeed, 0);
    kit::Set(self, V::alarm, kWait, 2);
    kit::Set(self, V::hardness, 100);
    kit::Set(self, V::stomp, -1);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::image_index, 0);
}

void qvl_Object_obj_jumpmorvash_Alarm_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (PlantMayRise(self, other, kPlantUp)) Leap(self);
    else Retry(self);
}

// Present and empty: the parent's walking, falling and turning stay off.
void qvl_Object_obj_jumpmorvash_Step_0(CInstance*, CInstance*) { QVL_TRACE(); }

void qvl_Object_obj_jumpmorvash_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    PlantSmoke(self, other, -8, 0);
}

void qvl_Object_obj_jumpmorvash_red_Alarm_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo))) Leap(self);
    else Retry(self);
}

// The gulmor's eyes: harmless scenery under the lava that keeps the monster's time. They rise until
// they peek out, look about, sink, wait, and then the body leaps out of the lava under them
// (obj_gulmor_jump). Each phase's alarm arms the next; the eyes sleep with the rest outside the view.
#include "ground_enemies/GroundEnemy.h"

namespace {

constexpr double kHidden = 20, kPeeking = 4;  // below the placed y
constexpr int kFirstRise = 60, kNextRise = 200;
constexpr int kRise = 16, kLook = 30;
constexpr double kBlink = 0.05;
constexpr double kBodyX = 8;  // under the middle of the eyes

// Put exactly on a phase's height, so the 1-px moves never drift.
void At(CInstance* self, double below) { kit::Set(self, V::y, kit::Num(self, V::ystart) + below); }

}  // namespace

void qvl_Object_obj_gulmor_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::y, kit::Num(self, V::y) + kHidden);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::alarm, kFirstRise, 0);
}

void qvl_Object_obj_gulmor_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::vspeed, -1);
    kit::Set(self, V::alarm, kRise, 1);
}

void qvl_Object_obj_gulmor_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::vspeed, 0);
    At(self, kPeeking);
    kit::Set(self, V::image_speed, kBlink);
    kit::Set(self, V::alarm, kLook, 2);
}

void qvl_Object_obj_gulmor_Alarm_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::vspeed, 1);
    kit::Set(self, V::alarm, kRise, 3);
    kit::Set(self, V::image_speed, 0);
}

void qvl_Object_obj_gulmor_Alarm_3(CInstance* self, CInstance*) {
    QVL_TRACE();
    At(self, kHidden);
    kit::Set(self, V::vspeed, 0);
    kit::Set(self, V::alarm, kLook, 4);
}

// The leap: the body starts under the lava, the eyes stay and start over.
void qvl_Object_obj_gulmor_Alarm_4(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Create(self, other, kit::Num(self, V::x) + kBodyX, kit::Num(self, V::y), R::obj_gulmor_jump);
    kit::Play(self, other, R::snd_gulmor);
    kit::Set(self, V::alarm, kNextRise, 0);
}

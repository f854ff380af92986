// The brakka suit's statue: while Control and Down stay held, for at most 120 steps, the player is
// an unhurtable statue without controls. The statue shows after a puff of smoke and blinks before it
// ends; it draws as its own sprite.
#include "forms/Forms.h"

using namespace forms;

namespace {

constexpr double kShowAfter = 8, kBlinkFrom = 90, kLasts = 120, kBlink = 2;
constexpr double kFaded = 0.4;

void Poof(CInstance* self, CInstance* other) {
    kit::Play(self, other, R::snd_magic);
    kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y) + 8, R::obj_statuesmoke);
}

}  // namespace

void qvl_Object_obj_statue_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Play(self, other, R::snd_magic);
    OnPlayer(self, other, [](CInstance* p, CInstance*) {
        kit::Set(p, V::invincible, 1);
        kit::Set(p, V::visible, 0);
        kit::Set(p, V::disablecontrols, 1);
        kit::Set(p, V::speed, 0);
    });
    kit::Set(self, V::alarm, kBlinkFrom, 0);
    kit::Set(self, V::alarm, kLasts, 2);
    kit::Set(self, V::alarm, kShowAfter, 3);
    kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y) + 8, R::obj_statuesmoke);
}

// Letting go of either key ends it at once.
void qvl_Object_obj_statue_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!HasPlayer(self, other) || !Held(self, other, kVkControl) || !Held(self, other, kVkDown)) {
        kit::Destroy(self, other);
        return;
    }
    kit::Set(self, V::x, PlayerNum(V::x));
    kit::Set(self, V::y, PlayerNum(V::y));
    OnPlayer(self, other, [](CInstance* p, CInstance*) { kit::Set(p, V::invincible, 1); });
}

void qvl_Object_obj_statue_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_alpha, kFaded);
    kit::Set(self, V::alarm, kBlink, 1);
}

void qvl_Object_obj_statue_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_alpha, 1);
    kit::Set(self, V::alarm, kBlink, 0);
}

void qvl_Object_obj_statue_Alarm_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}

void qvl_Object_obj_statue_Alarm_3(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::visible, 1);
}

// The player comes back where it stands, with the same puff.
void qvl_Object_obj_statue_Destroy_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    OnPlayer(self, other, [](CInstance* p, CInstance* o) {
        Poof(p, o);
        kit::Set(p, V::invincible, 0);
        kit::Set(p, V::visible, 1);
        kit::Set(p, V::disablecontrols, 0);
    });
}

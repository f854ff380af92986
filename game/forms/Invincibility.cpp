// The star's invincibility: it lasts until its alarm 0, which a later star sets back to the full
// count. At its end the star music stops, the level music comes back and the player keeps the
// short blinking invincibility of a power-up.
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

constexpr double kLasts = 1000;

}  // namespace

void qvl_Object_obj_invincibility_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::alarm, kLasts, 0);
    kit::Set(self, V::alarm, 1, 1);
    kit::Set(self, V::alarm, 4, 2);
}

void qvl_Object_obj_invincibility_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::audio_stop_sound, self, other, R::snd_glimmon);
    kit::SetOf(R::obj_levelmanager, V::alarm, 1, 0);
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, R::obj_vorlo, [&] {
        kit::Set(s, V::isflashing, 0);
        kit::Set(s, V::invincible, 1);
        kit::EventUser(s, o, 6);
    });
    kit::Destroy(self, other);
}

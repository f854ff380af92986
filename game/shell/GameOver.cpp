// Game over: the picture on black and its tune, then, five seconds on, the run's state back to its
// start and the title.
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

void qvl_Object_obj_gameover_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::alarm, 300, 0);
    kit::Set(self, V::alarm, 2, 1);
}

void qvl_Object_obj_gameover_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::audio_play_sound, self, other, R::snd_gameover, 1, 0);
}

void qvl_Object_obj_gameover_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::CallScript(qvl_Script_scr_init_globals, self, other);
    kit::Call(B::room_goto, self, other, R::rm_title);
}

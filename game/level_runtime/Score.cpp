// The score popup: it awards what its user event says, shows the label, rises and slows to a stop,
// and goes. Whoever awards creates one and fires the event on it at once.
#include "level/Level_Build.h"
#include "qvl_resources.h"

namespace {

// Adds `points` to the score. A negative `label` keeps the current sprite, so user event 0 (the
// 100-point popup that `Popup100` fires) shows the object's own picture.
void AddScore(CInstance* self, double points, int label) {
    kit::Set(self, V::score, kit::Get(self, V::score).Real() + points);
    if (label >= 0) kit::Set(self, V::sprite_index, label);
}

// Unlike `AddScore`, always swaps the sprite, and starts two sounds at once: the kind's own and
// `snd_lucky`, each played once at priority 0.
void AddLives(CInstance* self, CInstance* other, double lives, int label, int sound) {
    kit::Set(self, V::lives, kit::Get(self, V::lives).Real() + lives);
    kit::Set(self, V::sprite_index, label);
    kit::Call(B::audio_play_sound, self, other, sound, 0, 0);
    kit::Call(B::audio_play_sound, self, other, R::snd_lucky, 0, 0);
}

}  // namespace

// Rising at 3 px a step and slowed by 0.05 a step, it stops after about 60 steps (3 / 0.05).
void qvl_Object_obj_score_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::vspeed, -3);
    kit::Set(self, V::friction, 0.05);
}

// The popup goes once friction has brought its rise to 0.
void qvl_Object_obj_score_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Eq(kit::Get(self, V::vspeed), 0)) kit::Call(B::instance_destroy, self, other);
}

// Other_10 to Other_16 are user events 0 to 6, the point awards in rising order.
void qvl_Object_obj_score_Other_10(CInstance* self, CInstance*) { QVL_TRACE(); AddScore(self, 100, -1); }
void qvl_Object_obj_score_Other_11(CInstance* self, CInstance*) { QVL_TRACE(); AddScore(self, 200, R::spr_200pts); }
void qvl_Object_obj_score_Other_12(CInstance* self, CInstance*) { QVL_TRACE(); AddScore(self, 400, R::spr_400pts); }
void qvl_Object_obj_score_Other_13(CInstance* self, CInstance*) { QVL_TRACE(); AddScore(self, 800, R::spr_800pts); }
void qvl_Object_obj_score_Other_14(CInstance* self, CInstance*) { QVL_TRACE(); AddScore(self, 1000, R::spr_1000pts); }
void qvl_Object_obj_score_Other_15(CInstance* self, CInstance*) { QVL_TRACE(); AddScore(self, 2000, R::spr_2000pts); }
void qvl_Object_obj_score_Other_16(CInstance* self, CInstance*) { QVL_TRACE(); AddScore(self, 4000, R::spr_4000pts); }
// User event 7 gives one life; user event 8 below gives three.
void qvl_Object_obj_score_Other_17(CInstance* self, CInstance* other) {
    QVL_TRACE();
    AddLives(self, other, 1, R::spr_1uppts, R::snd_1up);
}
void qvl_Object_obj_score_Other_18(CInstance* self, CInstance* other) {
    QVL_TRACE();
    AddLives(self, other, 3, R::spr_3uppts, R::snd_3up);
}

// The pudro family: the plain pudro (squashed when stomped), the round pudro (stunned into an item
// the player can carry, facing its way) and the bubble pudro (a floating bubble that lets a pudro
// out when it pops). Walking, contact and killing are the enemy parent's.
#include "ground_enemies/GroundEnemy.h"

using namespace ground;

namespace {

// Both walkers start the same way: standing, turned left, walking after two steps.
void WalkerCreate(CInstance* self) {
    WalkerStart(self);
    kit::Set(self, V::image_speed, 0.15);
}

}  // namespace

void qvl_Object_obj_pudro_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    WalkerCreate(self);
}

// Stomped: the squashed body stays where the pudro stood, x on the pixel, y as it was.
void qvl_Object_obj_pudro_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value x = kit::Call(B::round, self, other, kit::Get(self, V::x));
    kit::Create(self, other, x.Real(), kit::Get(self, V::y).Real(), R::obj_stomped);
    kit::Destroy(self, other);
}

void qvl_Object_obj_roundpudro_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    WalkerCreate(self);
}

void qvl_Object_obj_roundpudro_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Stun(self, other, R::obj_roundpudro_hold, false);
    kit::Destroy(self, other);
}

// Hit from below: stunned and knocked up instead of killed.
void qvl_Object_obj_roundpudro_Other_15(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Stun(self, other, R::obj_roundpudro_hold, true);
    kit::Destroy(self, other);
}

void qvl_Object_obj_roundpudro_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    FacingDraw(self, other);
}

// The pop: a pudro in the bubble's middle, walking the way the bubble drifted (right from rest).
void qvl_Object_obj_bubblepudro_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::audio_play_sound, self, other, R::snd_pop, 0, 0);
    const int pudro = kit::Create(self, other, kit::Get(self, V::x).Real() + 8, kit::Get(self, V::y).Real() + 8, R::obj_pudro);
    kit::SetOf(pudro, V::hspeed, kit::Lt(kit::Get(self, V::hspeed), 0) ? -0.5 : 0.5);
    kit::Destroy(self, other);
}

// The player's life cycle: its variables at Create, the looping sounds it stops when it goes, and
// the end of every room, which it never outlives.
#include "player/Player.h"

void qvl_Object_obj_vorlo_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::state, 0);
    kit::Set(self, V::direct, 1);
    // hspeedmax is left alone: the movement controller sets it before every use.
    static const CompiledVariable* const kZero[] = {
        &V::holding, &V::jumpnow, &V::skidnow, &V::isswim, &V::isduck, &V::invincible, &V::netsmack, &V::iamkicking,
        &V::stompstyle, &V::isslip, &V::disablecontrols, &V::isfloating, &V::floatnow, &V::powerupfly, &V::walljump,
        &V::squirrelpropel, &V::doublejump, &V::firing, &V::wiggle, &V::swimtype, &V::noisy, &V::isflashing,
        &V::hitpoint, &V::statedelay};
    for (const CompiledVariable* v : kZero) kit::Set(self, *v, 0);
    kit::Set(self, V::alarm, 8, 5);
    kit::Set(self, V::alarm, kit::Call(B::random, self, other, 96).Real() + 24, 9);
    // The item carried across a section change comes back in the hands.
    const kit::Value carried = kit::GetGlobal(V::shallihold);
    if (kit::Gt(carried, 0)) {
        kit::Set(self, V::holding, carried);
        kit::SetGlobal(V::shallihold, 0);
    }
}

void qvl_Object_obj_vorlo_Destroy_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (player::Is(self, V::skidnow, 1)) player::Stop(self, other, R::snd_skid);
    if (player::Is(self, V::noisy, 1)) player::Stop(self, other, R::snd_swim);
    if (player::Is(self, V::floatnow, 1)) player::Stop(self, other, R::snd_spin);
}

// Room End: a new section or room makes a new player, so this one goes, whatever it was doing.
void qvl_Object_obj_vorlo_Other_5(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::instance_destroy, self, other);
}

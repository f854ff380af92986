/*
 * Shared boss rules: the end-of-fight test over both boss kinds, the mini-bosses' asleep start and
 * their wake-up check, and a facing toward the player. MiniBossStart arms alarm[10] for 2 steps;
 * Wake answers it, re-arming it for 1 step while out of view.
 */
#include "bosses/BossRule.h"

namespace bosses {

bool NoBossLeft(CInstance* self, CInstance* other) {
    return !kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_bossparent)) &&
           !kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_classicgrothmar));
}

void MiniBossStart(CInstance* self) {
    kit::Set(self, V::hardness, 99);
    kit::Set(self, V::stomp, 5);
    kit::Set(self, V::hitpoints, 3);
    kit::Set(self, V::direct, -1);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::ready, 0);
    kit::Set(self, V::alarm, 2, 10);
}

bool Wake(CInstance* self, CInstance* other) {
    if (kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other))) {
        // Only alarm[10] is re-armed here; the caller's own timers stay unset until a wake
        // succeeds.
        kit::Set(self, V::alarm, 1, 10);
        return false;
    }
    kit::Set(self, V::ready, 0);
    kit::Set(self, V::hardness, 2);
    kit::Set(self, V::stomp, 5);
    return true;
}

double TowardPlayer(CInstance* self, CInstance* other) {
    const bool right = kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo)) &&
                       kit::Ge(kit::GetOf(R::obj_vorlo, V::x), kit::Get(self, V::x));
    return right ? 1 : -1;
}

}  // namespace bosses

#pragma once
// What the enemies' shots share, for the enemy parts, the hazards and the bosses alike (the
// player's own shots are in forms/Projectile.h):
//  - EndOutsideView: a shot whose box lies wholly more than 16 px outside the view is gone; the
//    rest of the handler still runs. True when it went.
//  - HurtPlayer: a harmful shot touching the player makes it take a hit (the player's user event
//    0, whose mercy time decides whether the hit counts); the shot stays and flies on, so it may
//    hit again on a later step of the overlap.
//  - PlayerRightOf: a player exists and stands at or right of self's x (equal within the
//    epsilon counts as right), the side a shot aimed at the player takes; with no player, left.
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace enemyshot {

inline bool EndOutsideView(CInstance* self, CInstance* other) {
    if (!kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other))) return false;
    kit::Destroy(self, other);
    return true;
}

inline void HurtPlayer(CInstance* self, CInstance* player) {
    CInstance* s = player;
    CInstance* o = self;
    kit::EventUser(s, o, 0);
}

inline bool PlayerExists(CInstance* self) { return kit::Cond(kit::Call(B::instance_exists, self, nullptr, R::obj_vorlo)); }

inline bool PlayerRightOf(CInstance* self) {
    return PlayerExists(self) && kit::Ge(kit::GetOf(R::obj_vorlo, V::x), kit::Get(self, V::x));
}

}  // namespace enemyshot

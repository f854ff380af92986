// The egg the quenna spits: a dream-world enemy flying level at the speed its spitter gives, through
// walls, never falling. The player lands on its one-way top and rides it, or pulls it up; the
// riding, the pull and the top's end are its parent's. It goes once it is off view.
#include "enemy_parts/EnemyShot.h"

// Its parents' start is not run: this is all of it.
void qvl_Object_obj_quenna_egg_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 1);
    kit::Set(self, V::stomp, 4);
    kit::Set(self, V::isheavy, 0);
    kit::Set(self, V::mytop, kit::Create(self, other, kit::Num(self, V::x) - 8, kit::Num(self, V::y), R::obj_solidtop));
}

// In place of the enemy's walk: no gravity, no turning at walls, no keeping apart.
void qvl_Object_obj_quenna_egg_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    enemyshot::EndOutsideView(self, other);
}

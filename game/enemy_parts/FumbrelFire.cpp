// The fumbrels' fireball: spat upward, it arcs under gravity with a little friction on its whole
// speed, passes through everything, hurts the player and flies on, and is gone only once it has
// fallen below the bottom of the view (above or beside the view it comes back).
#include "enemy_parts/EnemyShot.h"

void qvl_Object_obj_fumbrelfire_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Play(self, other, R::snd_magmo);
    kit::Set(self, V::image_speed, 0.3);
    kit::Set(self, V::vspeed, -4);
    kit::Set(self, V::gravity, 0.1);
    kit::Set(self, V::friction, 0.005);
}

void qvl_Object_obj_fumbrelfire_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double bottom = kit::Num(self, V::view_yview, 0) + kit::Num(self, V::view_hview, 0);
    if (kit::Gt(kit::Get(self, V::y), bottom)) kit::Destroy(self, other);
}

static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_fumbrelfire_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    enemyshot::HurtPlayer(self, other);
}

// The checkpoint: the player's touch raises its flag, stores where the attempt starts again, and
// mends the player. Only one checkpoint shows the player's flag; after a death the one holding the
// stored point, in the stored section, shows it again.
#include "player/Player.h"

namespace {

constexpr double kFull = 3;   // hit points

}  // namespace

void qvl_Object_obj_checkpoint_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::sprite_index, R::spr_flag_grothmar);
    kit::Set(self, V::image_speed, 0.15);
}

// Nothing reacts while a spin effect is about, the checkpoint's own included, so one touch counts once.
static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_checkpoint_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Eq(kit::Get(self, V::sprite_index), R::spr_flag_grothmar)) return;
    if (kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_spinthump))) return;
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, R::obj_checkpoint, [&] { kit::Set(s, V::sprite_index, R::spr_flag_grothmar); });
    kit::Set(self, V::sprite_index, R::spr_flag_vorlo);
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    kit::SetGlobal(V::checkpoint_x, x + 8);
    kit::SetGlobal(V::checkpoint_y, y + 16);
    kit::SetGlobal(V::checkpoint_section, kit::GetGlobal(V::section));
    kit::Play(self, other, R::snd_whistle);
    if (kit::Lt(kit::Get(self, V::health), kFull)) {
        kit::Call(B::instance_create, self, other, kit::Num(other, V::x), kit::Num(other, V::y) + 16, R::obj_mushroom);
        kit::Set(self, V::health, kFull);
    } else {
        kit::Play(self, other, R::snd_gotcha);
    }
    kit::Call(B::instance_create, self, other, x + 18, y + 24, R::obj_spinthump);
}

// The level controller delivers this after building the section.
void qvl_Object_obj_checkpoint_Other_4(CInstance* self, CInstance*) {
    QVL_TRACE();
    const kit::Value px = kit::GetGlobal(V::checkpoint_x), py = kit::GetGlobal(V::checkpoint_y);
    const bool inside = kit::Ge(px, kit::Get(self, V::bbox_left)) && kit::Le(px, kit::Get(self, V::bbox_right)) &&
                        kit::Ge(py, kit::Get(self, V::bbox_top)) && kit::Le(py, kit::Get(self, V::bbox_bottom));
    if (inside && kit::Eq(kit::GetGlobal(V::checkpoint_section), kit::GetGlobal(V::section)))
        kit::Set(self, V::sprite_index, R::spr_flag_vorlo);
}

// The post, and the flag on it.
void qvl_Object_obj_checkpoint_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    kit::Call(B::draw_sprite, self, other, R::spr_checkpoint, 0, x, y);
    kit::Call(B::draw_sprite, self, other, kit::Get(self, V::sprite_index), kit::Get(self, V::image_index), x + 10, y + 16);
}

// The torch walker's jet of fire, upward or sideways: it flares up once, then burns on, hurting the
// player it touches, until its torch puts it out. The torch places it and may give it the sideways
// look (and turn that to point left) right after its start, so the sound comes from every jet.
#include "enemy_parts/EnemyShot.h"

namespace {
constexpr double kJetLength = 48;
}  // namespace

void qvl_Object_obj_sauroflames_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0.5);
    kit::Set(self, V::otherway, 0);
    kit::Play(self, other, R::snd_flames);
}

static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_sauroflames_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    enemyshot::HurtPlayer(self, other);
}

// The flare-up ends in the running jet; the running jets loop.
void qvl_Object_obj_sauroflames_Other_7(CInstance* self, CInstance*) {
    QVL_TRACE();
    const kit::Value s = kit::Get(self, V::sprite_index);
    if (kit::Eq(s, R::spr_sauroflame_start)) kit::Set(self, V::sprite_index, R::spr_sauroflame);
    else if (kit::Eq(s, R::spr_sauroflame_stleft)) kit::Set(self, V::sprite_index, R::spr_sauroflame_left);
}

// Pointing left, the picture is mirrored inside the same 48-px box; the box itself never mirrors.
void qvl_Object_obj_sauroflames_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value s = kit::Get(self, V::sprite_index), frame = kit::Get(self, V::image_index);
    if (kit::Eq(kit::Get(self, V::otherway), 1)) {
        const double x = kit::Call(B::round, self, other, kit::Get(self, V::x)).Real() + kJetLength;
        kit::Call(B::draw_sprite_ext, self, other, s, frame, x, kit::Get(self, V::y), -1, 1, 0, kit::kWhite, 1);
    } else {
        kit::Call(B::draw_sprite_ext, self, other, s, frame, kit::Get(self, V::x), kit::Get(self, V::y), 1, 1, 0,
                  kit::kWhite, 1);
    }
}

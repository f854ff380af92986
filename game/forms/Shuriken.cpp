// The ninja suit's shuriken: level at its thrown speed, spinning 60 degrees a step, it breaks on a
// solid, on a slope that rises ahead of it and on enemies as the fireball bursts; one-way
// platforms and slopes rising behind it do not stop it.
#include "forms/Projectile.h"
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

constexpr double kSpin = 60;  // degrees a step, clockwise on screen when flying right

// The slope's own mask covers the point.
bool Covers(CInstance* self, CInstance* other, int slope, double x, double y) {
    return kit::Cond(kit::Call(B::position_meeting, self, other, x, y, slope));
}

}  // namespace

void qvl_Object_obj_shuriken_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Play(self, other, R::snd_fireball);
}

void qvl_Object_obj_shuriken_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double angle = kit::Num(self, V::image_angle);
    kit::Set(self, V::image_angle, kit::Gt(kit::Get(self, V::hspeed), 0) ? angle - kSpin : angle + kSpin);
    if (kit::Cond(kit::Call(B::place_meeting, self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_solid)))
        kit::EventUser(self, other, 0);
    if (kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other))) kit::Destroy(self, other);
}

// A slope faces the shuriken when its high side is ahead: its top corner on the near side is empty.
static_assert(R::obj_slopeparent == 330);
void qvl_Object_obj_shuriken_Collision_330(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const int slope = kit::ToInt(kit::Num(other, V::id));
    const double top = kit::Num(other, V::bbox_top);
    if (kit::Gt(kit::Get(self, V::hspeed), 0) && !Covers(self, other, slope, kit::Num(other, V::bbox_left), top)) {
        kit::EventUser(self, other, 0);
        return;
    }
    if (kit::Lt(kit::Get(self, V::hspeed), 0) && !Covers(self, other, slope, kit::Num(other, V::bbox_right), top))
        kit::EventUser(self, other, 0);
}

static_assert(R::obj_enemyparent == 321);
void qvl_Object_obj_shuriken_Collision_321(CInstance* self, CInstance* other) {
    QVL_TRACE();
    projectile::FireballHit(self, other);
}

// Its own burst: a small puff centred on it.
void qvl_Object_obj_shuriken_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Play(self, other, R::snd_bump);
    const int puff = kit::Create(self, other, kit::Num(self, V::x) - 4, kit::Num(self, V::y) - 4, R::obj_smoke);
    kit::SetOf(puff, V::sprite_index, R::spr_skidsmoke);
    kit::Destroy(self, other);
}

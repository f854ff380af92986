// The bomb shroom's mini bomb: lobbed forward under a light pull, it rebounds off walls on the
// physics parent's moves, stops dead where it lands, and explodes when its fuse runs out, in the
// air or not. Carried out of view it is lost without exploding.
#include "forms/Projectile.h"
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

constexpr double kFuse = 150;    // steps
constexpr double kPull = 0.1;    // lighter than the physics parent's
constexpr double kLob = -2;

}  // namespace

void qvl_Object_obj_minibomb_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Play(self, other, R::snd_fireball);
    kit::Set(self, V::image_speed, 0.3);
    kit::Set(self, V::vspeed, kLob);
    kit::Set(self, V::alarm, kFuse, 0);
}

void qvl_Object_obj_minibomb_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    if (Is(self, V::gravity, 0))
        kit::Set(self, V::hspeed, 0);
    else
        kit::Set(self, V::gravity, kPull);
    if (kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other))) kit::Destroy(self, other);
}

// The explosion centred on the bomb's body.
void qvl_Object_obj_minibomb_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Create(self, other, kit::Num(self, V::x) + 4, kit::Num(self, V::y) + 3, R::obj_explosion);
    kit::Destroy(self, other);
}

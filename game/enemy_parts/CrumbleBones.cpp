// A stomped bone enemy's pile: it falls apart, lies still, shakes itself one pixel right and back
// sixteen times, stands up and is the enemy again, fresh from its own start. It falls and lands as
// any enemy; the player neither hurts on it nor stomps it. The pile's look says which enemy it was.
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {
constexpr double kCollapse = 8, kLying = 200, kShakeMove = 2, kStandUp = 8;
constexpr double kShakes = 16;
}  // namespace

void qvl_Object_obj_crumblebones_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 1);
    kit::Set(self, V::stomp, -1);
    kit::Set(self, V::image_speed, 0);
    kit::Play(self, other, R::snd_crumble);
    kit::Set(self, V::shake, 0);
    kit::Set(self, V::alarm, kCollapse, 0);
}

void qvl_Object_obj_crumblebones_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_index, 1);
    kit::Set(self, V::alarm, kLying, 1);
}

// A shake to the right (alarm 2 brings it back), or, after the last, standing up.
void qvl_Object_obj_crumblebones_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    if (kit::Lt(kit::Get(self, V::shake), kShakes)) {
        kit::Set(self, V::x, kit::Num(self, V::x) + 1);
        kit::Set(self, V::shake, kit::Num(self, V::shake) + 1);
        kit::Set(self, V::alarm, kShakeMove, 2);
    } else {
        kit::Set(self, V::alarm, kStandUp, 3);
        kit::Set(self, V::image_index, 0);
    }
}

void qvl_Object_obj_crumblebones_Alarm_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::x, kit::Num(self, V::x) - 1);
    kit::Set(self, V::alarm, kShakeMove, 1);
}

void qvl_Object_obj_crumblebones_Alarm_3(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const int enemy = kit::Eq(kit::Get(self, V::sprite_index), R::spr_ossikbeetle_crumble) ? R::obj_ossikbeetle : R::obj_ossik;
    kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), enemy);
    kit::Destroy(self, other);
}

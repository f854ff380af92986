// The brick a harnob beetle lifts: it takes the throwable brick it was made over out of the level,
// rises 16 px onto the beetle's back, and throws a flying brick of the same kind once the player is
// within reach; with the beetle gone it goes up in smoke. It never harms anyone itself.
#include "kit/Kit.h"
#include "level_runtime/Parents.h"
#include "qvl_module.h"
#include "qvl_resources.h"

using namespace parents;

namespace {
constexpr int kLift = 16, kHold = 5;
constexpr double kReachAbove = 48;  // a player this far above the brick or more is out of reach
constexpr double kThrow = 3;
}  // namespace

void qvl_Object_obj_harnobpickup_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0.5);
    kit::Set(self, V::vspeed, -1);
    const kit::Value brick = kit::Call(B::instance_place, self, other, kit::Get(self, V::x), kit::Get(self, V::y), R::obj_bluebrick);
    if (kit::Ne(brick, kit::kNoone)) {
        kit::Set(self, V::sprite_index, kit::GetOf(brick.Int(), V::throwsprite));
        kit::With(self, other, brick.Int(), [&] { kit::Destroy(self, other); });
    }
    kit::Set(self, V::alarm, kLift, 0);
}

// On the beetle's back.
void qvl_Object_obj_harnobpickup_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::speed, 0);
    kit::Set(self, V::alarm, kHold, 1);
}

// The beetle is woken first (it may sleep outside the view); then the throw, or wait a step more.
void qvl_Object_obj_harnobpickup_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value beetle = kit::Get(self, V::parent);
    kit::Call(B::instance_activate_object, self, other, beetle);
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    if (!kit::Cond(kit::Call(B::instance_exists, self, other, beetle))) {
        kit::Create(self, other, x, y, R::obj_smoke);
        kit::Destroy(self, other);
        return;
    }
    if (!kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo)) ||
        !kit::Gt(kit::GetOf(R::obj_vorlo, V::y), y - kReachAbove)) {
        kit::Set(self, V::alarm, 1, 1);
        return;
    }
    const int thrown = kit::Create(self, other, x, y, R::obj_thrownbrick);
    kit::Set(self, V::myblock, thrown);
    kit::SetOf(thrown, V::sprite_index, kit::Get(self, V::sprite_index));
    kit::SetOf(thrown, V::vspeed, -kThrow);
    const bool left = kit::Le(kit::GetOf(R::obj_vorlo, V::x), x);
    kit::SetOf(thrown, V::hspeed, left ? -kThrow : kThrow);
    kit::SetOf(beetle.Int(), V::direct, left ? -1 : 1);
    UserOf(self, other, beetle.Int(), 15);
    kit::Destroy(self, other);
}

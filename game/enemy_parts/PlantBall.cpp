// The ball-blowing plants' spiked ball: 100 px up and 100 down for ever, telling its owner at each
// turn (the owner changes its look). Hard enough that nothing the player does removes it, unstompable
// and harmful; it goes only with its owner, which keeps it awake and destroys it.
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {
constexpr int kLeg = 100;  // steps between turns
}

void qvl_Object_obj_plantball_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 99);
    kit::Set(self, V::stomp, 2);
    kit::Set(self, V::image_speed, 0.3);
    kit::Set(self, V::vspeed, -1);
    kit::Set(self, V::alarm, kLeg, 0);
}

// The turn; the owner may sleep outside the view, so it is woken first. A gone owner misses it.
void qvl_Object_obj_plantball_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::vspeed, -kit::Num(self, V::vspeed));
    const kit::Value owner = kit::Get(self, V::parent);
    kit::Call(B::instance_activate_object, self, other, owner);
    kit::With(self, other, owner.Int(), [&] { kit::EventUser(self, other, 15); });
    kit::Set(self, V::alarm, kLeg, 0);
}

// Present and empty: no gravity, no walls, no keeping apart from the enemies.
void qvl_Object_obj_plantball_Step_0(CInstance*, CInstance*) { QVL_TRACE(); }

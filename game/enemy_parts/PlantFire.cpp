// The fire-spitting plants' fireball: its spitter gives it the heading right after its Create, and
// it flies 1 px a step along it through walls and terrain. It starts behind the plant and the front
// tiles and comes in front of them after 8 steps. Touching the player hurts it and uses the ball up;
// once well outside the view it is gone. It is no enemy: nothing the player does removes it.
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {
constexpr int kBehindTiles = 8;  // steps spent behind the front tiles
}

void qvl_Object_obj_plantfire_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::speed, 1);
    kit::Set(self, V::alarm, kBehindTiles, 0);
}

void qvl_Object_obj_plantfire_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::depth, 0);
}

void qvl_Object_obj_plantfire_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other))) kit::Destroy(self, other);
}

static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_plantfire_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, kit::kOther, [&] { kit::EventUser(s, o, 0); });
    kit::Destroy(self, other);
}

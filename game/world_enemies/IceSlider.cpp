// The ice slider chases the player with inertia: from its third step it pushes toward the player's
// side by 0.05 a step up to 1.5, so it slides past, brakes and comes back, facing the player all the
// while; a wall or another enemy throws it back at full speed. The spiky walker is a plain walker
// with no platform: fireballs stop on it, a spin jump bounces off it unless the player rides a shoe.
#include "world_enemies/DreamWorld.h"

namespace {
constexpr double kTop = 1.5, kPush = 0.05;
constexpr double kCycle = 3;  // the walk cycle runs at a third of the speed
}  // namespace

void qvl_Object_obj_glazzo_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    dream::Start(self, other, {});
    kit::Set(self, V::chargenow, 0);
}

// Its own start: no push of the parent's, the chase begins.
void qvl_Object_obj_glazzo_Alarm_10(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::chargenow, 1);
}

void qvl_Object_obj_glazzo_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value before = kit::Get(self, V::hspeed);
    kit::Set(self, V::prevhspeed, before);
    kit::EventInherited(self, other);
    kit::Value h = kit::Get(self, V::hspeed);
    if (kit::Ne(h, before)) {
        h = kit::Call(B::sign, self, other, h).Real() * kTop;
        kit::Set(self, V::hspeed, h);
    }
    if (kit::Eq(kit::Get(self, V::chargenow), 1) && kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo))) {
        const bool left = kit::Le(kit::GetOf(R::obj_vorlo, V::x), kit::Get(self, V::x));
        kit::Set(self, V::hspeed, kit::Num(self, V::hspeed) + (left ? -kPush : kPush));
        kit::Set(self, V::direct, left ? -1 : 1);
        h = kit::Get(self, V::hspeed);
        if (kit::Gt(h, kTop)) kit::Set(self, V::hspeed, kTop);
        else if (kit::Lt(h, -kTop)) kit::Set(self, V::hspeed, -kTop);
    }
    kit::Set(self, V::image_speed, kit::Num(self, V::speed) / kCycle);
}

void qvl_Object_obj_glazzo_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}

void qvl_Object_obj_quillop_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    dream::Write(self, {.hardness = 1, .stomp = 1, .isheavy = std::nullopt});
}

void qvl_Object_obj_quillop_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}

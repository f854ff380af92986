// The bouncing lava ball: a diagonal flight at 1 px a step on each axis that turns at walls, floors,
// ceilings and slopes and never stops; no gravity, no landing, no pushing apart from other enemies.
// Gone once wholly outside the room. It hurts on contact, cannot be stomped, and only the strong
// attacks kill it.
#include "hazards/Hazards.h"

namespace {

// Drawn mirrored while it flies left and upside down while it falls.
void Facings(CInstance* self) {
    kit::Set(self, V::direct, kit::Gt(kit::Get(self, V::hspeed), 0) ? 1 : -1);
    kit::Set(self, V::vdirect, kit::Lt(kit::Get(self, V::vspeed), 0) ? 1 : -1);
}

}  // namespace

// A ball placed on an even row starts down, one on an odd row up; one on the grid's half cell (as
// every placed one is) starts left.
void qvl_Object_obj_magmo_bounce_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 1);
    kit::Set(self, V::stomp, 2);
    kit::Set(self, V::direct, -1);
    kit::Set(self, V::vdirect, -1);
    kit::Set(self, V::image_speed, 0.3);
    kit::Set(self, V::vspeed, kit::Cond(kit::Call(B::place_snapped, self, other, 1, 32)) ? 1 : -1);
    kit::Set(self, V::hspeed, kit::Cond(kit::Call(B::place_snapped, self, other, 32, 1)) ? 1 : -1);
}

void qvl_Object_obj_magmo_bounce_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    parents::BounceOffTerrain(self, other);
    Facings(self);
}

void qvl_Object_obj_magmo_bounce_Other_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}

// Flipped about its top edge while falling, so the picture is shifted back down over the box.
void qvl_Object_obj_magmo_bounce_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double vdirect = kit::Num(self, V::vdirect);
    const double y = kit::Call(B::round, self, other, kit::Get(self, V::y)).Real() + 8 - 8 * vdirect;
    ground::DrawExt(self, other, kit::Call(B::round, self, other, kit::Get(self, V::x)), y, kit::Get(self, V::direct), vdirect);
}

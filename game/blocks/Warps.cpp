// Pipe mouths and warp points. A mouth takes the player into its pipe while the key toward the pipe
// is held and the player's box reaches its middle strip from the mouth's side; the pipe ride then
// travels on its own. Warp points say where a ride or a door leads: a place in this section
// (obj_postchange) or a destination in another one (obj_warproom).
#include "blocks/Trip.h"
#include "level_runtime/Parents.h"

using namespace parents;

namespace blocks {

void SendTrip(CInstance* self, CInstance* other, int kind, const kit::Value& section, const kit::Value& destination) {
    kit::SetGlobal(V::postchange, kind);
    kit::SetGlobal(V::section, section);
    kit::SetGlobal(V::post_section, destination);
    kit::Call(B::room_restart, self, other);
}

}  // namespace blocks

namespace {

// The mouth moved `dx`, `dy` toward the player meets it: the player goes, the ride comes in its place
// at (x + rx, y + ry), travelling along `direction`.
void Enter(CInstance* self, CInstance* other, double dx, double dy, double rx, double ry, double direction) {
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    if (!kit::Cond(kit::Call(B::place_meeting, self, other, x + dx, y + dy, R::obj_vorlo))) return;
    kit::Play(self, other, R::snd_warp);
    const int ride = kit::Create(self, other, x + rx, y + ry, R::obj_warpvorlo);
    kit::SetOf(ride, V::direction, direction);
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, R::obj_vorlo, [&] { kit::Destroy(s, o); });
}

}  // namespace

void qvl_Object_obj_warptop_Keyboard_40(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Enter(self, other, 0, -2, 16, -32, 270);
}

void qvl_Object_obj_warpbottom_Keyboard_38(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Enter(self, other, 0, 2, 16, 16, 90);
}

void qvl_Object_obj_warpleft_Keyboard_39(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Enter(self, other, -2, 0, -16, 0, 0);
}

void qvl_Object_obj_warpright_Keyboard_37(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Enter(self, other, 2, 0, 32, 0, 180);
}

// A warp point whose text named no destination keeps (0, 0) and leads to the room's top-left corner.
void qvl_Object_obj_postchange_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::postx, 0);
    kit::Set(self, V::posty, 0);
}

void qvl_Object_obj_warproom_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::my_dest, kit::Value(""));
    kit::Set(self, V::my_section, kit::Value(""));
}

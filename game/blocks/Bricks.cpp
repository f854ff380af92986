// Bricks. The plain brick is bumped like a question block but gives nothing: it shatters at the top
// of its hop, or one step after a stomping player comes down on it. The blue brick and its coloured
// kinds are solid and are picked up with a fresh press of the grab key; the thrown brick they become
// knows its kind by the sprite alone.
#include "blocks/Blocks.h"

using namespace parents;

namespace {

constexpr int kVkControl = 17;
constexpr double kStompReach = 2.5;   // steps of the stomping fall the brick looks ahead

void BlueCreate(CInstance* self, int throwsprite) {
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::throwsprite, throwsprite);
}

}  // namespace

// ---- The plain brick ----

void qvl_Object_obj_brick_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::ready, 0);
    blocks::MakeSolid(self, other);
}

// The bump first; then a stomping fall that will reach the brick within two and a half steps breaks
// it, unless the player rides or wears something.
void qvl_Object_obj_brick_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    if (!kit::Eq(kit::GetGlobal(V::pallik), 0)) return;
    if (!kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo))) return;
    if (!kit::Eq(kit::GetOf(R::obj_vorlo, V::stomp), 1)) return;
    const double vspeed = kit::GetOf(R::obj_vorlo, V::vspeed).Real();
    if (!(vspeed > 0)) return;
    const double ahead = kit::Num(self, V::y) - kStompReach * vspeed;
    if (!kit::Cond(kit::Call(B::place_meeting, self, other, kit::Num(self, V::x), ahead, R::obj_vorlo))) return;
    UserOf(self, other, R::obj_vorlo, 1);
    kit::Set(self, V::alarm, 1, 0);
}

// The break, in place of the parent's fall: a bumped brick never comes back down.
void qvl_Object_obj_brick_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Play(self, other, R::snd_break);
    Shatter(self, other, -1);
    kit::Destroy(self, other);
}

// ---- The blue brick and its coloured kinds ----

void qvl_Object_obj_bluebrick_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    BlueCreate(self, R::spr_bluebrick_th);
}

void qvl_Object_obj_redbrick_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    BlueCreate(self, R::spr_redbrick_th);
}

void qvl_Object_obj_greenbrick_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    BlueCreate(self, R::spr_greenbrick_th);
}

void qvl_Object_obj_bombbrick_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    BlueCreate(self, R::spr_bombbrick_th);
}

// Picked up by the grab key pressed this step with the player beside it (up to 2 px) or on it: the
// brick becomes a thrown brick in the player's hands.
void qvl_Object_obj_bluebrick_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Cond(kit::Call(B::keyboard_check_pressed, self, other, kVkControl))) return;
    const Box b = BoxOf(self);
    if (!Rect(self, other, b.l - 2, b.t - 1, b.r + 2, b.b - 2, R::obj_vorlo, false)) return;
    if (!kit::Cond(kit::CallScript(qvl_Script_scr_canhold, self, other))) return;
    const double x = kit::GetOf(R::obj_vorlo, V::x).Real(), y = kit::GetOf(R::obj_vorlo, V::y).Real();
    const int thrown = kit::Create(self, other, x, y + 16, R::obj_thrownbrick);
    kit::SetOf(thrown, V::sprite_index, kit::Get(self, V::throwsprite));
    UserOf(self, other, thrown, 15);
    kit::Destroy(self, other);
}

// The grinders: a spinning blade that walks after the player like any walker, and one that glides
// along a line of arrow markers, each arrow it covers pushing it a little every step. Both hurt on
// contact and run their engine every 15 steps.
#include "hazards/Hazards.h"
#include "mechanisms/Markers.h"

using parents::Is;

namespace {

constexpr int kEngineBeat = 15;
constexpr double kWalk = 1.5;

void Start(CInstance* self) {
    kit::Set(self, V::hardness, 1);
    kit::Set(self, V::stomp, 2);
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::alarm, kEngineBeat, 0);
}

}  // namespace

// ---- The walking grinder: the enemy parent's step walks it ----

void qvl_Object_obj_grinder_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Start(self);
    kit::Set(self, V::alarm, 2, 10);
}

// Sets off toward the player (a player straight above counts as to the right), left without one.
void qvl_Object_obj_grinder_Alarm_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!Is(self, V::hspeed, 0)) return;
    const bool right = kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo)) &&
                       kit::Ge(kit::GetOf(R::obj_vorlo, V::x), kit::Get(self, V::x));
    kit::Set(self, V::hspeed, right ? kWalk : -kWalk);
}

// Its sound pauses with it while it sleeps outside the view.
void qvl_Object_obj_grinder_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Play(self, other, R::snd_engine);
    kit::Set(self, V::alarm, kEngineBeat, 0);
}

// ---- The line grinder: no gravity, no walls, never culled; the arrows alone change its speed ----

void qvl_Object_obj_linegrinder_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Start(self);
}

// It runs everywhere, but is heard only near the view.
void qvl_Object_obj_linegrinder_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other))) kit::Play(self, other, R::snd_engine);
    kit::Set(self, V::alarm, kEngineBeat, 0);
}

// Present and empty: the parents' walking, falling, walls and separation stay off, so a line grinder
// glides through walls and out of the room for good.
void qvl_Object_obj_linegrinder_Step_0(CInstance*, CInstance*) { QVL_TRACE(); }

// One push for every arrow the box covers, each step.
static_assert(R::obj_up == 538);
void qvl_Object_obj_linegrinder_Collision_538(CInstance* self, CInstance*) {
    QVL_TRACE();
    mechanisms::Push(self, R::obj_up);
}

static_assert(R::obj_down == 539);
void qvl_Object_obj_linegrinder_Collision_539(CInstance* self, CInstance*) {
    QVL_TRACE();
    mechanisms::Push(self, R::obj_down);
}

static_assert(R::obj_left == 540);
void qvl_Object_obj_linegrinder_Collision_540(CInstance* self, CInstance*) {
    QVL_TRACE();
    mechanisms::Push(self, R::obj_left);
}

static_assert(R::obj_right == 541);
void qvl_Object_obj_linegrinder_Collision_541(CInstance* self, CInstance*) {
    QVL_TRACE();
    mechanisms::Push(self, R::obj_right);
}

// The winged shelled walkers. The plain and red ones never walk: at the section's start they lock
// onto a circle marker under them and fly round it for ever, or hover and drift where the direction
// markers push them; they go through terrain and are never culled. The hyper one floats off the
// ground and chases the player on both axes. A stomp leaves the walking kind, freshly placed.
#include "ground_enemies/GroundEnemy.h"
#include "mechanisms/Markers.h"

using namespace ground;

namespace {

struct Kind {
    int walker;   // what a stomp leaves
    int knocked;  // the upside-down shell after a bump from below
    int body;     // the falling shell of a killed one
};
const Kind kPlain{R::obj_krenno, R::spr_shell_down, R::spr_shell};
const Kind kRed{R::obj_krenno_red, R::spr_shell_red_down, R::spr_shell_red};
const Kind kHyper{R::obj_krenno_hyper, R::spr_shell_hyper_down, R::spr_shell_hyper};

// Only the place is handed over: the walker starts as its own Create leaves it.
void Stomped(CInstance* self, CInstance* other, const Kind& k) {
    kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), k.walker);
    kit::Destroy(self, other);
}

void Killed(CInstance* self, CInstance* other, const Kind& k) {
    LeaveBody(self, other, k.body);
    kit::Destroy(self, other);
}

}  // namespace

// ---- Plain: circles or drifts ----

void qvl_Object_obj_fluvrek_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    EnemyStart(self);
}

// The flight is chosen once, when the section's markers all exist: hovering unless a circle marker
// touches its box.
void qvl_Object_obj_fluvrek_Other_4(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::type, 0);
    mechanisms::TurningRoomStart(self, other);
}

// Facing the player while not moving sideways; wings beating with the speed; then the turn. The
// parent's step is left out: no gravity, walls or keeping apart.
void qvl_Object_obj_fluvrek_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value h = kit::Get(self, V::hspeed);
    if (kit::Eq(h, 0)) {
        if (kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo)))
            kit::Set(self, V::direct, kit::Gt(kit::GetOf(R::obj_vorlo, V::x), kit::Get(self, V::x)) ? 1 : -1);
    } else {
        kit::Set(self, V::direct, kit::Gt(h, 0) ? 1 : -1);
    }
    kit::Set(self, V::image_speed, kit::Num(self, V::speed) / 6);
    mechanisms::Turn(self);
}

static_assert(R::obj_up == 538);
void qvl_Object_obj_fluvrek_Collision_538(CInstance* self, CInstance*) {
    QVL_TRACE();
    mechanisms::Drift(self, R::obj_up);
}

static_assert(R::obj_down == 539);
void qvl_Object_obj_fluvrek_Collision_539(CInstance* self, CInstance*) {
    QVL_TRACE();
    mechanisms::Drift(self, R::obj_down);
}

static_assert(R::obj_left == 540);
void qvl_Object_obj_fluvrek_Collision_540(CInstance* self, CInstance*) {
    QVL_TRACE();
    mechanisms::Drift(self, R::obj_left);
}

static_assert(R::obj_right == 541);
void qvl_Object_obj_fluvrek_Collision_541(CInstance* self, CInstance*) {
    QVL_TRACE();
    mechanisms::Drift(self, R::obj_right);
}

void qvl_Object_obj_fluvrek_Other_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}

void qvl_Object_obj_fluvrek_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Killed(self, other, kPlain);
}
void qvl_Object_obj_fluvrek_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Stomped(self, other, kPlain);
}
void qvl_Object_obj_fluvrek_Other_15(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Knocked(self, other, kPlain.knocked);
}
void qvl_Object_obj_fluvrek_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    FacingDraw(self, other);
}

// ---- Red: the plain one's flight, the red walker and shells ----

void qvl_Object_obj_fluvrek_red_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Killed(self, other, kRed);
}
void qvl_Object_obj_fluvrek_red_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Stomped(self, other, kRed);
}
void qvl_Object_obj_fluvrek_red_Other_15(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Knocked(self, other, kRed.knocked);
}

// ---- Hyper: floats and chases ----

void qvl_Object_obj_fluvrek_hyper_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    WalkerStart(self);
    kit::Set(self, V::chargenow, 0);
}

// The chase begins; it replaces the parent's walk start.
void qvl_Object_obj_fluvrek_hyper_Alarm_10(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::chargenow, 1);
}

// The hyper walker's charge, lifted: standing (the parent's vertical move found ground) takes it up
// at 1 px a step, and in the air the parent's gravity is taken back, so it never falls.
void qvl_Object_obj_fluvrek_hyper_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    HyperReboundStep(self, other);
    if (kit::Eq(kit::Get(self, V::gravity), 0)) kit::Set(self, V::vspeed, -1);
    else kit::Set(self, V::gravity, 0);
    HyperChase(self, other, true);
    kit::Set(self, V::image_speed, kit::Num(self, V::speed) / 4);
}

void qvl_Object_obj_fluvrek_hyper_Other_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}

void qvl_Object_obj_fluvrek_hyper_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Killed(self, other, kHyper);
}
void qvl_Object_obj_fluvrek_hyper_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Stomped(self, other, kHyper);
}
void qvl_Object_obj_fluvrek_hyper_Other_15(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Knocked(self, other, kHyper.knocked);
}
void qvl_Object_obj_fluvrek_hyper_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    FacingDraw(self, other);
}

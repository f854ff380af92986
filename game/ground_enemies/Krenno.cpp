// The shelled walkers: green walks like the pudro, red also turns at ledges, hyper charges at the
// player. All three leave their shell when stomped or knocked over and fall out as it when killed.
#include "ground_enemies/GroundEnemy.h"

using namespace ground;

namespace {

struct Kind {
    int stomped;  // the shell's sprite after a stomp (negative: the shell's own)
    int knocked;  // the upside-down shell after a bump from below
    int body;     // the falling shell of a killed walker
};
const Kind kGreen{-1, R::spr_shell_down, R::spr_shell};
const Kind kRed{R::spr_shell_red, R::spr_shell_red_down, R::spr_shell_red};
const Kind kHyper{R::spr_shell_hyper, R::spr_shell_hyper_down, R::spr_shell_hyper};

void Stomped(CInstance* self, CInstance* other, const Kind& k) {
    LeaveShell(self, other, 0, k.stomped);
    kit::Destroy(self, other);
}


void Killed(CInstance* self, CInstance* other, const Kind& k) {
    LeaveBody(self, other, k.body);
    kit::Destroy(self, other);
}

}  // namespace

// ---- Green ----

void qvl_Object_obj_krenno_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    WalkerStart(self);
    kit::Set(self, V::image_speed, 0.15);
}
void qvl_Object_obj_krenno_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Killed(self, other, kGreen);
}
void qvl_Object_obj_krenno_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Stomped(self, other, kGreen);
}
void qvl_Object_obj_krenno_Other_15(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Knocked(self, other, kGreen.knocked);
}
void qvl_Object_obj_krenno_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    FacingDraw(self, other);
}

// ---- Red: paces its platform ----

void qvl_Object_obj_krenno_red_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    WalkerStart(self);
    kit::Set(self, V::image_speed, 0.15);
}
void qvl_Object_obj_krenno_red_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    kit::EventUser(self, other, 6);
}
void qvl_Object_obj_krenno_red_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Killed(self, other, kRed);
}
void qvl_Object_obj_krenno_red_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Stomped(self, other, kRed);
}
void qvl_Object_obj_krenno_red_Other_15(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Knocked(self, other, kRed.knocked);
}
void qvl_Object_obj_krenno_red_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    FacingDraw(self, other);
}

// ---- Hyper: charges at the player, rebounds at full speed ----

void qvl_Object_obj_krenno_hyper_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    WalkerStart(self);
    kit::Set(self, V::chargenow, 0);
}

// The charge begins; the speed builds up in the Step.
void qvl_Object_obj_krenno_hyper_Alarm_10(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::chargenow, 1);
}

// Anything that turned it (a wall, another enemy) sends it off at full speed; then it leans 0.05
// toward the player's side, facing the player even while it still moves away.
void qvl_Object_obj_krenno_hyper_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    HyperWalkerStep(self, other, false);
}
void qvl_Object_obj_krenno_hyper_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Killed(self, other, kHyper);
}
void qvl_Object_obj_krenno_hyper_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Stomped(self, other, kHyper);
}
void qvl_Object_obj_krenno_hyper_Other_15(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Knocked(self, other, kHyper.knocked);
}
void qvl_Object_obj_krenno_hyper_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    FacingDraw(self, other);
}

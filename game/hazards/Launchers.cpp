// The bullet launchers and the giant bullet. A launcher is unseen and only decides when: every 200
// steps it fires unless the player stands within 32 px of its cell (on x, or on y for the side
// launcher); the bullet picks its own way when it is made. The giant bullet waits where it was
// placed until it comes near the view, then flies left and is gone once it has left the view.
#include "hazards/Hazards.h"

namespace {

struct Member {
    int shot;
    const CompiledVariable& axis;  // the player's coordinate kept away from the launcher's own
    bool capped;                   // holds back while three homing bullets fly (those of every launcher)
};
const Member kLauncher{R::obj_bullet, V::x, false};
const Member kSideLauncher{R::obj_bullet_side, V::y, false};
const Member kHomingLauncher{R::obj_bullet_homing, V::x, true};

constexpr int kFirstTry = 100, kReload = 200;
constexpr double kHomingAlive = 2;
constexpr double kKeepOut = 32, kCell = 16;
constexpr double kGiantSpeed = -1.5;

void Create(CInstance* self) { kit::Set(self, V::alarm, kFirstTry, 0); }

// Both ends of the keep-out span count as near. Fired or not, and with no player, the next try is a
// full reload away.
void Try(CInstance* self, CInstance* other, const Member& m) {
    if (kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo))) {
        const kit::Value player = kit::GetOf(R::obj_vorlo, m.axis);
        const double own = kit::Num(self, m.axis);
        const bool near = kit::Ge(player, own - kKeepOut) && kit::Le(player, own + kCell + kKeepOut);
        const bool room = !m.capped || kit::Le(kit::Call(B::instance_number, self, other, R::obj_bullet_homing), kHomingAlive);
        if (!near && room) {
            const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
            kit::Play(self, other, R::snd_krumpf);
            kit::Create(self, other, x, y, R::obj_smoke);
            kit::Create(self, other, x, y, m.shot);
        }
    }
    kit::Set(self, V::alarm, kReload, 0);
}

}  // namespace

void qvl_Object_obj_bulletkrabbo_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Create(self);
}
void qvl_Object_obj_bulletkrabbo_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Try(self, other, kLauncher);
}

void qvl_Object_obj_bulletkrabbo_side_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Create(self);
}
void qvl_Object_obj_bulletkrabbo_side_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Try(self, other, kSideLauncher);
}

void qvl_Object_obj_bulletkrabbo_homing_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Create(self);
}
void qvl_Object_obj_bulletkrabbo_homing_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Try(self, other, kHomingLauncher);
}

// ---- The giant bullet ----

// No facing and no start alarm of its own: the enemy parent never sets it walking.
void qvl_Object_obj_megakrabbo_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 2);
    kit::Set(self, V::stomp, 0);
}

// Its own step alone moves it: no gravity, no walls. It starts within 16 px of the view, wherever
// the player is, and ends more than 16 px outside it, on any side.
void qvl_Object_obj_megakrabbo_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const bool still = parents::Is(self, V::hspeed, 0);
    const bool away = kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other));
    if (still && !away) {
        kit::Set(self, V::hspeed, kGiantSpeed);
        kit::Play(self, other, R::snd_krumpf);
    } else if (!still && away) {
        kit::Destroy(self, other);
    }
}

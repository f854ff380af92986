// The fallen player: a life gone at once, a still moment, a hop and a steady fall out of view, and
// then the attempt starts again (or the challenge ends when no life is left).
#include "level/Level_Leave.h"
#include "player/Player.h"

namespace {

constexpr double kStill = 60;      // steps before the hop
constexpr double kFalling = 140;   // steps from the hop to the restart
constexpr double kFallCap = 4;

}  // namespace

void qvl_Object_obj_deadvorlo_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, R::obj_levelmanager, [&] { kit::EventUser(s, o, 3); });   // the level's music stops
    kit::Set(self, V::lives, kit::Get(self, V::lives).Real() - 1);
    kit::Set(self, V::health, 0);
    kit::SetGlobal(V::died, 1);
    kit::SetGlobal(V::powerup, 1);
    kit::Set(self, V::alarm, kStill, 0);
    kit::Play(self, other, R::snd_dead, 1);
    kit::Play(self, other, R::snd_mamamia, 0);
}

void qvl_Object_obj_deadvorlo_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::gravity, 0.2);
    kit::Set(self, V::vspeed, -6);
    kit::Set(self, V::alarm, kFalling, 1);
}

void qvl_Object_obj_deadvorlo_Step_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    if (kit::Gt(kit::Get(self, V::vspeed), kFallCap)) {
        kit::Set(self, V::vspeed, kFallCap);
        kit::Set(self, V::gravity, 0);
    }
}

// The attempt's state goes back to its start, in the section of the last checkpoint.
void qvl_Object_obj_deadvorlo_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    level::ResetAttempt(self);
    kit::SetGlobal(V::section, kit::GetGlobal(V::checkpoint_section));
    if (kit::Eq(kit::GetGlobal(V::gamemode), 2) && kit::Eq(kit::Get(self, V::lives), 0))
        kit::Call(B::room_goto, self, other, R::rm_gameover);
    else
        kit::Call(B::room_restart, self, other);
}

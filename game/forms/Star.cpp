// The star: it bounces along in flat arcs, and touched it makes the player invincible for a while,
// with its own music in place of the level's.
#include "forms/Pickups.h"
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

constexpr double kSpin = 0.3;
constexpr double kLeap = -4;
constexpr double kPull = 0.125;       // half the physics parent's gravity, for long flat arcs
constexpr double kLasts = 1000;       // steps of invincibility from the last star
constexpr double kMusicPriority = 99;

}  // namespace

void qvl_Object_obj_star_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    forms::FaceThePlayer(self, other);
    kit::Set(self, V::image_speed, kSpin);
}

// Standing after the move (no gravity): leap again from a pixel higher; in the air, a lighter pull.
void qvl_Object_obj_star_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    if (Is(self, V::gravity, 0)) {
        kit::Set(self, V::vspeed, kLeap);
        kit::Set(self, V::y, kit::Num(self, V::y) - 1);
    } else {
        kit::Set(self, V::gravity, kPull);
    }
}

// A running invincibility starts its count again; a new one brings the star music (not over a
// P-switch's, which keeps playing) and has the controller stop the level music in the next step.
static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_star_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_invincibility))) {
        kit::SetOf(R::obj_invincibility, V::alarm, kLasts, 0);
        kit::Play(self, other, R::snd_gotcha);
    } else {
        kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_invincibility);
        if (kit::Eq(kit::GetOf(R::obj_levelmanager, V::switchon), 0))
            kit::Call(B::audio_play_sound, self, other, R::snd_glimmon, kMusicPriority, 1);
        kit::Play(self, other, R::snd_letsgo);
        kit::SetOf(R::obj_levelmanager, V::alarm, 1, 1);
    }
    kit::Play(self, other, R::snd_powerup);
    kit::Destroy(self, other);
}

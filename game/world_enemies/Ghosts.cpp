// The stalking ghosts: they chase the player only while it has its back to them and hide their
// faces as soon as it looks; after each hide they ignore the player for 8 steps. One that leaves
// the view or loses the player stops at once, with no cool-down.
#include "world_enemies/Ghosts.h"

namespace ghost {

namespace {
// Alarm 0 counts these steps after Start and after each CoolDown; its handlers call Ready, so
// Awake is false until then.
constexpr int kCoolDown = 8;
// kTurn is the most degrees turn_towards_direction may turn per step; kChase is the speed a ghost
// takes on when its face changes to chasing.
constexpr double kTurn = 8, kChase = 1;

bool PlayerExists(CInstance* self, CInstance* other) {
    return kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo));
}
}  // namespace

void Start(CInstance* self, double hardness) {
    kit::Set(self, V::hardness, hardness);
    kit::Set(self, V::stomp, 2);
    kit::Set(self, V::direct, -1);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::ready, 0);
    kit::Set(self, V::alarm, kCoolDown, 0);
}

void Ready(CInstance* self) { kit::Set(self, V::ready, 1); }

void ChasingFace(CInstance* self) {
    kit::Set(self, V::hardness, 1);
    kit::Set(self, V::stomp, 2);
    kit::Set(self, V::direct, -1);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::image_index, 1);
}

// All three must hold; the player's existence is tested first, so outside_view is only run when
// there is a player.
bool Awake(CInstance* self, CInstance* other) {
    return PlayerExists(self, other) && !kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other)) &&
           kit::Eq(kit::Get(self, V::ready), 1);
}

// With x 100 and h 8 the line is 108: a player at 120 facing 1 or at 90 facing -1 has its back
// turned, one at 120 facing -1 does not.
bool BackTurned(CInstance* self, CInstance* other, double h) {
    if (!PlayerExists(self, other)) return false;
    const kit::Value px = kit::GetOf(R::obj_vorlo, V::x), facing = kit::GetOf(R::obj_vorlo, V::direct);
    const double line = kit::Num(self, V::x) + h;
    return (kit::Gt(px, line) && kit::Eq(facing, 1)) || (kit::Lt(px, line) && kit::Eq(facing, -1));
}

kit::Value Aim(CInstance* self, CInstance* other) {
    return kit::Call(B::point_direction, self, other, kit::Get(self, V::x), kit::Get(self, V::y),
                     kit::GetOf(R::obj_vorlo, V::x), kit::GetOf(R::obj_vorlo, V::y));
}

// direct uses a strict comparison, so a player exactly on the centre line leaves the ghost facing
// -1, while direction keeps aiming from the corner.
void Pursue(CInstance* self, CInstance* other, double h) {
    kit::CallScript(qvl_Script_turn_towards_direction, self, other, Aim(self, other), kTurn);
    kit::Set(self, V::direct, kit::Gt(kit::GetOf(R::obj_vorlo, V::x), kit::Num(self, V::x) + h) ? 1 : -1);
}

void CoolDown(CInstance* self) {
    kit::Set(self, V::ready, 0);
    kit::Set(self, V::alarm, kCoolDown, 0);
}

// Example with h 8: at x 100.4 facing 1 the sprite goes at 100; facing -1 it goes at 116 with x
// scale -1, so the mirrored picture spans the same 16 px.
void MirroredDraw(CInstance* self, CInstance* other, double h, double alpha) {
    const double direct = kit::Num(self, V::direct);
    const double x = kit::Call(B::round, self, other, kit::Get(self, V::x)).Real() + h - h * direct;
    kit::Call(B::draw_sprite_ext, self, other, kit::Get(self, V::sprite_index), kit::Get(self, V::image_index), x,
              kit::Get(self, V::y), direct, 1, 0, kit::kWhite, alpha);
}

namespace {

// The stalking rule of the small and the big ghost.
void Stalk(CInstance* self, CInstance* other, double h, int sound) {
    // ready and alarm 0 are left alone here, so the chase may begin again on the first step Awake
    // holds.
    if (!Awake(self, other)) {
        kit::Set(self, V::image_index, 0);
        kit::Set(self, V::speed, 0);
        return;
    }
    // The frame shown last step stands for last step's state: 0 hidden, 1 chasing.
    const kit::Value before = kit::Get(self, V::image_index);
    kit::Set(self, V::imageindexprev, before);
    const bool chasing = BackTurned(self, other, h);
    kit::Set(self, V::image_index, chasing ? 1 : 0);
    // Only a change of state acts: hidden to chasing plays the sound and launches the ghost
    // straight at the player; chasing to hidden stops it and starts the cool-down, after which
    // Awake fails.
    if (kit::Eq(before, 0) && chasing) {
        kit::Play(self, other, sound);
        kit::Set(self, V::speed, kChase);
        kit::Set(self, V::direction, Aim(self, other));
    } else if (kit::Eq(before, 1) && !chasing) {
        CoolDown(self);
        kit::Set(self, V::speed, 0);
    }
    if (chasing) Pursue(self, other, h);
}

}  // namespace

}  // namespace ghost

void qvl_Object_obj_sprook_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    ghost::Start(self, 1);
}

void qvl_Object_obj_sprook_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    ghost::Ready(self);
}

void qvl_Object_obj_sprook_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ghost::Stalk(self, other, ghost::kSmall, R::snd_sprook);
}

void qvl_Object_obj_sprook_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ghost::MirroredDraw(self, other, ghost::kSmall);
}

// The big ghost is too hard to freeze; it faces the player across x + 32 but aims from its corner.
void qvl_Object_obj_bigsprook_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    ghost::Start(self, 2);
}

void qvl_Object_obj_bigsprook_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    ghost::Ready(self);
}

void qvl_Object_obj_bigsprook_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ghost::Stalk(self, other, ghost::kBig, R::snd_sprook2);
}

void qvl_Object_obj_bigsprook_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ghost::MirroredDraw(self, other, ghost::kBig);
}

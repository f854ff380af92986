// The spell caster's copy and its bolt. The copy appears on the grid, fades in (untouchable and
// unstompable while it fades), faces the player until it takes its casting pose, casts one bolt at
// where the player stands, fades out and goes. Its own Alarm 10 replaces the enemy parent's walk
// start. The bolt flies straight on at 1 pixel a step, hurting the player on the way.
#include "enemy_parts/EnemyShot.h"

namespace {

constexpr double kFade = 0.2;
constexpr int kFadeGap = 5;
constexpr int kPose = 60;      // steps to the casting pose
constexpr int kCast = 5;       // from the pose to the bolt
constexpr int kLinger = 25;    // from the bolt to the first fade-out step
constexpr double kUntouchable = 100;
constexpr double kUnstompable = 2;

void Untouchable(CInstance* self) {
    kit::Set(self, V::hardness, kUntouchable);
    kit::Set(self, V::stomp, -1);
}

}  // namespace

// Stands 8 px right of a grid line, so its box starts on it.
void qvl_Object_obj_quazzel2_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Untouchable(self);
    kit::Set(self, V::direct, -1);
    kit::Set(self, V::alarm, 2, 10);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::image_alpha, 0);
    kit::Set(self, V::alarm, kPose, 0);
    kit::Call(B::move_snap, self, other, 16, 16);
    kit::Set(self, V::x, kit::Num(self, V::x) + 8);
}

// Fading in; once whole it can be touched (a touch hurts) but not stomped.
void qvl_Object_obj_quazzel2_Alarm_10(CInstance* self, CInstance*) {
    QVL_TRACE();
    if (kit::Lt(kit::Get(self, V::image_alpha), 1)) {
        kit::Set(self, V::image_alpha, kit::Num(self, V::image_alpha) + kFade);
        kit::Set(self, V::alarm, kFadeGap, 10);
        return;
    }
    kit::Set(self, V::hardness, 1);
    kit::Set(self, V::stomp, kUnstompable);
}

void qvl_Object_obj_quazzel2_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_index, 1);
    kit::Set(self, V::alarm, kCast, 1);
}

// The bolt leaves from the copy's left edge, 16 px below its top.
void qvl_Object_obj_quazzel2_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Create(self, other, kit::Num(self, V::x) - 8, kit::Num(self, V::y) + 16, R::obj_magic);
    kit::Play(self, other, R::snd_magic);
    kit::Set(self, V::alarm, kLinger, 11);
}

// Fading out; the alpha left after the last step is within the epsilon of 0, so the next one ends it.
void qvl_Object_obj_quazzel2_Alarm_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Gt(kit::Get(self, V::image_alpha), 0)) {
        kit::Destroy(self, other);
        return;
    }
    kit::Set(self, V::image_alpha, kit::Num(self, V::image_alpha) - kFade);
    kit::Set(self, V::alarm, kFadeGap, 11);
    Untouchable(self);
}

// A player at the copy's own x counts as left of it.
void qvl_Object_obj_quazzel2_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Eq(kit::Get(self, V::image_index), 0) && enemyshot::PlayerExists(self))
        kit::Set(self, V::direct, kit::Le(kit::GetOf(R::obj_vorlo, V::x), kit::Get(self, V::x)) ? -1 : 1);
    enemyshot::EndOutsideView(self, other);
}

void qvl_Object_obj_quazzel2_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::draw_sprite_ext, self, other, kit::Get(self, V::sprite_index), kit::Get(self, V::image_index),
              kit::Call(B::round, self, other, kit::Get(self, V::x)), kit::Get(self, V::y), kit::Get(self, V::direct), 1, 0,
              kit::kWhite, kit::Get(self, V::image_alpha));
}

// ---- The bolt: aimed once, at where the player stands now ----

void qvl_Object_obj_magic_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0.3);
    if (!enemyshot::PlayerExists(self)) {
        kit::Destroy(self, other);
        return;
    }
    kit::Call(B::move_towards_point, self, other, kit::GetOf(R::obj_vorlo, V::x), kit::GetOf(R::obj_vorlo, V::y), 1);
}

void qvl_Object_obj_magic_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    enemyshot::EndOutsideView(self, other);
}

static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_magic_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    enemyshot::HurtPlayer(self, other);
}

// The ghosts of the ring and the snake's trail. A ring ghost circles the ring's centre (where it was
// made) at 72 px, placed afresh from its angle every step, looking at the player across its middle;
// the trail is a fading copy the snake leaves behind, harmful for the 28 steps it lasts.
#include "enemy_parts/EnemyShot.h"
#include "world_enemies/Ghosts.h"

namespace {
constexpr double kRadius = 72;
constexpr double kTurn = 0.02;  // radians a step
constexpr double kTrailLife = 28;
constexpr double kTrailAlpha = 0.6;
}  // namespace

void qvl_Object_obj_sprookcircle_sprook_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    ghost::ChasingFace(self);
    kit::Set(self, V::trig, 0);
}

// No terrain, no gravity, no separation: the angle alone places it. The angle is never wrapped.
void qvl_Object_obj_sprookcircle_sprook_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double trig = kit::Num(self, V::trig) + kTurn * kit::Num(self, V::ready);
    kit::Set(self, V::trig, trig);
    kit::Set(self, V::x, kit::Num(self, V::xstart) + kit::Call(B::cos, self, other, trig).Real() * kRadius);
    kit::Set(self, V::y, kit::Num(self, V::ystart) + kit::Call(B::sin, self, other, trig).Real() * kRadius);
    if (!kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo))) return;
    const bool right = kit::Gt(kit::GetOf(R::obj_vorlo, V::x), kit::Num(self, V::x) + ghost::kSmall);
    kit::Set(self, V::direct, right ? 1 : -1);
}

void qvl_Object_obj_sprookcircle_sprook_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ghost::MirroredDraw(self, other, ghost::kSmall);
}

void qvl_Object_obj_sprooksnake_trail_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::image_index, 1);
    kit::Set(self, V::alarm, kTrailLife, 0);
}

void qvl_Object_obj_sprooksnake_trail_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}

static_assert(R::obj_vorlo == 0);
void qvl_Object_obj_sprooksnake_trail_Collision_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    enemyshot::HurtPlayer(self, other);
}

void qvl_Object_obj_sprooksnake_trail_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ghost::MirroredDraw(self, other, ghost::kSmall, kTrailAlpha);
}

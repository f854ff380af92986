// The spike's ball: rises 16 px out of the thrower, hangs a moment and flies straight on at 1 px a
// step, through everything, until it is off the view. Spiky (a stomp hurts, a spin bounces off),
// soft to every attack. Never culled, so it keeps flying away from the view.
#include "enemy_parts/EnemyShot.h"

namespace {
constexpr int kRise = 32, kHang = 4;
constexpr double kRiseSpeed = -0.5;
}  // namespace

// The thrower writes `dir` right after this.
void qvl_Object_obj_spikeball_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 0);
    kit::Set(self, V::stomp, 1);
    kit::Set(self, V::image_speed, 0.3);
    kit::Set(self, V::vspeed, kRiseSpeed);
    kit::Set(self, V::alarm, kRise, 0);
}

void qvl_Object_obj_spikeball_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::vspeed, 0);
    kit::Set(self, V::alarm, kHang, 1);
}

void qvl_Object_obj_spikeball_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hspeed, kit::Get(self, V::dir));
}

// Replaces the parent's: no gravity, no walls, no keeping apart.
void qvl_Object_obj_spikeball_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    enemyshot::EndOutsideView(self, other);
}

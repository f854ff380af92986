// The blossoms: their animation is their clock. The lava blossom hangs where it was placed (its
// empty step keeps the enemy step, and so gravity, away), counts fifteen idle loops, then holds its
// spitting pose for a while, frozen, so no loop ends and nothing is counted meanwhile. The volcano
// blossom stands on the ground and spits at the end of every loop. Neither aims.
#include "ground_enemies/GroundEnemy.h"

namespace {

constexpr double kBallX = 12;  // an 8-px ball there is centred on the 32-px flower
constexpr double kSpitWays[] = {135, 45, 120, 60};
constexpr double kIdleLoops = 14;  // loops still to run before the next spit
constexpr int kPose = 30;
constexpr double kImageSpeed = 0.15;

void Start(CInstance* self) {
    kit::Set(self, V::hardness, 1);
    kit::Set(self, V::stomp, 2);
    kit::Set(self, V::image_speed, kImageSpeed);
}

// Four balls from the flower's middle, each told its way right after it is made.
void Spit(CInstance* self, CInstance* other, int ball) {
    for (double way : kSpitWays) {
        const int made = kit::Create(self, other, kit::Num(self, V::x) + kBallX, kit::Num(self, V::y), ball);
        kit::SetOf(made, V::direction, way);
    }
}

}  // namespace

void qvl_Object_obj_lavablossom_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Start(self);
    kit::Set(self, V::ready, kIdleLoops);
}

void qvl_Object_obj_lavablossom_Step_0(CInstance*, CInstance*) { QVL_TRACE(); }

void qvl_Object_obj_lavablossom_Other_7(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value ready = kit::Get(self, V::ready);
    if (kit::Gt(ready, 0)) {
        kit::Set(self, V::ready, ready.Real() - 1);
        return;
    }
    kit::Set(self, V::sprite_index, R::spr_lavablossom_spit);
    kit::Set(self, V::image_speed, 0);
    Spit(self, other, R::obj_lavablossomball);
    kit::Set(self, V::alarm, kPose, 0);
}

void qvl_Object_obj_lavablossom_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::sprite_index, R::spr_lavablossom);
    kit::Set(self, V::ready, kIdleLoops);
    kit::Set(self, V::image_speed, kImageSpeed);
}

void qvl_Object_obj_vulcanoblossom_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Start(self);
}

void qvl_Object_obj_vulcanoblossom_Other_7(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Spit(self, other, R::obj_blossomball);
}

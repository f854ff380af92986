// The cloud flower's cloud: a one-way ledge that puffs up under the player, blinks for its last 100
// steps and goes in three puffs at 360. The player numbers each cloud after the highest one alive
// and makes none past 3, so the third is kept, out of the way, until the player is down again.
#include "forms/Forms.h"
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

constexpr double kPuffUp = 0.3;
constexpr double kLasts = 360, kBlinkFrom = 260, kBlinkEvery = 4;
constexpr double kFaint = 0.4;
constexpr double kLastFrame = 2;
constexpr double kLastOfChain = 3;
constexpr double kParked = -1000, kFirstLook = 8;
constexpr double kInAir = 2;

}  // namespace

void qvl_Object_obj_cloud_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, kPuffUp);
    kit::Create(self, other, kit::Num(self, V::x) + 16, kit::Num(self, V::y), R::obj_smoke);
    kit::Set(self, V::num, 0);
    kit::Set(self, V::alarm, kLasts, 0);
    kit::Set(self, V::alarm, kBlinkFrom, 1);
}

void qvl_Object_obj_cloud_Other_7(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::image_index, kLastFrame);
}

void qvl_Object_obj_cloud_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_alpha, kFaint);
    kit::Set(self, V::alarm, kBlinkEvery, 2);
}

void qvl_Object_obj_cloud_Alarm_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_alpha, 1);
    kit::Set(self, V::alarm, kBlinkEvery, 1);
}

void qvl_Object_obj_cloud_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    for (double dx : {0.0, 16.0, 32.0}) kit::Create(self, other, x + dx, y, R::obj_smoke);
    if (kit::Lt(kit::Get(self, V::num), kLastOfChain)) {
        kit::Destroy(self, other);
        return;
    }
    kit::Set(self, V::x, kParked);
    kit::Set(self, V::alarm, kFirstLook, 3);
}

// The parked third cloud goes once the player is no longer in the air (or is gone).
void qvl_Object_obj_cloud_Alarm_3(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (forms::HasPlayer(self, other) && kit::Eq(forms::PlayerNum(V::state), kInAir)) kit::Set(self, V::alarm, 1, 3);
    else kit::Destroy(self, other);
}

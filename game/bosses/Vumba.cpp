// The vumba: a mini-boss with no shot and no chase. Awake, it walks at one pixel a step toward where
// the player was, turned only by walls and other enemies, and leaps high every 150 steps. A hit
// holds it in its hurt animation for 60 steps and still for 20 more; it then leaps toward the
// player and walks again 20 steps later. The third hit leaves its body upside down.
#include "bosses/BossRule.h"
#include "enemy_parts/Remains.h"
#include "ground_enemies/GroundEnemy.h"

namespace {

// Frames of the misc sprite.
constexpr double kHighJumpFrame = 0, kStillFrame = 1, kLeapFrame = 2;
constexpr double kFirstJump = 75, kJumpPeriod = 150;

}  // namespace

void qvl_Object_obj_vumbavumba_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    bosses::MiniBossStart(self);
}

// It sets off toward the player and keeps that speed until the next wake-up.
void qvl_Object_obj_vumbavumba_Alarm_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!bosses::Wake(self, other)) return;
    kit::Set(self, V::sprite_index, R::spr_vumbavumba);
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::hspeed, bosses::TowardPlayer(self, other));
    kit::Set(self, V::alarm, kFirstJump, 2);
}

// The high jump, from wherever it is (also in the air); hurt, the jumps stop until it wakes again.
void qvl_Object_obj_vumbavumba_Alarm_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    if (!kit::Eq(kit::Get(self, V::ready), 0)) return;
    kit::Set(self, V::vspeed, -6);
    kit::Set(self, V::y, kit::Num(self, V::y) - 1);
    kit::Set(self, V::sprite_index, R::spr_vumbavumba_misc);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::image_index, kHighJumpFrame);
    kit::Set(self, V::alarm, kJumpPeriod, 2);
}

// Landed from a high jump: walking again. The still pose and the leap's frame wait for their alarms.
void qvl_Object_obj_vumbavumba_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    if (kit::Eq(kit::Get(self, V::gravity), 0) && kit::Eq(kit::Get(self, V::sprite_index), R::spr_vumbavumba_misc) &&
        kit::Eq(kit::Get(self, V::image_index), kHighJumpFrame)) {
        kit::Set(self, V::sprite_index, R::spr_vumbavumba);
        kit::Set(self, V::image_speed, 0.15);
    }
}

void qvl_Object_obj_vumbavumba_Other_17(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::ready, 1);
    kit::Set(self, V::hardness, 99);
    kit::Set(self, V::stomp, 2);
    kit::Set(self, V::alarm, 60, 0);
    kit::Set(self, V::hspeed, 0);
    kit::Set(self, V::sprite_index, R::spr_vumbavumba_hurt);
    kit::Set(self, V::image_speed, 0.15);
}

// The still pose after the hurt animation.
void qvl_Object_obj_vumbavumba_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::sprite_index, R::spr_vumbavumba_misc);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::image_index, kStillFrame);
    kit::Set(self, V::alarm, 20, 1);
}

// The leap back toward the player; it walks again when Alarm 10 wakes it.
void qvl_Object_obj_vumbavumba_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::image_index, kLeapFrame);
    kit::Set(self, V::alarm, 20, 10);
    kit::Set(self, V::vspeed, -3);
    kit::Set(self, V::y, kit::Num(self, V::y) - 1);
    kit::Set(self, V::hspeed, bosses::TowardPlayer(self, other));
}

// The body falls upside down from the boss's feet, on the misc sprite's first frame.
void qvl_Object_obj_vumbavumba_Other_18(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Call(B::round, self, other, kit::Get(self, V::x)).Real();
    const double y = kit::Call(B::round, self, other, kit::Num(self, V::y) + kit::Num(self, V::sprite_height)).Real();
    remains::DeadBody(self, other, x, y, R::spr_vumbavumba_misc, 0, kit::Num(self, V::direct));
}

void qvl_Object_obj_vumbavumba_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}

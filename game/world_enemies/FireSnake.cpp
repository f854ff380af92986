// The fire snake: a flame that waits on the ground facing the player, then hops its way with a
// tail of four smaller flames. Each tail flame is put on the head's take-off point and repeats the
// hop a little later, so the tail traces the head's arc. The tail flames belong to the head: it
// wakes them when the view culling has put them to sleep and takes them along when it goes.
#include "enemy_parts/Remains.h"
#include "ground_enemies/GroundEnemy.h"

namespace {
constexpr int kParts = 4;
constexpr int kWait = 100;
constexpr int kPartDelay = 5;  // the i-th flame takes off 5 (i + 1) steps after the head
constexpr double kHop = -3.85;
constexpr double kAirGravity = 0.15;
constexpr double kMiddle = 8;  // from x to the head's centre

int Part(CInstance* self, int i) { return kit::Get(self, V::mypart, i).Int(); }
}  // namespace

void qvl_Object_obj_firesnake_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 1);
    kit::Set(self, V::stomp, 2);
    kit::Set(self, V::direct, -1);
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::alarm, kWait, 0);
    for (int i = 0; i < kParts; ++i)
        kit::Set(self, V::mypart,
                 kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_firesnake_part), i);
}

void qvl_Object_obj_firesnake_Step_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    for (int i = 0; i < kParts; ++i) {
        const int part = Part(self, i);
        if (!kit::Cond(kit::Call(B::instance_exists, self, other, part)))
            kit::Call(B::instance_activate_object, self, other, part);
    }
}

// Only the moves: no turning away from other enemies, and the facing is its own.
void qvl_Object_obj_firesnake_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventUser(self, other, 3);
    kit::EventUser(self, other, 4);
    if (!kit::Eq(kit::Get(self, V::gravity), 0)) {
        kit::Set(self, V::gravity, kAirGravity);
        return;
    }
    if (kit::Ne(kit::Get(self, V::hspeed), 0)) {  // just landed
        kit::Set(self, V::hspeed, 0);
        kit::Set(self, V::alarm, kWait, 0);
        return;
    }
    if (kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo)))
        kit::Set(self, V::direct, kit::Le(kit::Num(self, V::x) + kMiddle, kit::GetOf(R::obj_vorlo, V::x)) ? 1 : -1);
}

// The hop, lifted a pixel so the next vertical move finds it airborne; every tail flame still
// there starts from the same point, later.
void qvl_Object_obj_firesnake_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::vspeed, kHop);
    kit::Set(self, V::y, kit::Num(self, V::y) - 1);
    kit::Set(self, V::hspeed, kit::Get(self, V::direct));
    for (int i = 0; i < kParts; ++i) {
        kit::With(self, other, Part(self, i), [&] {
            kit::Set(self, V::x, kit::Get(other, V::x));
            kit::Set(self, V::y, kit::Get(other, V::y));
            kit::Set(self, V::direct, kit::Get(other, V::direct));
            kit::Set(self, V::alarm, kPartDelay * (i + 1), 0);
        });
    }
}

// Killed: the head's body falls and four tail bodies follow from where it was, however many tail
// flames were left.
void qvl_Object_obj_firesnake_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Call(B::round, self, other, kit::Get(self, V::x)).Real();
    const double y = kit::Call(B::round, self, other, kit::Num(self, V::y) + 16).Real();
    remains::DeadBody(self, other, x, y, kit::Get(self, V::sprite_index).Int(), kit::Num(self, V::image_index));
    const int tail = kit::Create(self, other, x, y, R::obj_enemy_multidead);
    kit::SetOf(tail, V::killsprite, R::spr_firesnake_part);
    kit::SetOf(tail, V::count, kParts);
    kit::Destroy(self, other);
}

void qvl_Object_obj_firesnake_Destroy_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    for (int i = 0; i < kParts; ++i) kit::With(self, other, Part(self, i), [&] { kit::Destroy(self, other); });
}

// Mirrored in place: facing left it is drawn from x + 16, so it covers the same box.
void qvl_Object_obj_firesnake_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double direct = kit::Num(self, V::direct);
    const double x = kit::Call(B::round, self, other, kit::Get(self, V::x)).Real() + kMiddle - kMiddle * direct;
    ground::DrawExt(self, other, x, kit::Get(self, V::y), direct, 1);
}

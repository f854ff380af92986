// The hammer thrower riding the flying platform. It sits on the platform after the platform's own
// move, throws a hammer every 28 steps while it is in view, to the right first and then by turns,
// and falls off dead the first end step the platform is bouncing from a bump below, or gone. Its
// empty step keeps the enemy step's gravity, walls and facing off; it cannot be stomped.
#include "enemy_parts/Remains.h"
#include "ground_enemies/GroundEnemy.h"

namespace {

constexpr int kThrow = 28;
constexpr double kHammer = 1.5;

}  // namespace

void qvl_Object_obj_flyingzenk_rider_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 1);
    kit::Set(self, V::stomp, 2);
    kit::Set(self, V::direct, 1);
    kit::Set(self, V::alarm, kThrow, 0);
}

// The clock runs on off screen; the throw and the turn after it only in view.
void qvl_Object_obj_flyingzenk_rider_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other))) {
        kit::Play(self, other, R::snd_hammer);
        const double direct = kit::Num(self, V::direct);
        const int hammer = kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_zenkhammer);
        kit::SetOf(hammer, V::hspeed, kHammer * direct);
        kit::Set(self, V::direct, -direct);
    }
    kit::Set(self, V::alarm, kThrow, 0);
}

void qvl_Object_obj_flyingzenk_rider_Step_0(CInstance*, CInstance*) { QVL_TRACE(); }

// A platform at rest reads offset 0; a bouncing one reads more, and a gone one reads nothing at
// all, which is no 0 either.
void qvl_Object_obj_flyingzenk_rider_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const int ride = kit::Get(self, V::myride).Int();
    if (kit::Eq(kit::GetOf(ride, V::offset), 0)) {
        kit::Set(self, V::x, kit::NumOf(ride, V::x) + 16);
        kit::Set(self, V::y, kit::NumOf(ride, V::y) - 32);
        return;
    }
    kit::EventUser(self, other, 0);
    kit::Play(self, other, R::snd_kick);
    kit::Destroy(self, other);
}

void qvl_Object_obj_flyingzenk_rider_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}

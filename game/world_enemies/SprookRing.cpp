// The ghost ring and the ghost snake. The ring is only a spawner: at room start it makes its ten
// ring ghosts (enemy_parts) on its own place, hands them their angles and its turning sense, and
// goes. The snake flies diagonally at 1 px a step each way, bouncing off the terrain it is about to
// enter, and drops a harmful fading copy of itself every 7 steps.
#include "enemy_parts/Orbit.h"
#include "level_runtime/Parents.h"
#include "world_enemies/Ghosts.h"

namespace {

// The ring ghosts' start angles in radians: 0 to 270 degrees, 30 apart. The places at 300 and 330
// degrees stay empty, so the ring has a gap in its upper right quarter.
constexpr double kSlots[] = {0,
                             0.523598775598299,
                             1.0471975511966,
                             1.5707963267949,
                             2.0943951023932,
                             2.61799387799149,
                             3.14159265358979,
                             3.66519142918809,
                             4.18879020478639,
                             4.71238898038469};

constexpr int kTrailEvery = 7;

// 1 when the place is snapped to (h, v), else -1: a snake's speeds from its cell.
double FromCell(CInstance* self, CInstance* other, int h, int v) {
    return kit::Cond(kit::Call(B::place_snapped, self, other, h, v)) ? 1 : -1;
}

}  // namespace

// ---- The ring ----

// An even cell column turns clockwise, an odd one counter-clockwise.
void qvl_Object_obj_sprookcircle_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    orbit::SenseFromGrid(self, other, 32, 16);
}

void qvl_Object_obj_sprookcircle_Other_4(CInstance* self, CInstance* other) {
    QVL_TRACE();
    orbit::SenseFromMarkers(self, other);
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    const kit::Value ready = kit::Get(self, V::ready);
    for (const double trig : kSlots) {
        const int ghost = kit::Create(self, other, x, y, R::obj_sprookcircle_sprook);
        kit::SetOf(ghost, V::trig, trig);
        kit::SetOf(ghost, V::ready, ready);
    }
    kit::Destroy(self, other);
}

// ---- The snake ----

// Right from an even cell column, down from an even row.
void qvl_Object_obj_sprooksnake_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ghost::ChasingFace(self);
    kit::Set(self, V::hspeed, FromCell(self, other, 32, 1));
    kit::Set(self, V::vspeed, FromCell(self, other, 1, 32));
    kit::Set(self, V::alarm, kTrailEvery, 0);
}

void qvl_Object_obj_sprooksnake_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const int piece = kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_sprooksnake_trail);
    kit::SetOf(piece, V::direct, kit::Get(self, V::direct));
    kit::Set(self, V::alarm, kTrailEvery, 0);
}

// No gravity and no walking: only the bounces, then the facing; the engine moves it.
void qvl_Object_obj_sprooksnake_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    parents::BounceOffTerrain(self, other);
    kit::Set(self, V::direct, kit::Gt(kit::Get(self, V::hspeed), 0) ? 1 : -1);
}

void qvl_Object_obj_sprooksnake_Other_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}

void qvl_Object_obj_sprooksnake_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ghost::MirroredDraw(self, other, ghost::kSmall);
}

// The rotating hazards: fire bars (five or ten balls on a radius), the spinning disc with its trail
// and the ball-and-chain. At room start each centre lays its parts out straight above itself and
// sets them going; every part then turns on its own (enemy_parts/Orbit.h). None of them is ever
// culled: out of view they keep the angle they would have had in view.
#include "enemy_parts/Orbit.h"
#include "hazards/Hazards.h"

namespace {

// A part started r px above its centre runs at r / 32 px a step.
constexpr double kSpeedPerPx = 1.0 / 32;
constexpr double kBallGap = 8;        // between the balls of a fire bar
constexpr double kDiscRadius = 80;
constexpr double kChainRadius = 56;
constexpr double kLinkGap = 16;

// The level puts fire bars half a cell off the grid, so level-placed bars turn counter-clockwise
// unless a marker says.
using orbit::SenseFromGrid;
using orbit::SenseFromMarkers;

// A part `r` px straight above the centre, turning the centre's way.
void Part(CInstance* self, CInstance* other, int object, double r) {
    const int part = kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y) - r, object);
    const double ready = kit::Num(self, V::ready);
    kit::SetOf(part, V::hspeed, ready * r * kSpeedPerPx);
    kit::SetOf(part, V::ready, ready);
}

void BarCreate(CInstance* self, CInstance* other) {
    SenseFromGrid(self, other, 16, 32);
    kit::Set(self, V::image_speed, 0.3);
}

// The bar's centre stays, drawn as a harmless fire ball.
void BarRoomStart(CInstance* self, CInstance* other, int balls) {
    SenseFromMarkers(self, other);
    for (int k = 1; k <= balls; ++k) Part(self, other, R::obj_firebarball, kBallGap * k);
}

// A centre that is its own moving part: it goes to the top of its circle and sets off.
void Lift(CInstance* self, double r) {
    kit::Set(self, V::hspeed, kit::Num(self, V::ready) * r * kSpeedPerPx);
    kit::Set(self, V::y, kit::Num(self, V::y) - r);
}

void Unhurt(CInstance* self) {
    kit::Set(self, V::hardness, parents::kHard);
    kit::Set(self, V::stomp, 2);
}

}  // namespace

// ---- Fire bars ----

void qvl_Object_obj_firebar_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    BarCreate(self, other);
}
void qvl_Object_obj_firebar_Other_4(CInstance* self, CInstance* other) {
    QVL_TRACE();
    BarRoomStart(self, other, 5);
}

void qvl_Object_obj_firebar_large_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    BarCreate(self, other);
}
void qvl_Object_obj_firebar_large_Other_4(CInstance* self, CInstance* other) {
    QVL_TRACE();
    BarRoomStart(self, other, 10);
}

// ---- The spinning disc: passes through terrain; its trail follows a few steps behind ----

void qvl_Object_obj_spindral_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    SenseFromGrid(self, other, 32, 16);
    Unhurt(self);
    kit::Set(self, V::image_speed, 0.3);
    kit::Set(self, V::alarm, 6, 0);
}
void qvl_Object_obj_spindral_Other_4(CInstance* self, CInstance* other) {
    QVL_TRACE();
    SenseFromMarkers(self, other);
    Lift(self, kDiscRadius);
}
// The trail starts where the disc did, once.
void qvl_Object_obj_spindral_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const int trail = kit::Create(self, other, kit::Num(self, V::xstart), kit::Num(self, V::ystart) - kDiscRadius,
                                  R::obj_spindral_path);
    const double ready = kit::Num(self, V::ready);
    kit::SetOf(trail, V::ready, ready);
    kit::SetOf(trail, V::hspeed, ready * kDiscRadius * kSpeedPerPx);
}
void qvl_Object_obj_spindral_Step_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    orbit::Turn(self);
}

// ---- The ball-and-chain: the ball is the centre itself, two links on its radius ----

void qvl_Object_obj_ballnchain_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    SenseFromGrid(self, other, 32, 16);
    Unhurt(self);
    kit::Set(self, V::image_speed, 0);
}
void qvl_Object_obj_ballnchain_Other_4(CInstance* self, CInstance* other) {
    QVL_TRACE();
    SenseFromMarkers(self, other);
    Part(self, other, R::obj_chains, kLinkGap);
    Part(self, other, R::obj_chains, 2 * kLinkGap);
    Lift(self, kChainRadius);
}
void qvl_Object_obj_ballnchain_Step_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    orbit::Turn(self);
}

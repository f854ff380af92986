// The expanding platforms: a block that, on a fixed clock, unfolds four companion blocks into a row
// or a column of five and folds them back. The platform itself never moves; the fast outer blocks
// lift, lower and push the player, the slow inner ones only hold a player while they keep still
// vertically.
#include "mechanisms/Riding.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

constexpr double kRest = 60, kTravel = 32;

// One phase of the clock, for the blocks in the order myblock1, myblock2, myblock3, myblock4. A
// start gives the blocks their speeds; an arrival stops them and puts them exactly on their places,
// so no error builds up from one phase to the next.
struct Phase {
    bool vertical;
    bool arrival;
    double value[4];  // speeds for a start, offsets from the platform for an arrival
};
constexpr Phase kPhases[8] = {
    {false, false, {0.5, -0.5, 1, -1}},   {false, true, {16, -16, 32, -32}},
    {false, false, {-0.5, 0.5, -1, 1}},   {false, true, {0, 0, 0, 0}},
    {true, false, {0.5, -0.5, 1, -1}},    {true, true, {16, -16, 32, -32}},
    {true, false, {-0.5, 0.5, -1, 1}},    {true, true, {0, 0, 0, 0}},
};

// Phase `phase` of the clock, then the alarm `next` armed for the phase after it.
void Run(CInstance* self, int phase, int next) {
    const Phase& p = kPhases[phase];
    const CompiledVariable* blocks[4] = {&V::myblock1, &V::myblock2, &V::myblock3, &V::myblock4};
    const CompiledVariable& speed = p.vertical ? V::vspeed : V::hspeed;
    for (int k = 0; k < 4; ++k) kit::SetOf(kit::Get(self, *blocks[k]).Int(), speed, p.arrival ? 0.0 : p.value[k]);
    if (p.arrival) {
        const CompiledVariable& axis = p.vertical ? V::y : V::x;
        const double at = kit::Num(self, axis);
        for (int k = 0; k < 4; ++k) kit::SetOf(kit::Get(self, *blocks[k]).Int(), axis, at + p.value[k]);
    }
    kit::Set(self, V::alarm, p.arrival ? kRest : kTravel, next);
}

// The clock of each variant: `first` its first phase, `count` how many it runs before starting over.
void Tick(CInstance* self, int alarm, int first, int count) { Run(self, first + alarm, (alarm + 1) % count); }

// The blocks are made in this order, so their end steps run in it too: when two snap a rider in one
// step, myblock4 (made after myblock3) has the last word.
void Start(CInstance* self, CInstance* other) {
    kit::Set(self, V::image_speed, 0);
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    for (const CompiledVariable* block : {&V::myblock3, &V::myblock4, &V::myblock1, &V::myblock2})
        kit::Set(self, *block, kit::Create(self, other, x, y, R::obj_expandplatblock));
    kit::Set(self, V::alarm, kRest, 0);
}

}  // namespace

void qvl_Object_obj_expandplatform_hv_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Start(self, other);
}
void qvl_Object_obj_expandplatform_hv_Alarm_0(CInstance* self, CInstance*) { QVL_TRACE(); Tick(self, 0, 0, 8); }
void qvl_Object_obj_expandplatform_hv_Alarm_1(CInstance* self, CInstance*) { QVL_TRACE(); Tick(self, 1, 0, 8); }
void qvl_Object_obj_expandplatform_hv_Alarm_2(CInstance* self, CInstance*) { QVL_TRACE(); Tick(self, 2, 0, 8); }
void qvl_Object_obj_expandplatform_hv_Alarm_3(CInstance* self, CInstance*) { QVL_TRACE(); Tick(self, 3, 0, 8); }
void qvl_Object_obj_expandplatform_hv_Alarm_4(CInstance* self, CInstance*) { QVL_TRACE(); Tick(self, 4, 0, 8); }
void qvl_Object_obj_expandplatform_hv_Alarm_5(CInstance* self, CInstance*) { QVL_TRACE(); Tick(self, 5, 0, 8); }
void qvl_Object_obj_expandplatform_hv_Alarm_6(CInstance* self, CInstance*) { QVL_TRACE(); Tick(self, 6, 0, 8); }
void qvl_Object_obj_expandplatform_hv_Alarm_7(CInstance* self, CInstance*) { QVL_TRACE(); Tick(self, 7, 0, 8); }

void qvl_Object_obj_expandplatform_h_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Start(self, other);
}
void qvl_Object_obj_expandplatform_h_Alarm_0(CInstance* self, CInstance*) { QVL_TRACE(); Tick(self, 0, 0, 4); }
void qvl_Object_obj_expandplatform_h_Alarm_1(CInstance* self, CInstance*) { QVL_TRACE(); Tick(self, 1, 0, 4); }
void qvl_Object_obj_expandplatform_h_Alarm_2(CInstance* self, CInstance*) { QVL_TRACE(); Tick(self, 2, 0, 4); }
void qvl_Object_obj_expandplatform_h_Alarm_3(CInstance* self, CInstance*) { QVL_TRACE(); Tick(self, 3, 0, 4); }

// The vertical platform's alarms 0 to 3 are the vertical half of the clock.
void qvl_Object_obj_expandplatform_v_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Start(self, other);
}
void qvl_Object_obj_expandplatform_v_Alarm_0(CInstance* self, CInstance*) { QVL_TRACE(); Tick(self, 0, 4, 4); }
void qvl_Object_obj_expandplatform_v_Alarm_1(CInstance* self, CInstance*) { QVL_TRACE(); Tick(self, 1, 4, 4); }
void qvl_Object_obj_expandplatform_v_Alarm_2(CInstance* self, CInstance*) { QVL_TRACE(); Tick(self, 2, 4, 4); }
void qvl_Object_obj_expandplatform_v_Alarm_3(CInstance* self, CInstance*) { QVL_TRACE(); Tick(self, 3, 4, 4); }

void qvl_Object_obj_expandplatblock_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0);
}

// The platform moves the block by its speeds; here it holds a standing player (never carrying it
// sideways), then its fast blocks push a player in their way.
void qvl_Object_obj_expandplatblock_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    mechanisms::RideOptions ride = mechanisms::DefaultRide();
    ride.carryX = false;
    ride.wholeVspeed = true;
    mechanisms::Ride(self, other, ride);
    mechanisms::Shove(self, other, R::obj_vorlo, 1);
}

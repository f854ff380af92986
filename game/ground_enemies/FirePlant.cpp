// Fire-spitting plants: the pipe plant's cycle with a longer wait and a longer stay out, a head that
// turns to the player every step, hidden or out, and two fireballs 60 and 120 steps after it is fully
// out, each along the heading of the moment. The red kinds come out whoever stands near.
#include "ground_enemies/GroundEnemy.h"

using namespace ground;

namespace {

const PlantTimes kFireTimes{43, 130, 140};
constexpr int kShotGap = 60;

enum Kind { kUp, kDown, kRight, kLeft };
const PlantWay* const kWays[] = {&kPlantUp, &kPlantDown, &kPlantRight, &kPlantLeft};

// The four headings toward the player and, per kind, the resting frame of the pair that faces it as
// the kind is drawn; the next frame is the spitting one.
struct Heading {
    bool right, below;
    double direct;
    int frame[4];  // by Kind
};
const Heading kHeadings[] = {
    {true, false, 45, {0, 6, 2, 4}},
    {false, false, 135, {2, 4, 4, 2}},
    {false, true, 225, {4, 2, 6, 0}},
    {true, true, 315, {6, 0, 0, 6}},
};

void Create(CInstance* self) {
    PlantCreate(self, kFireTimes);
    kit::Set(self, V::image_speed, 0);  // the Step picks the frame
    kit::Set(self, V::direct, 135);
    kit::Set(self, V::fire, kit::kNoone);
}

void Out(CInstance* self, Kind k) {
    PlantOut(self, *kWays[k], kFireTimes);
    kit::Set(self, V::alarm, kShotGap, 4);
}

void Spit(CInstance* self, CInstance* other, Kind k) {
    const PlantWay& way = *kWays[k];
    const int fire = kit::Create(self, other, kit::Num(self, V::x) + way.spawnX, kit::Num(self, V::y) + way.spawnY,
                                 R::obj_plantfire);
    kit::Set(self, V::fire, fire);
    kit::SetOf(fire, V::direction, kit::Get(self, V::direct));
}

// Equal counts as left and above; with no player the heading stays. The spitting frame shows while
// the last fireball still overlaps the plant.
void Aim(CInstance* self, CInstance* other, Kind k) {
    if (kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo))) {
        const bool right = kit::Gt(kit::GetOf(R::obj_vorlo, V::x), kit::Get(self, V::x));
        const bool below = kit::Gt(kit::GetOf(R::obj_vorlo, V::y), kit::Get(self, V::y));
        for (const Heading& h : kHeadings)
            if (h.right == right && h.below == below) kit::Set(self, V::direct, h.direct);
    }
    const kit::Value direct = kit::Get(self, V::direct);
    for (const Heading& h : kHeadings) {
        if (!kit::Eq(direct, h.direct)) continue;
        int frame = h.frame[k];
        if (kit::Cond(kit::Call(B::place_meeting, self, other, kit::Get(self, V::x), kit::Get(self, V::y), kit::Get(self, V::fire))))
            ++frame;
        kit::Set(self, V::image_index, frame);
    }
}

}  // namespace

// Every direction object has the same handlers on its own row; only the red kinds' check differs.
// Each Step replaces the parent's walking and falling: the plant moves only by its own speed.
// (Written out, not generated, so the data builder finds every handler by its name.)

// obj_firemorvash
void qvl_Object_obj_firemorvash_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Create(self);
}
void qvl_Object_obj_firemorvash_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    PlantHide(self, *kWays[kUp], kFireTimes);
}
void qvl_Object_obj_firemorvash_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    PlantCheck(self, other, *kWays[kUp], true, kFireTimes);
}
void qvl_Object_obj_firemorvash_Alarm_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    Out(self, kUp);
}
void qvl_Object_obj_firemorvash_Alarm_3(CInstance* self, CInstance*) {
    QVL_TRACE();
    PlantWithdraw(self, *kWays[kUp], kFireTimes);
}
void qvl_Object_obj_firemorvash_Alarm_4(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Spit(self, other, kUp);
    kit::Set(self, V::alarm, kShotGap, 5);
}
void qvl_Object_obj_firemorvash_Alarm_5(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Spit(self, other, kUp);
}
void qvl_Object_obj_firemorvash_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Aim(self, other, kUp);
}
void qvl_Object_obj_firemorvash_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    PlantSmoke(self, other, kWays[kUp]->smokeX, kWays[kUp]->smokeY);
}
void qvl_Object_obj_firemorvash_red_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    PlantCheck(self, other, *kWays[kUp], false, kFireTimes);
}

// obj_firemorvash_down
void qvl_Object_obj_firemorvash_down_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Create(self);
}
void qvl_Object_obj_firemorvash_down_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    PlantHide(self, *kWays[kDown], kFireTimes);
}
void qvl_Object_obj_firemorvash_down_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    PlantCheck(self, other, *kWays[kDown], true, kFireTimes);
}
void qvl_Object_obj_firemorvash_down_Alarm_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    Out(self, kDown);
}
void qvl_Object_obj_firemorvash_down_Alarm_3(CInstance* self, CInstance*) {
    QVL_TRACE();
    PlantWithdraw(self, *kWays[kDown], kFireTimes);
}
void qvl_Object_obj_firemorvash_down_Alarm_4(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Spit(self, other, kDown);
    kit::Set(self, V::alarm, kShotGap, 5);
}
void qvl_Object_obj_firemorvash_down_Alarm_5(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Spit(self, other, kDown);
}
void qvl_Object_obj_firemorvash_down_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Aim(self, other, kDown);
}
void qvl_Object_obj_firemorvash_down_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    PlantSmoke(self, other, kWays[kDown]->smokeX, kWays[kDown]->smokeY);
}
void qvl_Object_obj_firemorvash_down_red_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    PlantCheck(self, other, *kWays[kDown], false, kFireTimes);
}

// obj_firemorvash_right
void qvl_Object_obj_firemorvash_right_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Create(self);
}
void qvl_Object_obj_firemorvash_right_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    PlantHide(self, *kWays[kRight], kFireTimes);
}
void qvl_Object_obj_firemorvash_right_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    PlantCheck(self, other, *kWays[kRight], true, kFireTimes);
}
void qvl_Object_obj_firemorvash_right_Alarm_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    Out(self, kRight);
}
void qvl_Object_obj_firemorvash_right_Alarm_3(CInstance* self, CInstance*) {
    QVL_TRACE();
    PlantWithdraw(self, *kWays[kRight], kFireTimes);
}
void qvl_Object_obj_firemorvash_right_Alarm_4(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Spit(self, other, kRight);
    kit::Set(self, V::alarm, kShotGap, 5);
}
void qvl_Object_obj_firemorvash_right_Alarm_5(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Spit(self, other, kRight);
}
void qvl_Object_obj_firemorvash_right_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Aim(self, other, kRight);
}
void qvl_Object_obj_firemorvash_right_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    PlantSmoke(self, other, kWays[kRight]->smokeX, kWays[kRight]->smokeY);
}
void qvl_Object_obj_firemorvash_right_red_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    PlantCheck(self, other, *kWays[kRight], false, kFireTimes);
}

// obj_firemorvash_left
void qvl_Object_obj_firemorvash_left_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    Create(self);
}
void qvl_Object_obj_firemorvash_left_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    PlantHide(self, *kWays[kLeft], kFireTimes);
}
void qvl_Object_obj_firemorvash_left_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    PlantCheck(self, other, *kWays[kLeft], true, kFireTimes);
}
void qvl_Object_obj_firemorvash_left_Alarm_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    Out(self, kLeft);
}
void qvl_Object_obj_firemorvash_left_Alarm_3(CInstance* self, CInstance*) {
    QVL_TRACE();
    PlantWithdraw(self, *kWays[kLeft], kFireTimes);
}
void qvl_Object_obj_firemorvash_left_Alarm_4(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Spit(self, other, kLeft);
    kit::Set(self, V::alarm, kShotGap, 5);
}
void qvl_Object_obj_firemorvash_left_Alarm_5(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Spit(self, other, kLeft);
}
void qvl_Object_obj_firemorvash_left_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Aim(self, other, kLeft);
}
void qvl_Object_obj_firemorvash_left_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    PlantSmoke(self, other, kWays[kLeft]->smokeX, kWays[kLeft]->smokeY);
}
void qvl_Object_obj_firemorvash_left_red_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    PlantCheck(self, other, *kWays[kLeft], false, kFireTimes);
}

void qvl_Object_obj_firemorvash_down_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    PlantFlippedDraw(self, other, kPlantDown);
}
void qvl_Object_obj_firemorvash_left_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    PlantFlippedDraw(self, other, kPlantLeft);
}

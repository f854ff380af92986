// Pipe plants in four directions, their red kinds (out whoever stands near) and the short kinds
// (smoke nearer the pipe). The cycle itself is the family unit's plant table.
#include "ground_enemies/GroundEnemy.h"

using namespace ground;

// Each direction object runs the family cycle with its row of the plant table.

// ---- Upward ----

void qvl_Object_obj_morvashplant_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    PlantCreate(self);
}
void qvl_Object_obj_morvashplant_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    PlantHide(self, kPlantUp);
}
void qvl_Object_obj_morvashplant_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    PlantCheck(self, other, kPlantUp, true);
}
void qvl_Object_obj_morvashplant_Alarm_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    PlantOut(self, kPlantUp);
}
void qvl_Object_obj_morvashplant_Alarm_3(CInstance* self, CInstance*) {
    QVL_TRACE();
    PlantWithdraw(self, kPlantUp);
}
// Present and empty: the parent's walking, falling and turning stay off.
void qvl_Object_obj_morvashplant_Step_0(CInstance*, CInstance*) { QVL_TRACE(); }
void qvl_Object_obj_morvashplant_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    PlantSmoke(self, other, kPlantUp.smokeX, kPlantUp.smokeY);
}

// ---- Downward ----

void qvl_Object_obj_morvashplant_down_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    PlantCreate(self);
}
void qvl_Object_obj_morvashplant_down_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    PlantHide(self, kPlantDown);
}
void qvl_Object_obj_morvashplant_down_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    PlantCheck(self, other, kPlantDown, true);
}
void qvl_Object_obj_morvashplant_down_Alarm_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    PlantOut(self, kPlantDown);
}
void qvl_Object_obj_morvashplant_down_Alarm_3(CInstance* self, CInstance*) {
    QVL_TRACE();
    PlantWithdraw(self, kPlantDown);
}
// Present and empty: the parent's walking, falling and turning stay off.
void qvl_Object_obj_morvashplant_down_Step_0(CInstance*, CInstance*) { QVL_TRACE(); }
void qvl_Object_obj_morvashplant_down_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    PlantSmoke(self, other, kPlantDown.smokeX, kPlantDown.smokeY);
}

// ---- Rightward ----

void qvl_Object_obj_morvashplant_right_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    PlantCreate(self);
}
void qvl_Object_obj_morvashplant_right_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    PlantHide(self, kPlantRight);
}
void qvl_Object_obj_morvashplant_right_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    PlantCheck(self, other, kPlantRight, true);
}
void qvl_Object_obj_morvashplant_right_Alarm_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    PlantOut(self, kPlantRight);
}
void qvl_Object_obj_morvashplant_right_Alarm_3(CInstance* self, CInstance*) {
    QVL_TRACE();
    PlantWithdraw(self, kPlantRight);
}
// Present and empty: the parent's walking, falling and turning stay off.
void qvl_Object_obj_morvashplant_right_Step_0(CInstance*, CInstance*) { QVL_TRACE(); }
void qvl_Object_obj_morvashplant_right_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    PlantSmoke(self, other, kPlantRight.smokeX, kPlantRight.smokeY);
}

// ---- Leftward ----

void qvl_Object_obj_morvashplant_left_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    PlantCreate(self);
}
void qvl_Object_obj_morvashplant_left_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    PlantHide(self, kPlantLeft);
}
void qvl_Object_obj_morvashplant_left_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    PlantCheck(self, other, kPlantLeft, true);
}
void qvl_Object_obj_morvashplant_left_Alarm_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    PlantOut(self, kPlantLeft);
}
void qvl_Object_obj_morvashplant_left_Alarm_3(CInstance* self, CInstance*) {
    QVL_TRACE();
    PlantWithdraw(self, kPlantLeft);
}
// Present and empty: the parent's walking, falling and turning stay off.
void qvl_Object_obj_morvashplant_left_Step_0(CInstance*, CInstance*) { QVL_TRACE(); }
void qvl_Object_obj_morvashplant_left_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    PlantSmoke(self, other, kPlantLeft.smokeX, kPlantLeft.smokeY);
}

// ---- The red kinds come out as soon as there is a player at all ----

void qvl_Object_obj_morvashplant_red_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    PlantCheck(self, other, kPlantUp, false);
}
void qvl_Object_obj_morvashplant_down_red_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    PlantCheck(self, other, kPlantDown, false);
}
void qvl_Object_obj_morvashplant_right_red_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    PlantCheck(self, other, kPlantRight, false);
}
void qvl_Object_obj_morvashplant_left_red_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    PlantCheck(self, other, kPlantLeft, false);
}

// The short plant's head lies 7 pixels nearer the pipe.
void qvl_Object_obj_morvashplant_short_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    PlantSmoke(self, other, -8, 7);
}
void qvl_Object_obj_morvashplant_down_short_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    PlantSmoke(self, other, -8, 9);
}

void qvl_Object_obj_morvashplant_down_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    PlantFlippedDraw(self, other, kPlantDown);
}
void qvl_Object_obj_morvashplant_left_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    PlantFlippedDraw(self, other, kPlantLeft);
}

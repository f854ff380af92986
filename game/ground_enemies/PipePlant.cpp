// Pipe plants in four directions, their red kinds (out whoever stands near) and the short kinds
// (smoke nearer the pipe). The cycle itself is the family unit's plant table.
#include "ground_enemies/GroundEnemy.h"

using namespace ground;

namespace {

constexpr double kWhite = 0xFFFFFF;

}  // namespace

// The direction objects share one set of handlers; `way` is the row.
#define ZK_PLANT_DIRECTION(object, way)                                                    \
    void qvl_Object_##object##_Create_0(CInstance* self, CInstance*) {                     \
        QVL_TRACE();                                                                       \
        PlantCreate(self);                                                                 \
    }                                                                                      \
    void qvl_Object_##object##_Alarm_0(CInstance* self, CInstance*) {                      \
        QVL_TRACE();                                                                       \
        PlantHide(self, way);                                                              \
    }                                                                                      \
    void qvl_Object_##object##_Alarm_1(CInstance* self, CInstance* other) {                \
        QVL_TRACE();                                                                       \
        PlantCheck(self, other, way, true);                                                \
    }                                                                                      \
    void qvl_Object_##object##_Alarm_2(CInstance* self, CInstance*) {                      \
        QVL_TRACE();                                                                       \
        PlantOut(self, way);                                                               \
    }                                                                                      \
    void qvl_Object_##object##_Alarm_3(CInstance* self, CInstance*) {                      \
        QVL_TRACE();                                                                       \
        PlantWithdraw(self, way);                                                          \
    }                                                                                      \
    /* Present and empty: the parent's walking, falling and turning stay off. */           \
    void qvl_Object_##object##_Step_0(CInstance*, CInstance*) { QVL_TRACE(); }             \
    void qvl_Object_##object##_Other_10(CInstance* self, CInstance* other) {               \
        QVL_TRACE();                                                                       \
        PlantSmoke(self, other, way.smokeX, way.smokeY);                                   \
    }

ZK_PLANT_DIRECTION(obj_morvashplant, kPlantUp)
ZK_PLANT_DIRECTION(obj_morvashplant_down, kPlantDown)
ZK_PLANT_DIRECTION(obj_morvashplant_right, kPlantRight)
ZK_PLANT_DIRECTION(obj_morvashplant_left, kPlantLeft)

// The red kinds come out as soon as there is a player at all.
#define ZK_PLANT_RED(object, way)                                           \
    void qvl_Object_##object##_Alarm_1(CInstance* self, CInstance* other) { \
        QVL_TRACE();                                                        \
        PlantCheck(self, other, way, false);                                \
    }

ZK_PLANT_RED(obj_morvashplant_red, kPlantUp)
ZK_PLANT_RED(obj_morvashplant_down_red, kPlantDown)
ZK_PLANT_RED(obj_morvashplant_right_red, kPlantRight)
ZK_PLANT_RED(obj_morvashplant_left_red, kPlantLeft)

// The short plant's head lies 7 pixels nearer the pipe.
void qvl_Object_obj_morvashplant_short_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    PlantSmoke(self, other, -8, 7);
}
void qvl_Object_obj_morvashplant_down_short_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    PlantSmoke(self, other, -8, 9);
}

// The flipped kinds draw over the same box their mask covers, head toward the way out.
void qvl_Object_obj_morvashplant_down_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value y = kit::Call(B::round, self, other, kit::Get(self, V::y));
    kit::Call(B::draw_sprite_ext, self, other, kit::Get(self, V::sprite_index), kit::Get(self, V::image_index),
              kit::Get(self, V::x), y.Real() + 32, 1, -1, 0, kWhite, 1);
}
void qvl_Object_obj_morvashplant_left_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value x = kit::Call(B::round, self, other, kit::Get(self, V::x));
    kit::Call(B::draw_sprite_ext, self, other, kit::Get(self, V::sprite_index), kit::Get(self, V::image_index), x.Real() + 32,
              kit::Get(self, V::y), -1, 1, 0, kWhite, 1);
}

// Rain and snow. The storm keeps the rain sound looping while the room lasts, lets three drops a
// step fall from just above the view and now and then thunders with a flash; the snow lets a flake
// drift down every fourth step. Particles fall until they pass below the room.
#include "level_runtime/Parents.h"

using namespace parents;

namespace {

constexpr double kRainBand = 864;   // from the view's left edge to 480 px beyond its right
constexpr double kSnowLeft = 384, kSnowBand = 1152;
constexpr double kAbove = 8;        // particles start this far above the view
constexpr int kSnowEvery = 4;

double Random(CInstance* self, CInstance* other, double n) { return kit::Call(B::random, self, other, n).Real(); }

// A particle is done once it has passed below the room.
void FallenOut(CInstance* self, CInstance* other) {
    if (kit::Gt(kit::Get(self, V::y), kit::Get(self, V::room_height))) kit::Destroy(self, other);
}

}  // namespace

// ---- The storm ----

void qvl_Object_obj_stormmaker_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::alarm, Random(self, other, 60) + 100, 0);
    kit::Set(self, V::alarm, 2, 1);
}

void qvl_Object_obj_stormmaker_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::audio_play_sound, self, other, R::snd_rain, 1, 1);
}

// Thunder: a flash lives 100 steps and the next one is at least 130 away, so flashes never overlap.
void qvl_Object_obj_stormmaker_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Create(self, other, 0, 0, R::obj_lightningsheet);
    kit::Play(self, other, R::snd_thunder);
    kit::Set(self, V::alarm, Random(self, other, 120) + 130, 0);
}

void qvl_Object_obj_stormmaker_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double vx = kit::Get(self, V::view_xview, 0).Real(), vy = kit::Get(self, V::view_yview, 0).Real();
    for (int drop = 0; drop < 3; ++drop) kit::Create(self, other, vx + Random(self, other, kRainBand), vy - kAbove, R::obj_rain);
}

void qvl_Object_obj_stormmaker_Other_5(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Call(B::audio_stop_sound, self, other, R::snd_rain);
}

// Drops fall down and to the left.
void qvl_Object_obj_rain_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::image_alpha, 0.7);
    kit::Set(self, V::direction, 225);
    kit::Set(self, V::speed, 3 + Random(self, other, 1));
}

void qvl_Object_obj_rain_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    FallenOut(self, other);
}

// ---- The snow ----

void qvl_Object_obj_snowmaker_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::alarm, 1, 0);
}

void qvl_Object_obj_snowmaker_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double vx = kit::Get(self, V::view_xview, 0).Real(), vy = kit::Get(self, V::view_yview, 0).Real();
    kit::Create(self, other, vx - kSnowLeft + Random(self, other, kSnowBand), vy - kAbove, R::obj_snow);
    kit::Set(self, V::alarm, kSnowEvery, 0);
}

// A flake sinks along the bubbles' path run backwards, half a pixel a step, and keeps one of its
// two pictures all its life.
void qvl_Object_obj_snow_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::image_alpha, 0.7);
    kit::Call(B::path_start, self, other, R::pth_bubbles, -0.5, 2, 0);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::image_index, kit::Call(B::choose, self, other, 0, 1));
}

void qvl_Object_obj_snow_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    FallenOut(self, other);
}

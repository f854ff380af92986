// The remains of defeated enemies: the falling bodies of killed and stomped enemies, the resting
// body of a segmented enemy that lets its segments fall one by one, the flattened walker and the
// dream-world enemy carried over the player's head. None of them touches, scores or harms anything.
#include "enemy_parts/Remains.h"

namespace {

constexpr double kFallCap = 4;
constexpr double kBodyGravity = 0.2;
constexpr double kHop = -6;
constexpr int kSegmentGap = 8;  // steps between two released segments

int Body(CInstance* self, CInstance* other, int object, double x, double y, int sprite, double frame, double xscale) {
    const int body = kit::Call(B::instance_create, self, other, x, y, object).Int();
    kit::SetOf(body, V::sprite_index, sprite);
    kit::SetOf(body, V::image_index, frame);
    kit::SetOf(body, V::image_xscale, xscale);
    return body;
}

// The body falls at most 4 pixels a step (a rise is left alone) and goes once wholly below the room.
void Fall(CInstance* self, CInstance* other) {
    if (kit::Gt(kit::Get(self, V::vspeed), kFallCap)) kit::Set(self, V::vspeed, kFallCap);
    if (kit::Gt(kit::Get(self, V::bbox_top), kit::Get(self, V::room_height))) kit::Destroy(self, other);
}

void StillUpsideDown(CInstance* self) {
    kit::Set(self, V::gravity, kBodyGravity);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::image_yscale, -1);
}

}  // namespace

namespace remains {

int DeadBody(CInstance* self, CInstance* other, double x, double y, int sprite, double frame, double xscale) {
    return Body(self, other, R::obj_enemy_dead, x, y, sprite, frame, xscale);
}

int StompedBody(CInstance* self, CInstance* other, double x, double y, int sprite, double frame, double xscale) {
    return Body(self, other, R::obj_enemy_stomped, x, y, sprite, frame, xscale);
}

void CarriedUpsideDown(CInstance* self) {
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::held, 0);
    kit::Set(self, V::hitpoint, 0);
    kit::Set(self, V::image_yscale, -1);
}

}  // namespace remains

// ---- Falling bodies ----

void qvl_Object_obj_enemy_dead_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    StillUpsideDown(self);
    kit::Set(self, V::vspeed, kHop);
}

void qvl_Object_obj_enemy_dead_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Fall(self, other);
}

void qvl_Object_obj_enemy_stomped_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    StillUpsideDown(self);
}

void qvl_Object_obj_enemy_stomped_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Fall(self, other);
}

// ---- A segmented enemy's resting body ----

// The creator writes killsprite, killxscale and count right after this; alarm 1 shows them.
void qvl_Object_obj_enemy_multidead_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_yscale, -1);
    kit::Set(self, V::count, 4);
    kit::Set(self, V::killxscale, 1);
    kit::Set(self, V::killsprite, kit::Get(self, V::sprite_index));
    kit::Set(self, V::alarm, kSegmentGap, 0);
    kit::Set(self, V::alarm, 1, 1);
}

void qvl_Object_obj_enemy_multidead_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::sprite_index, kit::Get(self, V::killsprite));
    kit::Set(self, V::image_xscale, kit::Get(self, V::killxscale));
}

// One segment falls from where the body rests; the last one takes the body with it.
void qvl_Object_obj_enemy_multidead_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const int body = kit::Call(B::instance_create, self, other, kit::Get(self, V::x), kit::Get(self, V::y), R::obj_enemy_dead).Int();
    kit::SetOf(body, V::sprite_index, kit::Get(self, V::killsprite));
    kit::SetOf(body, V::image_xscale, kit::Get(self, V::killxscale));
    const double left = kit::Get(self, V::count).Real() - 1;
    kit::Set(self, V::count, left);
    if (kit::Gt(kit::Value(left), 0)) kit::Set(self, V::alarm, kSegmentGap, 0);
    else kit::Destroy(self, other);
}

// ---- The flattened walker: falls and lands under the shared physics, gone after 30 steps ----

void qvl_Object_obj_stomped_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::gravity, 0.25);
    kit::Set(self, V::alarm, 30, 0);
}

void qvl_Object_obj_stomped_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}

// ---- The pulled-up dream-world enemy: the carry parent holds and throws it ----

// Drawn upside down, so the carry parent keeps it at the carry point instead of lifting it by its
// height; the flipped sprite reaches up over the player's head from there.
void qvl_Object_obj_vegenemy_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    remains::CarriedUpsideDown(self);
}

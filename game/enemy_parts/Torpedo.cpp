// The torpedo launcher: a solid block that makes one glove at its own place. The glove runs a fixed
// cycle for the rest of the room: it grabs a new torpedo, lowers it 32 px, lets it go toward the
// player's side, rises again and waits. The glove sleeps with the culled objects while out of view
// (alarms and all) and picks the cycle up where it stopped; the torpedo is never culled.
//
// The held torpedo is not carried: it sinks at the glove's speed and both snap to their own
// ystart + 32, so a torpedo knocked off its place while held is put back from where it was made.
#include "enemy_parts/EnemyShot.h"
#include "ground_enemies/GroundEnemy.h"

namespace {

constexpr int kFirstGrab = 20;
constexpr int kLower = 32;   // steps, and pixels: the glove sinks 1 px a step
constexpr int kHold = 10;
constexpr int kLetGo = 10;
constexpr int kRise = 32;
constexpr int kWait = 150;
constexpr int kBubbleGap = 4;

// `with (mytorpedo)`: nothing when the glove's torpedo has gone.
template <class Body> void OnTorpedo(CInstance* self, CInstance* other, Body&& body) {
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, kit::Get(self, V::mytorpedo).Int(), [&] { body(s); });
}

}  // namespace

void qvl_Object_obj_torpedolaunch_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_torpedoglove);
}

// ---- The glove ----

void qvl_Object_obj_torpedoglove_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::alarm, kFirstGrab, 0);
}

// Grab: a torpedo facing the player (a player at the glove's x counts as right; none, left).
void qvl_Object_obj_torpedoglove_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const int torpedo = kit::Create(self, other, kit::Num(self, V::x) + 16, kit::Num(self, V::y) + 16, R::obj_torpedournak);
    kit::Set(self, V::mytorpedo, torpedo);
    kit::SetOf(torpedo, V::direct, enemyshot::PlayerRightOf(self) ? 1 : -1);
    kit::SetOf(torpedo, V::vspeed, 1);
    kit::Set(self, V::vspeed, 1);
    kit::Set(self, V::alarm, kLower, 1);
}

// Low: both stop, each on its own ystart + 32.
void qvl_Object_obj_torpedoglove_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::vspeed, 0);
    kit::Set(self, V::y, kit::Num(self, V::ystart) + kLower);
    OnTorpedo(self, other, [](CInstance* t) {
        kit::Set(t, V::vspeed, 0);
        kit::Set(t, V::y, kit::Num(t, V::ystart) + kLower);
    });
    kit::Set(self, V::alarm, kHold, 2);
}

// Let go: the torpedo swims its way and starts its bubbles.
void qvl_Object_obj_torpedoglove_Alarm_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::image_index, 1);
    OnTorpedo(self, other, [](CInstance* t) {
        kit::Set(t, V::hspeed, kit::Get(t, V::direct));
        kit::Set(t, V::image_speed, 0.15);
        kit::Set(t, V::alarm, kBubbleGap, 0);
    });
    kit::Set(self, V::alarm, kLetGo, 3);
}

void qvl_Object_obj_torpedoglove_Alarm_3(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::vspeed, -1);
    kit::Set(self, V::alarm, kRise, 4);
}

void qvl_Object_obj_torpedoglove_Alarm_4(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::vspeed, 0);
    kit::Set(self, V::y, kit::Get(self, V::ystart));
    kit::Set(self, V::image_index, 0);
    kit::Set(self, V::alarm, kWait, 0);
}

// ---- The torpedo: swims straight through terrain until it leaves the view ----

void qvl_Object_obj_torpedournak_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 1);
    kit::Set(self, V::stomp, 0);
    kit::Set(self, V::direct, -1);
    kit::Set(self, V::image_speed, 0);
}

// A bubble behind the tail: 16 px left of the origin swimming right, 8 px right of it swimming left.
void qvl_Object_obj_torpedournak_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Num(self, V::x) - 4 - 12 * kit::Num(self, V::direct);
    const double y = kit::Num(self, V::y) + kit::Call(B::random, self, other, 8).Real();
    const int bubble = kit::Create(self, other, x, y, R::obj_smoke);
    kit::SetOf(bubble, V::sprite_index, R::spr_bubble2);
    kit::Set(self, V::alarm, kBubbleGap, 0);
}

void qvl_Object_obj_torpedournak_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    enemyshot::EndOutsideView(self, other);
}

void qvl_Object_obj_torpedournak_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}

// The flying fire biter: it homes on the player at 1 px a step for 200 steps, hovers, and spits a
// fire that costs it the end flame of its tail of four. With no flame left it flies once more, then
// flashes and blows up. It passes through terrain; the parents make it hurt on contact and take
// stomps. Its frames are chosen by hand: 0 flying, 1 taking aim, 2 spitting.
#include "hazards/Hazards.h"

namespace {

constexpr int kTail = 4;
constexpr int kStart = 2;
constexpr int kFlight = 200;
constexpr int kAim = 10;
constexpr int kAfterShot = 30;
constexpr int kFlash = 60;
constexpr double kTurn = 8;  // degrees a step

double AimAtPlayer(CInstance* self, CInstance* other) {
    return kit::Call(B::point_direction, self, other, kit::Get(self, V::x), kit::Get(self, V::y), kit::GetOf(R::obj_vorlo, V::x),
                     kit::GetOf(R::obj_vorlo, V::y))
        .Real();
}

// with (mytail[i]) instance_destroy(): nothing for a flame already spent.
void DestroyFlame(CInstance* self, CInstance* other, int i) {
    kit::With(self, other, kit::Get(self, V::mytail, i).Int(), [&] { kit::Destroy(self, other); });
}

}  // namespace

// Four flames on its centre line, each following the one ahead, the first following the biter.
void qvl_Object_obj_firemawgrit_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 1);
    kit::Set(self, V::stomp, 0);
    kit::Set(self, V::direct, -1);
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::mytails, kTail);
    const double x = kit::Num(self, V::x) + 8, y = kit::Num(self, V::y);
    for (int i = 0; i < kTail; ++i) kit::Set(self, V::mytail, kit::Create(self, other, x, y, R::obj_firemawgrit_tail), i);
    kit::SetOf(kit::Get(self, V::mytail, 0).Int(), V::parent, kit::Get(self, V::id));
    for (int i = 1; i < kTail; ++i) kit::SetOf(kit::Get(self, V::mytail, i).Int(), V::parent, kit::Get(self, V::mytail, i - 1));
    kit::Set(self, V::alarm, kStart, 0);
}

// The view culling puts flames that trail outside it to sleep; woken before the alarms, they keep
// following and stay reachable by the Destroy below until the level controller culls again.
void qvl_Object_obj_firemawgrit_Step_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    for (int i = 0; i < kTail; ++i) {
        const kit::Value flame = kit::Get(self, V::mytail, i);
        if (!kit::Cond(kit::Call(B::instance_exists, self, other, flame)))
            kit::Call(B::instance_activate_object, self, other, flame);
    }
}

// Off toward the player (straight on without one); the last flight shows frame 0 again.
void qvl_Object_obj_firemawgrit_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (hazards::PlayerExists(self, other)) kit::Set(self, V::direction, AimAtPlayer(self, other));
    kit::Set(self, V::speed, 1);
    kit::Set(self, V::alarm, kFlight, 1);
    if (parents::Is(self, V::mytails, 0)) kit::Set(self, V::image_index, 0);
}

void qvl_Object_obj_firemawgrit_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::speed, 0);
    if (kit::Gt(kit::Get(self, V::mytails), 0)) kit::Set(self, V::image_index, 1);
    kit::Set(self, V::alarm, kAim, 2);
}

// A fire for the end flame of the tail; with none left, the flash before the blast.
void qvl_Object_obj_firemawgrit_Alarm_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Gt(kit::Get(self, V::mytails), 0)) {
        kit::Set(self, V::sprite_index, R::spr_firemawgrit_flash);
        kit::Set(self, V::image_speed, 0.3);
        kit::Set(self, V::alarm, kFlash, 3);
        return;
    }
    kit::Set(self, V::image_index, 2);
    // The fire aims itself at the player; it leaves at half its own speed.
    const int fire = kit::Create(self, other, kit::Num(self, V::x) + 8, kit::Num(self, V::y), R::obj_malgrix_fire);
    kit::SetOf(fire, V::speed, 1);
    const int left = static_cast<int>(kit::Num(self, V::mytails)) - 1;
    kit::Set(self, V::mytails, left);
    DestroyFlame(self, other, left);
    kit::Set(self, V::alarm, kAfterShot, 0);
}

void qvl_Object_obj_firemawgrit_Alarm_3(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_explosion);
    kit::Destroy(self, other);
}

// Replaces the parents' step: no gravity, no terrain. It turns toward the player even while it
// hovers.
void qvl_Object_obj_firemawgrit_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!hazards::PlayerExists(self, other)) return;
    kit::CallScript(qvl_Script_turn_towards_direction, self, other, AimAtPlayer(self, other), kTurn);
    hazards::FacePlayerFromCentre(self);
}

void qvl_Object_obj_firemawgrit_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventUser(self, other, 0);
}

// Its body, and the flames it still had falling after it.
void qvl_Object_obj_firemawgrit_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    hazards::BiterRemains(self, other, 8, R::spr_fireball, kit::Num(self, V::mytails), kit::Num(self, V::direct));
    kit::Destroy(self, other);
}

// However it ends (blast, kill, or the parent's spin-jump kill), its tail goes with it.
void qvl_Object_obj_firemawgrit_Destroy_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    for (int i = 0; i < kTail; ++i) DestroyFlame(self, other, i);
}

void qvl_Object_obj_firemawgrit_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    hazards::ColumnDraw(self, other);
}

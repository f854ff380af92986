// The wrench thrower lives in a hole in the floor and runs one cycle on four alarms: it sinks,
// waits hidden, rises facing the player once the player is away from the hole, throws one wrench
// when its throwing animation has played through, stays up and sinks again. It never walks.
#include "hazards/Hazards.h"

namespace {

constexpr double kSink = 0.75;
constexpr int kFirstSink = 2, kSinking = 43, kHidden = 100, kRising = 43, kUp = 60;
constexpr double kKeepOut = 32, kCell = 16;

void SetAlarm(CInstance* self, int n, int steps) { kit::Set(self, V::alarm, steps, n); }

// Its remains stand upright where it was, on whole pixels, showing its own dead sprite animated.
void Remains(CInstance* self, CInstance* other, int object) {
    const kit::Value x = kit::Call(B::round, self, other, kit::Get(self, V::x));
    const kit::Value y = kit::Call(B::round, self, other, kit::Get(self, V::y));
    const int body = kit::Create(self, other, x.Real(), y.Real(), object);
    kit::SetOf(body, V::sprite_index, R::spr_korripwrench_dead);
    kit::SetOf(body, V::image_yscale, 1);
    kit::SetOf(body, V::image_speed, 0.15);
    kit::Destroy(self, other);
}

}  // namespace

void qvl_Object_obj_korripwrench_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 0);
    kit::Set(self, V::stomp, 0);
    kit::Set(self, V::direct, -1);
    kit::Set(self, V::image_speed, 0);
    SetAlarm(self, 3, kFirstSink);
}

// Sinking.
void qvl_Object_obj_korripwrench_Alarm_3(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::vspeed, kSink);
    SetAlarm(self, 0, kSinking);
}

// Hidden.
void qvl_Object_obj_korripwrench_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::vspeed, 0);
    SetAlarm(self, 1, kHidden);
}

// Rises, facing the player, once the player is away from the hole (both ends of the span count as
// near); until then it asks again every step.
void qvl_Object_obj_korripwrench_Alarm_1(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Num(self, V::x);
    if (kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo))) {
        const kit::Value px = kit::GetOf(R::obj_vorlo, V::x);
        if (!(kit::Ge(px, x - kKeepOut) && kit::Le(px, x + kCell + kKeepOut))) {
            kit::Set(self, V::direct, kit::Gt(px, x) ? 1 : -1);
            kit::Set(self, V::vspeed, -kSink);
            SetAlarm(self, 2, kRising);
            return;
        }
    }
    SetAlarm(self, 1, 1);
}

// Risen: put back exactly on its start height, whatever the steps left over, and the throw begins.
void qvl_Object_obj_korripwrench_Alarm_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::y, kit::Get(self, V::ystart));
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::vspeed, 0);
    SetAlarm(self, 3, kUp);
}

// Present and empty: no gravity, no walking, no walls; it moves by its vspeed alone.
void qvl_Object_obj_korripwrench_Step_0(CInstance*, CInstance*) { QVL_TRACE(); }

// The throw, once a rise: the animation stops on its first frame and the wrench leaves toward the
// side chosen at the rise.
void qvl_Object_obj_korripwrench_Other_7(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::image_index, 0);
    const int wrench = kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_wrench);
    kit::SetOf(wrench, V::hspeed, kit::Get(self, V::direct));
}

void qvl_Object_obj_korripwrench_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Remains(self, other, R::obj_enemy_dead);
}

void qvl_Object_obj_korripwrench_Other_11(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Remains(self, other, R::obj_enemy_stomped);
}

void qvl_Object_obj_korripwrench_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    hazards::ColumnDraw(self, other);
}

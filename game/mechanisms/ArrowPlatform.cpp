// The arrow platform: a launcher block that, stood on, sends up a platform rising at half a pixel a
// step (replacing the one it sent before). Each new landing on that platform turns it four steps
// later: first towards the side the player faces, then on round the cycle up, left, up, right. It
// blinks out at the end of its time, and bursts when it lifts its rider's head into a ceiling.
#include "mechanisms/Riding.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

constexpr double kRest = 15;         // steps before the launcher launches again
constexpr double kBlinkFrom = 1300;  // steps of the platform's life before it blinks
constexpr double kLife = 1500;
constexpr double kBlink = 4;
constexpr double kTurnDelay = 4;
constexpr double kRise = -0.5;
// Frames of the sprite.
constexpr double kLanded = 1, kUpLook = 2;

// Smoke and a bump where the platform was.
void Burst(CInstance* self, CInstance* other) {
    kit::Play(self, other, R::snd_bump);
    kit::Create(self, other, kit::Num(self, V::x) + 8, kit::Num(self, V::y), R::obj_smoke);
}

}  // namespace

void qvl_Object_obj_arrowplatform_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::ready, 0);
    kit::Set(self, V::myplat, kit::kNoone);
}

void qvl_Object_obj_arrowplatform_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Eq(kit::Get(self, V::ready), 0) || !mechanisms::StoodOn(self, other, R::obj_vorlo)) return;
    kit::Set(self, V::ready, 1);
    kit::With(self, other, kit::Get(self, V::myplat).Int(), [&] { kit::Destroy(self, other); });
    kit::Set(self, V::myplat, kit::Create(self, other, kit::Num(self, V::x), kit::Num(self, V::y), R::obj_arrowplatform_move));
    kit::Set(self, V::alarm, kRest, 0);
}

void qvl_Object_obj_arrowplatform_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::ready, 0);
}

// `ready` starts taken, so the stand on the launcher that made it is not a landing.
void qvl_Object_obj_arrowplatform_move_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_speed, 0);
    kit::Set(self, V::image_index, kUpLook);
    kit::Set(self, V::dir, 0);
    kit::Set(self, V::vspeed, kRise);
    kit::Set(self, V::ready, 1);
    kit::Set(self, V::alarm, kBlinkFrom, 0);
    kit::Set(self, V::alarm, kLife, 2);
}

// A landing is taken once; the platform is armed again only after the player has left the band over
// it in a step it did not carry the player.
void qvl_Object_obj_arrowplatform_move_Step_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Eq(kit::Get(self, V::ready), 0) && mechanisms::StoodOn(self, other, R::obj_vorlo)) {
        kit::Set(self, V::ready, 1);
        kit::Play(self, other, R::snd_move);
        kit::Set(self, V::image_index, kLanded);
        kit::Set(self, V::alarm, kTurnDelay, 3);
        if (kit::Eq(kit::Get(self, V::dir), 0)) kit::Set(self, V::dir, kit::Eq(kit::GetOf(R::obj_vorlo, V::direct), -1) ? 1 : 3);
    }
    if (mechanisms::Ride(self, other, mechanisms::DefaultRide())) {
        if (!kit::Lt(kit::Get(self, V::vspeed), 0)) return;
        const kit::Value head = kit::GetOf(R::obj_vorlo, V::bbox_top);
        const kit::Value ceiling = kit::Call(B::collision_rectangle, self, other, kit::GetOf(R::obj_vorlo, V::bbox_left), head.Real() - 1,
                                             kit::GetOf(R::obj_vorlo, V::bbox_right), head, R::obj_solid, 0, 0);
        if (kit::Ne(ceiling, kit::kNoone)) {
            Burst(self, other);
            kit::Destroy(self, other);
        }
        return;
    }
    const double top = kit::Num(self, V::bbox_top);
    const kit::Value near = kit::Call(B::collision_rectangle, self, other, kit::Get(self, V::bbox_left), top - 5, kit::Get(self, V::bbox_right),
                                      top + 4, R::obj_vorlo, 0, 0);
    if (kit::Eq(near, kit::kNoone)) kit::Set(self, V::ready, 0);
}

// The blink, four steps hidden and four shown; it still carries while hidden.
void qvl_Object_obj_arrowplatform_move_Alarm_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_alpha, 0);
    kit::Set(self, V::alarm, kBlink, 1);
}
void qvl_Object_obj_arrowplatform_move_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::image_alpha, 1);
    kit::Set(self, V::alarm, kBlink, 0);
}

// Its time is up: a burst only where someone could see it.
void qvl_Object_obj_arrowplatform_move_Alarm_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Cond(kit::CallScript(qvl_Script_outside_view, self, other))) Burst(self, other);
    kit::Destroy(self, other);
}

// The turn: one row on round the cycle up, left, up, right.
void qvl_Object_obj_arrowplatform_move_Alarm_3(CInstance* self, CInstance*) {
    QVL_TRACE();
    struct Heading {
        double direction, frame;
    };
    static constexpr Heading kCycle[] = {{90, 2}, {180, 3}, {90, 2}, {0, 4}};
    double dir = kit::Num(self, V::dir) + 1;
    if (kit::Eq(dir, 5)) dir = 1;
    kit::Set(self, V::dir, dir);
    const int row = static_cast<int>(dir) - 1;
    if (row < 0 || row > 3) return;
    kit::Set(self, V::direction, kCycle[row].direction);
    kit::Set(self, V::image_index, kCycle[row].frame);
}

// The chained biter: fastened to the post where it was placed, it lunges at where the player stood,
// 8 px a step within 40 px of the post (sideways only the way it faces), gives up after the lunge
// and drifts back half a pixel a step. It moves by writing its position, never by speeds, so it
// ignores gravity and terrain; the parents make it hurt on contact and refuse stomps.
#include "hazards/Hazards.h"

using parents::Is;

namespace {

constexpr int kFirstLunge = 60;
constexpr int kLunge = 30;     // steps of a lunge
constexpr int kRest = 150;     // steps from the end of a lunge to the next
constexpr int kRetry = 30;     // a look for the player again
constexpr double kReach = 40;  // from the post, on each axis
constexpr double kBite = 8;
constexpr double kDrift = 0.5;

// One axis of the way home: half a pixel toward the post.
void DriftAxis(CInstance* self, const CompiledVariable& pos, const CompiledVariable& post) {
    const kit::Value p = kit::Get(self, pos), home = kit::Get(self, post);
    if (kit::Lt(p, home)) kit::Set(self, pos, p.Real() + kDrift);
    else if (kit::Gt(p, home)) kit::Set(self, pos, p.Real() - kDrift);
}

void DriftHome(CInstance* self, CInstance* other) {
    DriftAxis(self, V::x, V::xstart);
    DriftAxis(self, V::y, V::ystart);
    if (!kit::Eq(kit::Get(self, V::x), kit::Get(self, V::xstart)) || !kit::Eq(kit::Get(self, V::y), kit::Get(self, V::ystart)))
        return;
    if (hazards::PlayerExists(self, other)) hazards::FacePlayerFromCentre(self);
    kit::Set(self, V::image_index, 1);
}

// The reach is tested before the move, so a far target leaves it exactly 40 px out, and nothing
// stops it passing a near one: it may end up to 7 px beyond the target, or swing 8 px to and fro
// around one just above or below the post. That overshoot is how it bites.
void Lunge(CInstance* self) {
    const double x = kit::Num(self, V::x), xs = kit::Num(self, V::xstart);
    const kit::Value xt = kit::Get(self, V::xtarget);
    if (Is(self, V::direct, -1)) {
        if (kit::Gt(x, xs - kReach) && kit::Lt(xt, x)) kit::Set(self, V::x, x - kBite);
    } else if (kit::Lt(x, xs + kReach) && kit::Gt(xt, x)) {
        kit::Set(self, V::x, x + kBite);
    }
    const double y = kit::Num(self, V::y), ys = kit::Num(self, V::ystart);
    const kit::Value yt = kit::Get(self, V::ytarget);
    if (kit::Gt(y, ys - kReach) && kit::Lt(yt, y)) kit::Set(self, V::y, y - kBite);
    else if (kit::Lt(y, ys + kReach) && kit::Gt(yt, y)) kit::Set(self, V::y, y + kBite);
}

}  // namespace

void qvl_Object_obj_chainmawgrit_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::hardness, 1);
    kit::Set(self, V::stomp, 2);
    kit::Set(self, V::direct, -1);
    kit::Set(self, V::image_speed, 0.15);
    kit::Set(self, V::ready, 0);
    kit::Set(self, V::xtarget, kit::Get(self, V::x));
    kit::Set(self, V::ytarget, kit::Get(self, V::y));
    kit::Set(self, V::alarm, kFirstLunge, 0);
}

// A lunge at where the player stands now.
void qvl_Object_obj_chainmawgrit_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!hazards::PlayerExists(self, other)) {
        kit::Set(self, V::alarm, kRetry, 0);
        return;
    }
    kit::Set(self, V::ready, 1);
    kit::Set(self, V::xtarget, kit::GetOf(R::obj_vorlo, V::x));
    kit::Set(self, V::ytarget, kit::GetOf(R::obj_vorlo, V::y));
    kit::Set(self, V::alarm, kLunge, 1);
}

void qvl_Object_obj_chainmawgrit_Alarm_1(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::ready, 0);
    kit::Set(self, V::alarm, kRest, 0);
}

// Replaces the parents' step: no gravity, no walking.
void qvl_Object_obj_chainmawgrit_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Is(self, V::ready, 0)) DriftHome(self, other);
    else Lunge(self);
}

// Its body and its four links fall from where it is, not from the post.
void qvl_Object_obj_chainmawgrit_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    hazards::BiterRemains(self, other, 0, R::spr_chain, 4, 1);
    kit::Destroy(self, other);
}

// The links at the post and a quarter, half and three quarters of the way out, unrounded; the
// biter over them.
void qvl_Object_obj_chainmawgrit_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const double x = kit::Num(self, V::x), y = kit::Num(self, V::y);
    const double xs = kit::Num(self, V::xstart), ys = kit::Num(self, V::ystart);
    const double mx = (x + xs) / 2, my = (y + ys) / 2;
    const double links[4][2] = {{xs, ys}, {(xs + mx) / 2, (ys + my) / 2}, {mx, my}, {(x + mx) / 2, (y + my) / 2}};
    for (const auto& l : links) kit::Call(B::draw_sprite, self, other, R::spr_chain, 0, l[0], l[1]);
    hazards::ColumnDraw(self, other);
}

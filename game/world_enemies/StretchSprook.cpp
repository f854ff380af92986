// The stretch ghost and the murvo: two ghosts that do not care where the player looks. The stretch
// ghost walks like a ground enemy and turns as soon as there is no floor 6 px beyond its front edge;
// the murvo bobs up and down, drifts through walls toward the side the player was on when it set
// off, and is gone once it leaves the room.
#include "ground_enemies/GroundEnemy.h"
#include "level_runtime/Parents.h"

namespace {

constexpr double kAhead = 6;           // the ledge probe's distance beyond the front edge
constexpr double kBelow = 15;          // how far under the feet it still finds a floor
constexpr double kBand = 16;           // the murvo's bob turns back beyond ystart + 16 and above ystart
constexpr double kBob = 0.1;

// Never stomped, hard enough to shrug off fireballs, setting off after 2 steps.
void GhostStart(CInstance* self, double imageSpeed) {
    ground::WalkerStart(self);
    kit::Set(self, V::hardness, 1);
    kit::Set(self, V::stomp, 2);
    kit::Set(self, V::image_speed, imageSpeed);
}

}  // namespace

// ---- The stretch ghost ----

void qvl_Object_obj_stretchsprook_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    GhostStart(self, 0.15);
}

// The ledge rule does not ask whether the ghost stands: in the air, or on a ledge no wider than
// itself, it turns every step.
void qvl_Object_obj_stretchsprook_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    const parents::Box b = parents::BoxOf(self);
    const double h = kit::Num(self, V::hspeed);
    const auto floorAt = [&](double x) {
        return parents::Rect(self, other, x, b.b - 1, x, b.b + kBelow, R::obj_solidtop, false);
    };
    if ((kit::Gt(h, 0) && !floorAt(b.r + kAhead)) || (kit::Lt(h, 0) && !floorAt(b.l - kAhead)))
        kit::Set(self, V::hspeed, -h);
}

void qvl_Object_obj_stretchsprook_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}

// ---- The murvo ----

void qvl_Object_obj_murvo_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    GhostStart(self, 0);
    kit::Set(self, V::vspeed, 1);
}

// The drift starts toward the player's side and faces the same way (a player on its x: right).
// Without a player the drift goes left and the murvo faces the way it drifts.
void qvl_Object_obj_murvo_Alarm_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventInherited(self, other);
    if (kit::Cond(kit::Call(B::instance_exists, self, other, R::obj_vorlo)))
        kit::Set(self, V::direct, kit::Lt(kit::GetOf(R::obj_vorlo, V::x), kit::Get(self, V::x)) ? -1 : 1);
    else
        kit::Set(self, V::direct, kit::Call(B::sign, self, other, kit::Get(self, V::hspeed)));
}

// Only the bob: no gravity, no walls.
void qvl_Object_obj_murvo_Step_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    const double y = kit::Num(self, V::y), top = kit::Num(self, V::ystart);
    if (kit::Gt(y, top + kBand)) kit::Set(self, V::vspeed, kit::Num(self, V::vspeed) - kBob);
    else if (kit::Lt(y, top)) kit::Set(self, V::vspeed, kit::Num(self, V::vspeed) + kBob);
}

void qvl_Object_obj_murvo_Other_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}

void qvl_Object_obj_murvo_Draw_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    ground::FacingDraw(self, other);
}
